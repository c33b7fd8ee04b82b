/*
 * Checks how the bytes of a model file become text, from decodeText and gunzip on byte strings in
 * memory, through decodeModelBytes, up to loadModelFile on real paths. Tables pair input bytes
 * with the exact text expected, in which every line break is CR LF, or with the exact message of
 * the FileError that must be thrown. Malformed text is replaced and accepted, while damaged gzip
 * data, binary data and unreadable paths are refused. Each refusal names the file it was given, so
 * the tests compare whole messages.
 */
#include "core/errors.h"
#include "io/model_loading.h"

#include <gtest/gtest.h>
#include "gzip_bytes.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace wrml {
namespace {

// U+FFFD, the replacement character, as UTF-8. How many of them a case expects matters: a
// cut-short sequence gives one, while an overlong or surrogate sequence gives one for each of its
// bytes.
const std::string kFFFD = "\xEF\xBF\xBD";

using wrml::test_support::gzipOf;

struct DecodeCase {
    std::string bytes;
    std::string text;
};

TEST(ModelLoading, DecodesMarksUtf8AndLineBreaks) {
    // Inputs holding NUL need an explicit length, since a string built from a bare literal stops
    // at the first NUL. Literals are split after an escape such as \xFE where the next letter is a
    // hex digit and would be read into it. The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
    // = 0x1F600, hence the four bytes F0 9F 98 80.
    const DecodeCase cases[] = {
        {"", ""},
        {"\xEF\xBB\xBF", ""},
        {"a\rb\nc\r\nd\n\re", "a\r\nb\r\nc\r\nd\r\n\r\ne"},
        {"\xEF\xBB\xBFsz\xC3\xADn\n", "sz\xC3\xADn\r\n"},
        {std::string("\xFF\xFE" "a\0\n\0\xED\0", 8), "a\r\n\xC3\xAD"},
        {std::string("\xFE\xFF\0a\0\r\0\n\xD8\x3D\xDE\x00", 12), "a\r\n\xF0\x9F\x98\x80"},
        {std::string("\xFF\xFE\x00\xD8" "b\0", 6), kFFFD + "b"},          // lone high surrogate
        {std::string("\xFF\xFE" "a\0c", 5), "a" + kFFFD},                   // odd last byte
        {"\xC3\x28", kFFFD + "("},
        {"\x80x", kFFFD + "x"},
        {"\xE0\x80\x80", kFFFD + kFFFD + kFFFD},                               // overlong
        {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},                               // surrogate
        {"\xF0\x9F\x98", kFFFD},                                               // truncated
        {"caf\xE9 # Windows-1252", "caf" + kFFFD + " # Windows-1252"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeText(c.bytes), c.text) << ::testing::PrintToString(c.bytes);
}

TEST(ModelLoading, GzipIsExpandedFirst) {
    const std::string text = "#VRML V2.0 utf8\nShape {}\n";
    EXPECT_EQ(decodeModelBytes(gzipOf(text), "m.wrz"), "#VRML V2.0 utf8\r\nShape {}\r\n");
    // Concatenated members read as one file, as gzip does.
    EXPECT_EQ(decodeModelBytes(gzipOf("a\n") + gzipOf("b\n"), "m.wrz"), "a\r\nb\r\n");
}

TEST(ModelLoading, DamagedGzipIsRefusedWithItsName) {
    const std::string good = gzipOf(std::string(10000, 'x') + "end");
    struct Case {
        std::string bytes;
        const char* message;
    };
    std::string corrupt = good;
    // XOR with a nonzero value changes the byte whatever it held, so the copy surely differs from
    // the good data while keeping its length.
    corrupt[good.size() / 2] ^= 0x55;
    corrupt[good.size() / 2 + 1] ^= 0x55;
    const Case cases[] = {
        {good.substr(0, good.size() / 2), "Unable to decompress file \"m.wrl.gz\": the gzip data is truncated"},
        {good.substr(0, 2), "Unable to decompress file \"m.wrl.gz\": the gzip data is truncated"},
        {corrupt, "Unable to decompress file \"m.wrl.gz\": the gzip data is corrupt"},
    };
    for (const auto& c : cases) {
        try {
            decodeModelBytes(c.bytes, "m.wrl.gz");
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const FileError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(ModelLoading, FilesThatAreNotTextAreRefused) {
    // NUL bytes alone do not decide the message: when they alternate with text, as in UTF-16, the
    // missing mark is named instead. With a mark, only a decoded U+0000 counts, as in the last
    // case. The gzip case holds its NUL in the expanded text.
    const std::pair<std::string, const char*> cases[] = {
        {std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "it is not a text file (it holds NUL bytes)"},
        {std::string("\x7F" "ELF\2\1\1\0", 8), "it is not a text file (it holds NUL bytes)"},
        {std::string("#\0V\0R\0M\0L\0\n\0", 12), "it looks like UTF-16 text without a byte-order mark"},
        {std::string("\0#\0V\0R\0M\0L", 10), "it looks like UTF-16 text without a byte-order mark"},
        {gzipOf(std::string("ab\0cd", 5)), "it is not a text file (it holds NUL bytes)"},
        {std::string("\xFF\xFE" "a\0\0\0", 6), "it is not a text file (it holds NUL bytes)"},
    };
    for (const auto& [bytes, reason] : cases) {
        try {
            decodeModelBytes(bytes, "m.wrl");
            ADD_FAILURE() << "accepted " << reason;
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Unable to read file \"m.wrl\": ") + reason);
        }
    }
    // A mark alone, or nothing at all, is empty text.
    EXPECT_EQ(decodeModelBytes("\xEF\xBB\xBF", "m.wrl"), "");
    EXPECT_EQ(decodeModelBytes("", "m.wrl"), "");
}

TEST(ModelLoading, ExpansionLimit) {
    const std::string text(1 << 20, 'a');
    const std::string packed = gzipOf(text);
    EXPECT_EQ(gunzip(packed, "big.gz", 1 << 20).size(), std::size_t{1} << 20); // exactly the limit
    try {
        // One byte less than the text needs: 1048576 bytes against a limit of 1048575. The call
        // above shows that the limit itself is still allowed.
        gunzip(packed, "big.gz", (1 << 20) - 1);
        ADD_FAILURE() << "no limit";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(),
                     "File \"big.gz\" expands beyond the limit of 1048575 bytes when decompressed");
    }
    // The cast comes before the shift because 2 << 30 does not fit a 32-bit int.
    EXPECT_EQ(kMaxExpandedSize, std::uint64_t{2} << 30);
}

TEST(ModelLoading, UnreadableFilesNameThemselves) {
    const auto folder = std::filesystem::temp_directory_path() / "wrml-loading-test";
    std::filesystem::create_directories(folder);
    const auto missing = folder / "missing.wrl";
    // Clears what an earlier run may have left. Removing a path that does not exist is no error.
    std::filesystem::remove(missing);
    try {
        loadModelFile(missing);
        ADD_FAILURE();
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to open file \"" + missing.string() + "\": No such file or directory");
    }
    try {
        // On Linux a directory can be opened for reading and only the read fails, so this case is
        // distinct from a missing file.
        loadModelFile(folder);
        ADD_FAILURE();
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to open file \"" + folder.string() + "\": Is a directory");
    }
    const auto file = folder / "plain.wrl";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded. Binary mode keeps the lone LF as written on every platform.
    std::ofstream(file, std::ios::binary) << "x\ny";
    EXPECT_EQ(loadModelFile(file), "x\r\ny");
}

} // namespace
} // namespace wrml
