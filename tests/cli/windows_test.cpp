// What is Windows's own, run under Wine: names beyond ASCII, standard
// streams in binary, replacing an output another program holds, reading a
// model another program has open, Inline urls in Windows's spelling, and no
// progress line when standard error is redirected. (On a console: the
// windows_console_progress test.)
#ifdef _WIN32

#include "file_bytes.h"
#include "run_command.h"
#include "same_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using wrml::test_support::CommandResult;
using wrml::test_support::fileBytes;

const fs::path kExample = fs::path(WRML_TEST_DATA) / "golden/worked_example/worked_example.wrl";

// A path built straight from a narrow string is decoded in the process's code page on Windows.
// Going through char8_t makes the bytes count as UTF-8, whatever that code page is.
fs::path utf8(const std::string& name) { return fs::path(std::u8string(name.begin(), name.end())); }

// Parent folders are made first, so a case can name a nested path at once. Binary mode keeps CR LF
// and 0x1A as given, and the temporary stream closes at the end of its statement, so the file is
// complete before the program starts.
void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Directory iteration has no fixed order, so the names are sorted before they are compared. They
// are returned as UTF-8 bytes.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::u8string n = e.path().filename().u8string();
        names.emplace_back(n.begin(), n.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// One run of the program: prepare fills the folder, held is opened, the program runs, held is
// closed, and check looks at the outcome. prepare may be null, but check is called without a test,
// so each case must supply one.
struct WindowsCase {
    const char* what;
    std::function<void(const fs::path& dir)> prepare;
    std::vector<std::string> args;
    const char* input = nullptr;  // standard input, a file in the folder
    const char* held = nullptr;   // a file another program holds open meanwhile
    // Zero shares nothing, so another open of the file fails while the handle lives. Without
    // FILE_SHARE_DELETE the file cannot be deleted or replaced either, even where reading and
    // writing are shared.
    DWORD heldSharing = 0;        // what that program lets others do with it
    int status = 0;
    std::function<void(const CommandResult&, const fs::path& dir, const std::string& expected)> check;
};

// This table must stay below kExample: two cases call kExample.string() while the table is
// initialised, and within one file such initialisation runs in order of definition.
const WindowsCase kCases[] = {
    {"names beyond ASCII on the command line and in the file system",
     [](const fs::path& dir) { write(dir / utf8("mappa \xC5\xB1") / utf8("m\xC3\xB3" "d\xC3\xA9l \xC5\x91.wrl"), fileBytes(kExample)); },
     {"-o", "kimenet \xC5\xB1.txt", "mappa \xC5\xB1/m\xC3\xB3" "d\xC3\xA9l \xC5\x91.wrl"}, nullptr, nullptr, 0, 0,
     [](const CommandResult& r, const fs::path& dir, const std::string& expected) {
         EXPECT_EQ(r.err, "");
         EXPECT_SAME_TEXT(expected, fileBytes(dir / utf8("kimenet \xC5\xB1.txt")));
     }},
    {"a missing file's name beyond ASCII is written in UTF-8", nullptr, {"hi\xC3\xA1nyz\xC3\xB3.wrl"}, nullptr, nullptr, 0, 1,
     [](const CommandResult& r, const fs::path&, const std::string&) {
         EXPECT_EQ(r.err, "wrml2lumivex: Unable to open file \"hi\xC3\xA1nyz\xC3\xB3.wrl\": No such file or directory\n");
     }},
    {"a batch with names beyond ASCII", [](const fs::path& dir) { write(dir / utf8("\xC3\xA1r.wrl"), fileBytes(kExample)); },
     {"--output-dir", "ki \xC5\x91", "\xC3\xA1r.wrl"}, nullptr, nullptr, 0, 0,
     [](const CommandResult& r, const fs::path& dir, const std::string& expected) {
         EXPECT_EQ(r.err, "");
         EXPECT_SAME_TEXT(expected, fileBytes(dir / utf8("ki \xC5\x91") / utf8("\xC3\xA1r.txt")));
     }},
    {"standard input and output in binary: CR LF kept, a Ctrl+Z read past",
     [](const fs::path& dir) {
         std::string model = fileBytes(kExample);
         // The extra line goes after the first line break, so the header stays first. Text-mode
         // input would take 0x1A as the end of the file and lose the rest of the model; as the
         // line is a VRML comment, the expected script is unchanged.
         model.insert(model.find('\n') + 1, "# \x1A stops text-mode reading\r\n");
         write(dir / "piped.wrl", model);
     },
     {}, "piped.wrl", nullptr, 0, 0,
     [](const CommandResult& r, const fs::path&, const std::string& expected) {
         EXPECT_EQ(r.err, "");
         EXPECT_SAME_TEXT(expected, r.out); // byte for byte: no CR CR LF, the UTF-8 as written
     }},
    {"-o replaces an existing file, leaving nothing else",
     [](const fs::path& dir) { write(dir / "out.txt", "an older script"); }, {"-o", "out.txt", kExample.string()},
     nullptr, nullptr, 0, 0,
     [](const CommandResult& r, const fs::path& dir, const std::string& expected) {
         EXPECT_EQ(r.err, "");
         EXPECT_SAME_TEXT(expected, fileBytes(dir / "out.txt"));
         // A temporary file left beside the output would show up here as a second name.
         EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"out.txt"}));
     }},
    {"-o onto a file another program holds open says so and keeps it",
     [](const fs::path& dir) { write(dir / "out.txt", "an older script"); }, {"-o", "out.txt", kExample.string()},
     nullptr, "out.txt", FILE_SHARE_READ | FILE_SHARE_WRITE, 1,
     [](const CommandResult& r, const fs::path& dir, const std::string&) {
         // The holder shares reading and writing but not deletion, which is what makes Windows
         // refuse the replacement.
         EXPECT_EQ(r.err, "wrml2lumivex: Unable to write file \"out.txt\": it is open in another program\n");
         EXPECT_SAME_TEXT("an older script", fileBytes(dir / "out.txt"));
         EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"out.txt"}));
     }},
    {"a model another program has open for writing is read",
     [](const fs::path& dir) { write(dir / "held.wrl", fileBytes(kExample)); }, {"held.wrl"}, nullptr, "held.wrl",
     FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
     [](const CommandResult& r, const fs::path&, const std::string& expected) {
         // Windows also checks a newcomer's share mode against access already granted. The holder
         // has write access, so the model opens only if the program's own open shares writing.
         EXPECT_EQ(r.err, "");
         EXPECT_SAME_TEXT(expected, r.out);
     }},
    {"a model another program keeps to itself is an error naming it",
     [](const fs::path& dir) { write(dir / "held.wrl", fileBytes(kExample)); }, {"held.wrl"}, nullptr, "held.wrl", 0, 1,
     [](const CommandResult& r, const fs::path&, const std::string&) {
         // rfind with position 0 is a test for the beginning only, so the system's reason after
         // the colon may vary.
         EXPECT_EQ(r.err.rfind("wrml2lumivex: Unable to open file \"held.wrl\": ", 0), 0u) << r.err;
         EXPECT_SAME_TEXT("", r.out);
     }},
    {"Inline urls with backslashes and drive letters are found in the model's folder",
     [](const fs::path& dir) {
         write(dir / "models" / "parts" / "wheel.wrl", "#VRML V2.0 utf8\nShape { geometry Box { } }\n");
         // Four backslashes here are two in the file, which a VRML string reads as one. The test
         // writes a single wheel.wrl, under models/parts, and all three spellings have to lead to
         // it.
         write(dir / "models" / "scene.wrl", "#VRML V2.0 utf8\n"
                                             "Inline { url \"parts\\\\wheel.wrl\" }\n"
                                             "Inline { url \"C:\\\\Users\\\\someone\\\\models\\\\parts\\\\wheel.wrl\" }\n"
                                             "Inline { url \"file:///D:/elsewhere/parts/wheel.wrl\" }\n");
     },
     {"--reader", "scene", "models\\scene.wrl"}, nullptr, nullptr, 0, 0,
     [](const CommandResult& r, const fs::path&, const std::string&) {
         EXPECT_EQ(r.err, "");
         std::size_t objects = 0;
         // The scene has no shapes of its own and wheel.wrl has one Box, so three objects mean
         // that each of the three Inlines was found.
         for (std::size_t at = r.out.find("obj.start"); at != std::string::npos; at = r.out.find("obj.start", at + 1))
             ++objects;
         EXPECT_EQ(objects, 3u) << r.out;
     }},
    {"no progress line when standard error is redirected",
     [](const fs::path& dir) {
         // The size must stay above ProgressLine::kShownAbove. A smaller model draws no line on
         // any terminal, and the case would then pass without showing anything about redirection.
         std::string layout = "#VRML V2.0 utf8\n";
         while (layout.size() < 12'000'000) layout += "  point [\n        0.123456 0.654321 -0.5\n";
         write(dir / "large.wrl", layout);
     },
     {"-o", "out.txt", "large.wrl"}, nullptr, nullptr, 0, 0,
     [](const CommandResult& r, const fs::path&, const std::string&) { EXPECT_EQ(r.err, ""); }},
};

