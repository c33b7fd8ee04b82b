#include "io/model_file_source.h"

#include "core/errors.h"
#include "gzip_bytes.h"
#include "samples.h"
#include "same_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace wrml {
namespace {

using test_support::gzipOf;
using test_support::Sample;

// All the text a source gives, or the message it was refused with.
std::string readAll(TextSource& source) {
    try {
        std::string text;
        for (std::string_view block = source.next(); !block.empty(); block = source.next())
            text.append(block);
        return text;
    } catch (const FileError& e) {
        return std::string("error: ") + e.what();
    }
}

std::string readInPieces(std::string_view bytes, std::size_t piece,
                         std::uint64_t limit = kNoExpansionLimit) {
    return readAll(*ModelFileSource::fromBytes(bytes, "m.wrl", limit, piece));
}

// Plain, marked, UTF-16, gzip (one member, two, a member cut after its
// magic number), all read in pieces of every size up to a few hundred bytes.
TEST(ModelFileSource, SameTextWhateverThePieceSize) {
    std::mt19937 rng(3);
    const Sample utf8 = test_support::utf8Sample(rng, 150);
    const Sample more = test_support::utf8Sample(rng, 50);
    const Sample utf16 = test_support::utf16Sample(rng, 150, false, true);
    const std::string truncated =
        "error: Unable to decompress file \"m.wrl\": the gzip data is truncated";
    const std::pair<std::string, std::string> cases[] = {
        {utf8.bytes, utf8.text},
        {"\xEF\xBB\xBF" + utf8.bytes, utf8.text},
        {utf16.bytes, utf16.text},
        {gzipOf(utf8.bytes), utf8.text},
        {gzipOf(utf16.bytes), utf16.text},
        {gzipOf(utf8.bytes) + gzipOf(more.bytes), utf8.text + more.text},
        // Members are one text: a break, a sequence or a mark may span two.
        {gzipOf("a\r") + gzipOf("\nb"), "a\r\nb"},
        {gzipOf("\xE2\x82") + gzipOf("\xAC"), "\xE2\x82\xAC"},
        {gzipOf("\xEF\xBB") + gzipOf("\xBF" "a"), "a"},
        {gzipOf("a\n") + gzipOf("\xEF\xBB\xBF" "b"), "a\r\n\xEF\xBB\xBF" "b"},
        {"\x1F", "\x1F"},
        {"\x1F\x8B", truncated},
        {gzipOf("x") + "\x1F\x8B", truncated},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(bytes.substr(0, 40)));
        ASSERT_SAME_TEXT(expected, readInPieces(bytes, kReadPiece));
        for (std::size_t piece = 1; piece <= 400; ++piece)
            ASSERT_SAME_TEXT(expected, readInPieces(bytes, piece)) << "pieces of " << piece;
    }
}

std::string pattern(std::string_view unit, std::size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += unit;
    s.resize(bytes);
    return s;
}

// Text with a NUL is refused; whether it says "UTF-16 without a mark" depends
// on the first 512 bytes only, however few have been read when the NUL comes.
TEST(ModelFileSource, NulRefusalDependsOnTheFirst512BytesWhateverThePieces) {
    const std::string refused = "error: Unable to read file \"m.wrl\": ";
    const std::string utf16 = refused + "it looks like UTF-16 text without a byte-order mark";
    const std::string binary = refused + "it is not a text file (it holds NUL bytes)";
    const std::string unmarkedLe = pattern(std::string("#\0V\0R\0M\0L\0\r\0\n\0", 14), 700);
    const std::string unmarkedBe = pattern(std::string("\0#\0V\0R\0M\0L", 10), 700);
    const std::pair<std::string, std::string> cases[] = {
        {unmarkedLe, utf16},
        {unmarkedBe, utf16},
        {unmarkedLe.substr(0, 10), utf16},
        {unmarkedLe.substr(0, 5), utf16}, // an odd last byte is left out
        {unmarkedLe.substr(0, 3), binary}, // too few to tell
        // UTF-16-like for 400 bytes, then not, before byte 512.
        {unmarkedLe.substr(0, 400) + std::string(200, 'x'), binary},
        // UTF-16-like for exactly the first 512 bytes.
        {unmarkedLe.substr(0, 512) + std::string(200, 'x'), utf16},
        {std::string(600, 'x') + std::string(1, '\0'), binary},
        {std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), binary},
        {std::string("\0", 1), binary},
        {std::string("\xFF\xFE" "a\0\0\0", 6), binary},
        {std::string("\xFF\xFE") + unmarkedLe.substr(0, 20) + std::string(2, '\0'), binary},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(text.substr(0, 40)));
        const std::string packed = gzipOf(text);
        for (std::size_t piece = 1; piece <= 600; ++piece) {
            ASSERT_EQ(readInPieces(text, piece), expected) << "pieces of " << piece;
            ASSERT_EQ(readInPieces(packed, piece), expected) << "gzip, pieces of " << piece;
        }
        ASSERT_EQ(readInPieces(text, kReadPiece), expected);
    }
}

