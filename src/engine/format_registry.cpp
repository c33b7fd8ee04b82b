/*
 * Picks a format or reader for a model from fixed tables, by the text's first bytes and then by
 * its file name. The lookups that take both try the sniffs of the object formats first and turn to
 * the name's ending only when no sniff takes the content; they differ in what they return when
 * neither helps. Where formats share an ending, table order decides. Formats are handled as
 * pointers to single objects, so comparing addresses tells them apart.
 */
#include "engine/format_registry.h"

#include "formats/line_layout/line_layout_format.h"
#include "formats/obj/obj_format.h"
#include "formats/off/off_format.h"
#include "formats/ply/ply_format.h"
#include "formats/stl/stl_format.h"
#include "formats/vrml1/vrml1_format.h"
#include "formats/vrml97/vrml97_format.h"
#include "formats/x3d_xml/x3d_xml_format.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace wrml {
namespace {

// A new format is one line here (and in objectFormats() when its shapes
// become objects). VRML 1.0 before VRML97: the latter takes any text. OBJ
// last: it has no header, and "#VRML ..." is a comment to it.
const std::array<const Format*, 8> kFormats = {&kLineLayoutFormat, &scene::kVrml1Format, &scene::kVrml97Format,
                                               &scene::kX3dXmlFormat, &scene::kOffFormat, &scene::kPlyFormat,
                                               &scene::kStlFormat, &scene::kObjFormat};
// The order of kFormats without the line layout. The lookups by content and by ending go through
// this table, so they cannot return the line layout's format.
const std::array<const Format*, 7> kObjectFormats = {&scene::kVrml1Format, &scene::kVrml97Format,
                                                     &scene::kX3dXmlFormat, &scene::kOffFormat,
                                                     &scene::kPlyFormat, &scene::kStlFormat, &scene::kObjFormat};

const std::array<ReaderChoice, 3> kChoices = {{
    {"lines", Reader::LineLayout, "the exporter line layout (the default, but for a model of another format than VRML's)",
     "Line layout"},
    {"model", Reader::Scene,
     "a model of any format it reads (VRML97, VRML 1.0, X3D in XML or classic encoding, OFF, PLY, STL, OBJ), by its content or "
     "else its file's ending; \"scene\" is its older name",
     "Any model", "scene"},
    {"auto", Reader::Auto, "the line layout where it finds shapes, the scene reader otherwise", "Detect"},
}};

// Only `name` is lowered, so `ending` must be lower case already: "PART.STL" ends with ".stl", but
// "part.stl" does not end with ".STL". The size test comes first because a longer ending would
// start before the name's first character.
bool endsWithNoCase(std::string_view name, std::string_view ending) {
    return name.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), name.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

bool isVrml(const Format* format) {
    return format == &scene::kVrml1Format || format == &scene::kVrml97Format || format == &scene::kX3dXmlFormat;
}

} // namespace

std::span<const Format* const> registeredFormats() { return kFormats; }
std::span<const Format* const> objectFormats() { return kObjectFormats; }

const Format& sceneFormatFor(std::string_view text, std::string_view fileName) {
    const Format* format = sniffFormat(kObjectFormats, text.substr(0, kSniffBytes));
    // VRML's endings are shared by its versions: VRML97's reader says what a
    // text without a header lacks, as before endings were looked at.
    if (!format) {
        format = objectFormatByEnding(fileName);
        // isVrml() is false for nullptr, so a name with no known ending passes through here
        // unchanged.
        if (isVrml(format)) format = nullptr;
    }
    return format ? *format : scene::kVrml97Format;
}

const Format* objectFormatByEnding(std::string_view name) {
    // Shortens the local view only: "part.stl.gz" is looked up as "part.stl".
    if (endsWithNoCase(name, ".gz")) name.remove_suffix(3);
    for (const Format* f : kObjectFormats)
        for (std::string_view e : f->extensions)
            if (endsWithNoCase(name, e)) return f;
    return nullptr;
}

const Format* bytesFormatFor(std::string_view first, std::string_view fileName) {
    first = first.substr(0, kSniffBytes);
    // A sniff that takes the content settles it: when that format wants text the answer is
    // nullptr, even if the ending names one read as bytes.
    if (const Format* sniffed = sniffFormat(kObjectFormats, first)) return sniffed->wantsText ? nullptr : sniffed;
    const Format* named = objectFormatByEnding(fileName);
    return named && !named->wantsText ? named : nullptr;
}

std::span<const ReaderChoice> readerChoices() { return kChoices; }

std::optional<Reader> readerNamed(std::string_view name) {
    // Without the test for an empty alias, an empty name would match the first choice, which has
    // none, and give the line layout.
    for (const ReaderChoice& c : kChoices)
        if (c.name == name || (!c.alias.empty() && c.alias == name)) return c.reader;
    return std::nullopt;
}

Reader detectReader(std::string_view firstText) {
    return lineLayoutFindsShapes(firstText) ? Reader::LineLayout : Reader::Scene;
}

Reader defaultReaderFor(std::string_view firstText, std::string_view fileName) {
    const Format* format = sniffFormat(kObjectFormats, firstText.substr(0, kSniffBytes));
    if (!format) format = objectFormatByEnding(fileName);
    // Where neither content nor ending names a format this gives the line layout, while
    // sceneFormatFor() falls back to VRML97.
    return format && !isVrml(format) ? Reader::Scene : Reader::LineLayout;
}

std::vector<std::string_view> modelExtensions() {
    std::vector<std::string_view> all;
    for (const Format* f : kFormats)
        for (std::string_view e : f->extensions)
            if (std::find(all.begin(), all.end(), e) == all.end()) all.push_back(e);
    return all;
}

std::string withoutModelExtension(std::string_view name) {
    if (endsWithNoCase(name, ".gz")) name.remove_suffix(3);
    for (std::string_view e : modelExtensions())
        if (endsWithNoCase(name, e)) {
            // At most one model ending goes: "a.wrl.gz" becomes "a", but "a.wrl.wrl" becomes
            // "a.wrl".
            name.remove_suffix(e.size());
            break;
        }
    return std::string(name);
}

} // namespace wrml
