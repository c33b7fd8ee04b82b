// The whole-conversion cases under tests/data: each tree there is read by
// one reader, each folder in it is a case. A case folder holds its model,
// <case> plus one of modelExtensions(), the script expected for it,
// <case>.expected, and, when the conversion warns, <case>.warnings.txt with
// one warning a line. Other files (an Inline's parts) are the model's own.
#pragma once

#include "core/conversion_options.h"

#include <filesystem>
#include <string>
#include <vector>

namespace wrml::golden {

/// The endings a case's model may have, tried in this order.
std::vector<std::string> modelExtensions();

/// A tree of cases under the data folder and the reader its cases use.
struct Tree {
    std::string folder;
    Reader reader;
};
const std::vector<Tree>& trees();

struct Case {
    std::string tree, name;
    std::filesystem::path folder, model; // model empty when `problem` says why
    Reader reader = Reader::LineLayout;
    std::string problem;

    std::filesystem::path expectedScript() const { return folder / (name + ".expected"); }
    std::filesystem::path expectedWarnings() const { return folder / (name + ".warnings.txt"); }
};

/// Every case folder of every tree under `data`, sorted; a folder without
/// exactly one model is still a case, with its problem.
std::vector<Case> cases(const std::filesystem::path& data);

struct Converted {
    std::string script;
    std::vector<std::string> warnings;
};

/// Whether the case's model, by its ending, is of a format that is not text.
bool readsBytes(const Case& c);

/// The case converted as the window converts it (the scene reader's objects
/// checked too, as test::readBoth does). Throws the reader's wrml::Error.

Converted convertAsTheWindow(const Case& c);
/// The case converted by the engine's entry point on the model file, as the command does.
Converted convertAsTheCommand(const Case& c);

/// The expected warnings, one a line; none when the file is missing.
std::vector<std::string> expectedWarnings(const Case& c);

/// Rewrites the case's expected files where they differ from `converted`
/// (a warnings file is removed when there are none) and returns the files
/// written or removed.
std::vector<std::filesystem::path> rewriteExpected(const Case& c, const Converted& converted);

/// Whether WRML_UPDATE_GOLDEN=1 asks for the expected files to be rewritten.
bool updating();

} // namespace wrml::golden
