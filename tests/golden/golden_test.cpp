// Every case under tests/data converted by its tree's reader, as the window
// and as the command do, and compared byte for byte with its expected
// script and warnings. WRML_UPDATE_GOLDEN=1 rewrites the expected files
// instead, for review with git diff; such a case reports what it rewrote.
#include "golden_cases.h"

#include "core/errors.h"
#include "file_bytes.h"
#include "same_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace wrml::golden {
namespace {

namespace fs = std::filesystem;
using test_support::fileBytes;

} // namespace

// A case as gtest names it in a failure.
void PrintTo(const Case& c, std::ostream* out) { *out << c.tree << "/" << c.name; }

namespace {

class Golden : public ::testing::TestWithParam<Case> {};

TEST_P(Golden, ConvertsToItsExpectedScript) {
    const Case& c = GetParam();
    // Ends the test here, because a case with a problem has no model path to convert.
    ASSERT_EQ(c.problem, "");
    Converted window, command;
    try {
        window = convertAsTheWindow(c);
        command = convertAsTheCommand(c);
    } catch (const Error& e) {
        FAIL() << c.model << ": " << e.what();
    }
    // Both ways agree before either is taken as the result.
    EXPECT_SAME_TEXT(window.script, command.script) << "the command's script differs from the window's";
    EXPECT_EQ(command.warnings, window.warnings);
    // The warnings file holds one warning a line, so a warning with a line break would read back
    // as two.
    for (const std::string& w : window.warnings) EXPECT_EQ(w.find('\n'), std::string::npos) << "one line each: " << w;

    if (updating()) {
        std::string written;
        // The window's result is the one stored. The checks above do not end the test, so a case
        // whose two ways differ is still rewritten but stays failed.
        for (const fs::path& path : rewriteExpected(c, window)) written += " " + path.string();
        // Skipping leaves the test at once and marks the case as rewritten, not passed. When
        // nothing differed, the normal comparison below runs.
        if (!written.empty()) GTEST_SKIP() << "WRML_UPDATE_GOLDEN=1 rewrote" << written << "; review with git diff";
    }
    // Only the script must exist; a missing warnings file stands for no warnings.
    ASSERT_TRUE(fs::exists(c.expectedScript())) << c.expectedScript() << " is missing; WRML_UPDATE_GOLDEN=1 writes it";
    EXPECT_SAME_TEXT(fileBytes(c.expectedScript()), window.script);
    EXPECT_EQ(expectedWarnings(c), window.warnings);
}

// gtest takes only letters, digits and underscores in these names, and they must be unique. A
// folder two-part in scene becomes scene_two_part, so a sibling folder two_part would clash with
// it.
std::string testName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.tree + "_" + info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// The folders are scanned when the program runs, so a new case needs only its folder, no code.
INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(cases(WRML_TEST_DATA)), testName);

// cases() passes over a missing tree, which would then have no Golden tests to fail; this test
// turns that into a failure.
TEST(GoldenCases, EveryTreeHoldsCases) {
    const std::vector<Case> all = cases(WRML_TEST_DATA);
    for (const Tree& tree : trees()) {
        const auto count = std::count_if(all.begin(), all.end(), [&](const Case& c) { return c.tree == tree.folder; });
        EXPECT_GE(count, 2) << tree.folder;
    }
}

// A scene kept in both encodings, the classic one in scene/ and the XML one
// in x3d/ under the same name, is one scene: one expected script.
TEST(GoldenCases, EachSceneInBothEncodingsExpectsOneScript) {
    const std::vector<Case> all = cases(WRML_TEST_DATA);
    int pairs = 0;
    for (const Case& xml : all) {
        if (xml.tree != "x3d") continue;
        const auto classic = std::find_if(all.begin(), all.end(),
                                          [&](const Case& c) { return c.tree == "scene" && c.name == xml.name; });
        // An x3d case without a namesake in scene/ is no pair and is passed over.
        if (classic == all.end()) continue;
        ++pairs;
        EXPECT_EQ(fileBytes(classic->expectedScript()), fileBytes(xml.expectedScript())) << xml.name;
    }
    // Keeps the test from passing with hardly anything compared, for instance after a folder is
    // renamed.
    EXPECT_GE(pairs, 2);
}

// A scratch data folder of the test's own.
class GoldenScratch : public ::testing::Test {
  protected:
    void SetUp() override {
        // Naming the folder after the running test keeps the tests of this fixture out of each
        // other's files.
        root = fs::temp_directory_path() /
               ("wrml-golden-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that stopped before TearDown may have left; a missing folder is no
        // error.
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }
    // The path is relative to root, and its parent folders are made on the way.
    void write(const fs::path& path, const std::string& bytes) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path, std::ios::binary) << bytes;
    }
    fs::path root;
};