TEST(OnWindows, EachCaseGivesItsResult) {
    const std::string expected = fileBytes(fs::path(WRML_TEST_DATA) / "golden/worked_example/worked_example.expected");
    for (const WindowsCase& c : kCases) {
        // Adds the case's name to failures raised inside its check function too.
        SCOPED_TRACE(c.what);
        const fs::path dir = fs::temp_directory_path() / "wrml-windows-case";
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (c.prepare) c.prepare(dir);
        // CreateFileW reports failure with this value and not with null, so it also serves to mean
        // that nothing is held.
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.held) {
            // The test process itself plays the other program. OPEN_EXISTING means that prepare
            // must already have created the file.
            held = ::CreateFileW((dir / c.held).c_str(), GENERIC_READ | GENERIC_WRITE, c.heldSharing, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        // The case's folder is the working folder, which is why the arguments can use relative
        // names.
        const CommandResult r = wrml::test_support::runCommand(
            WRML_CLI_PATH, c.args, dir, c.input ? std::optional<fs::path>(dir / c.input) : std::nullopt, true);
        // Closed before check and remove_all: an open handle that shares no deletion would keep
        // the folder from being removed, and one that shares nothing would also block reading the
        // file back.
        if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
        EXPECT_EQ(r.status, c.status) << r.err;
        c.check(r, dir, expected);
        fs::remove_all(dir);
    }
}

TEST(OnWindows, AProgramThatCannotStartIsReportedSo) {
    // The harness tells a start that failed from a run that failed: the
    // program never ran, and the result says why instead of a bare status.
    const fs::path dir = fs::temp_directory_path() / "wrml-windows-no-start";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The folder exists and is empty, so only the program is missing. A missing folder would give
    // a different code, ERROR_PATH_NOT_FOUND.
    const CommandResult r = wrml::test_support::runCommand(dir / "missing.exe", {}, dir, std::nullopt, true);
    EXPECT_EQ(r.status, -1);
    // ERROR_FILE_NOT_FOUND is 2, so the text ends in "error 2".
    EXPECT_EQ(r.err, "CreateProcessW failed with error " + std::to_string(ERROR_FILE_NOT_FOUND) + "\n");
    fs::remove_all(dir);
}

} // namespace

#endif