// The byte source of a format that is not text: the same bytes the text
// source refuses come through unchanged, inflated from gzip, undecoded.
TEST(ModelFileSource, BytesComeThroughUndecoded) {
    std::string binary("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    binary += std::string("\xFF\xFE" "a\0\r\n", 6) + std::string(3000, '\0');
    for (const std::string& bytes : {binary, gzipOf(binary)}) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, kReadPiece}) {
            SCOPED_TRACE(piece);
            const auto source = ModelFileSource::bytesOf(bytes, "m.bin", kNoExpansionLimit, piece);
            std::string read;
            for (std::string_view block = source->next(); !block.empty(); block = source->next()) read.append(block);
            EXPECT_SAME_TEXT(binary, read);
            EXPECT_EQ(source->bytesRead(), bytes.size());
        }
        // The text source refuses them, as before.
        EXPECT_EQ(readInPieces(bytes, kReadPiece), "error: Unable to read file \"m.wrl\": it is not a text file (it holds NUL bytes)");
    }
}

TEST(ModelFileSource, ExpansionLimitInPieces) {
    constexpr std::size_t kSize = std::size_t{3} << 20;
    const std::string packed = gzipOf(std::string(kSize, 'a'));
    const std::string beyond = "error: File \"m.wrl\" expands beyond the limit of ";
    for (const std::size_t piece : {std::size_t{1}, std::size_t{100}, kReadPiece}) {
        EXPECT_SAME_TEXT(std::string(kSize, 'a'), readInPieces(packed, piece, kSize));
        EXPECT_SAME_TEXT(beyond + "3145727 bytes when decompressed", readInPieces(packed, piece, kSize - 1));
        EXPECT_SAME_TEXT(beyond + "2 MiB when decompressed", readInPieces(packed, piece, kSize - (1 << 20)));
    }
}

// A 64 MiB member, compressed to a few kilobytes, comes in blocks of a few MiB.
TEST(ModelFileSource, LargeGzipMemberStreamsInBlocks) {
    constexpr std::size_t kSize = std::size_t{64} << 20;
    const std::string packed = gzipOf(std::string(kSize, ' '));
    const auto source = ModelFileSource::fromBytes(packed, "big.wrl.gz");
    std::size_t total = 0, blocks = 0, largest = 0;
    bool allSpaces = true;
    for (std::string_view block = source->next(); !block.empty(); block = source->next()) {
        total += block.size();
        ++blocks;
        largest = std::max(largest, block.size());
        allSpaces = allSpaces && block.find_first_not_of(' ') == std::string_view::npos;
    }
    EXPECT_EQ(total, kSize);
    EXPECT_TRUE(allSpaces);
    EXPECT_GE(blocks, 16u);
    EXPECT_LE(largest, std::size_t{4} << 20);
    EXPECT_EQ(source->bytesRead(), packed.size());
    EXPECT_EQ(source->totalBytes(), packed.size());
}

class ModelFileSourceFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // One folder a test: CTest runs them side by side.
        folder_ = std::filesystem::temp_directory_path() /
                  ("wrml-io-source-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        const auto path = folder_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::filesystem::path folder_;
};

// A file several pieces long: progress counts the bytes on disk, up to its size.
TEST_F(ModelFileSourceFiles, ProgressCountsTheFileBytes) {
    std::string line = "1.5 2.5 3.5,\n";
    std::string plain;
    while (plain.size() < 3 * kReadPiece + 12345) plain += line;
    std::string expected;
    for (const char c : plain) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const auto& bytes : {plain, gzipOf(plain)}) {
        const auto path = write("model.wrl", bytes);
        ModelFileSource source(path);
        EXPECT_EQ(source.name(), path.string());
        EXPECT_EQ(source.totalBytes(), bytes.size());
        std::string text;
        std::uint64_t lastRead = 0;
        for (std::string_view block = source.next(); !block.empty(); block = source.next()) {
            text.append(block);
            EXPECT_GE(source.bytesRead(), lastRead);
            EXPECT_LE(source.bytesRead(), bytes.size());
            lastRead = source.bytesRead();
        }
        EXPECT_EQ(source.bytesRead(), bytes.size());
        EXPECT_SAME_TEXT(expected, text);
    }
}

TEST_F(ModelFileSourceFiles, FoldersAndMissingFilesAreRefused) {
    const auto missing = folder_ / "missing.wrl";
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {missing, "Unable to open file \"" + missing.string() + "\": No such file or directory"},
        {folder_, "Unable to open file \"" + folder_.string() + "\": Is a directory"},
    };
    for (const auto& [path, message] : cases) {
        try {
            ModelFileSource source(path);
            ADD_FAILURE() << "opened " << path;
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), message);
            EXPECT_EQ(e.place().file, path.string());
        }
    }
}

TEST_F(ModelFileSourceFiles, StandardInput) {
    const std::string bytes = gzipOf("#VRML V2.0 utf8\n");
    const auto path = write("piped.wrl.gz", bytes);
    ASSERT_NE(std::freopen(path.string().c_str(), "rb", stdin), nullptr);
    const auto source = ModelFileSource::standardInput();
    EXPECT_EQ(source->name(), "standard input");
    EXPECT_EQ(source->totalBytes(), bytes.size()); // a regular file behind it
    EXPECT_EQ(readAll(*source), "#VRML V2.0 utf8\r\n");
    EXPECT_EQ(source->bytesRead(), bytes.size());
    // Let go of the file, which Windows would not delete while it is open.
#ifdef _WIN32
    std::freopen("NUL", "rb", stdin);
#else
    std::freopen("/dev/null", "rb", stdin);
#endif
}

} // namespace
} // namespace wrml