TEST_F(GoldenScratch, EachCaseFindsItsOneModelByItsName) {
    // cases() goes by file names and does not open a model, so one text serves for all of them,
    // even the one ending in .gz.
    const std::string box = "#VRML V2.0 utf8\nShape { geometry Box { } }\n";
    write("golden/plain/plain.wrl", box);
    write("scene/packed/packed.wrl.gz", box);
    write("scene/packed/other.wrl", box); // a part, not the model
    // A case may be called x3d too; its reader comes from the tree it lies in, not from its name.
    write("scene/x3d/x3d.x3dv", box);
    write("scene/two/two.wrl", box);
    write("scene/two/two.x3dv", box);
    write("scene/none/part.wrl", box);
    write("scene/loose.wrl", box); // not in a case folder
    // A folder that trees() does not list is ignored.
    write("elsewhere/skipped/skipped.wrl", box);
    // Rows stand in the sorted order of cases(), as they are matched by index. For a problem only
    // the start of the message is given, because the rest holds the scratch path.
    const struct {
        std::string tree, name, model;
        Reader reader;
        std::string problemStart;
    } expected[] = {
        {"golden", "plain", "plain.wrl", Reader::LineLayout, ""},
        {"scene", "none", "", Reader::Scene, "no model none"},
        {"scene", "packed", "packed.wrl.gz", Reader::Scene, ""},
        {"scene", "two", "", Reader::Scene, "more than one model"},
        {"scene", "x3d", "x3d.x3dv", Reader::Scene, ""},
    };
    const std::vector<Case> found = cases(root);
    // Must end the test on a mismatch, since the loop indexes expected by the position in found.
    ASSERT_EQ(found.size(), std::size(expected));
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Case& c = found[i];
        const auto& e = expected[i];
        EXPECT_EQ(c.tree + "/" + c.name, e.tree + "/" + e.name);
        EXPECT_EQ(c.model.filename().string(), e.model) << c.name;
        EXPECT_EQ(c.reader, e.reader) << c.name;
        EXPECT_EQ(c.problem.substr(0, e.problemStart.size()), e.problemStart) << c.name;
        // The check above compares nothing when problemStart is empty, so this one catches an
        // unexpected problem.
        EXPECT_EQ(c.problem.empty(), e.problemStart.empty()) << c.name << ": " << c.problem;
        EXPECT_EQ(c.expectedScript(), root / c.tree / c.name / (c.name + ".expected"));
    }
}

TEST_F(GoldenScratch, UpdatingWritesOnlyWhatDiffers) {
    write("scene/c/c.wrl", "#VRML V2.0 utf8\n");
    const std::vector<Case> found = cases(root);
    ASSERT_EQ(found.size(), 1u);
    const Case& c = found.front();

    // The steps build on each other: each starts from the files the one before left, so their
    // order matters. The lists name the script before the warnings, as rewriteExpected reports
    // them.
    const struct {
        const char* step;
        Converted converted;
        std::vector<fs::path> written;
    } steps[] = {
        {"new case", {"obj.end\r\n", {"line 1: one", "line 2: two"}}, {c.expectedScript(), c.expectedWarnings()}},
        {"unchanged", {"obj.end\r\n", {"line 1: one", "line 2: two"}}, {}},
        {"a warning less", {"obj.end\r\n", {"line 2: two"}}, {c.expectedWarnings()}},
        {"another script", {"csoport.v\xC3\xA9ge\r\n", {"line 2: two"}}, {c.expectedScript()}},
        {"no warnings", {"csoport.v\xC3\xA9ge\r\n", {}}, {c.expectedWarnings()}},
        {"still none", {"csoport.v\xC3\xA9ge\r\n", {}}, {}},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(rewriteExpected(c, s.converted), s.written) << s.step;
        // Read back as the comparison reads them.
        EXPECT_SAME_TEXT(s.converted.script, fileBytes(c.expectedScript())) << s.step;
        // Shows that the written lines split back into the same warnings.
        EXPECT_EQ(expectedWarnings(c), s.converted.warnings) << s.step;
        // Without warnings the file must be gone, not just empty, which the comparison above could
        // not tell apart.
        EXPECT_EQ(fs::exists(c.expectedWarnings()), !s.converted.warnings.empty()) << s.step;
    }
}

} // namespace
} // namespace wrml::golden
