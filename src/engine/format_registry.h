// Every format the engine reads, in one list: the command's --reader and
// batch extensions, the window's Read as choice and Open filters, Inline
// loading, the golden tests and the fuzzers all take theirs from here.
#pragma once

#include "core/conversion_options.h"
#include "formats/format.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wrml {

/// All formats, the line layout first.
std::span<const Format* const> registeredFormats();
/// The formats whose shapes become objects, in the order their sniffs are tried.
std::span<const Format* const> objectFormats();
/// The object format the scene reader reads `text` by: the first whose sniff
/// takes it, else the one the ending of `fileName` (the opened file's, if
/// any) names, VRML97 when neither does.
const Format& sceneFormatFor(std::string_view text, std::string_view fileName = {});

/// The object format a file name's ending names (a ".gz" after it allowed),
/// compared without regard to case; nullptr for none.
const Format* objectFormatByEnding(std::string_view fileName);

/// The format that is not text which reads a model file whose first bytes
/// (inflated, not decoded) are `firstBytes`: the first such format whose sniff
/// takes them, or, where no format's sniff does, the one the ending of
/// `fileName` names. nullptr for a file read as text.
const Format* bytesFormatFor(std::string_view firstBytes, std::string_view fileName);

/// A choice of reader as the command and the window offer it.
struct ReaderChoice {
    std::string_view name; // --reader NAME
    Reader reader;
    std::string_view help;
    std::string_view caption; // in the window's Read as box
    std::string_view alias = {}; // an older --reader name that still works
};
std::span<const ReaderChoice> readerChoices();
std::optional<Reader> readerNamed(std::string_view name);

/// What --reader auto reads `firstText` (a text's first block) by: the line
/// layout where its filter finds shapes, the scene reader otherwise.
Reader detectReader(std::string_view firstText);

/// What a conversion that names no reader reads `firstText` by: the scene
/// reader where the text is a model of a registered format other than
/// VRML's (VRML97, VRML 1.0, X3D), by its content or else the ending of
/// `fileName`; VRML's files keep the line layout.
Reader defaultReaderFor(std::string_view firstText, std::string_view fileName = {});

/// Every model file ending the formats take, lower case with its dot, each
/// once: ".wrl", ".wrz", ... A gzip file may add ".gz" to any of them.
std::vector<std::string_view> modelExtensions();
/// A file name without its model ending (and a ".gz" after it), compared
/// without regard to case; the name as it is when it has none.
std::string withoutModelExtension(std::string_view fileName);

} // namespace wrml
