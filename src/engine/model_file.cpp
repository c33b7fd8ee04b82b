/*
 * Decides whether a model file is converted from its bytes or as text, and words how such a model
 * is named to the user. The choice rests on the start of the content and on the file name, which
 * go to bytesFormatFor().
 */
#include "engine/model_file.h"

#include "engine/convert.h"
#include "engine/format_registry.h"
#include "io/model_file_source.h"
#include "io/utf8_path.h"

#include <memory>

namespace wrml {

const Format* bytesFormatOfFile(const std::filesystem::path& path) {
    const std::unique_ptr<ByteSource> bytes = ModelFileSource::bytesOf(path);
    std::string first;
    // A block may be shorter than the sniff needs, so blocks are gathered until there is enough or
    // an empty one marks the end.
    while (first.size() < kSniffBytes) {
        const std::string_view block = bytes->next();
        if (block.empty()) break;
        first.append(block.substr(0, kSniffBytes - first.size()));
    }
    return bytesFormatFor(first, utf8Text(path.filename()));
}

ConversionCounts convertModelFile(const std::filesystem::path& path, const ConversionOptions& options,
                                  ScriptSink& sink, TaskProgress& progress) {
    if (const Format* bytesFormat = options.reader == Reader::LineLayout ? nullptr : bytesFormatOfFile(path)) {
        // The sniff used up blocks of its own source, so the conversion opens a new one to start
        // at the first byte.
        const std::unique_ptr<ByteSource> bytes = ModelFileSource::bytesOf(path);
        return convertBytes(*bytes, *bytesFormat, options, sink, progress);
    }
    ModelFileSource source(path);
    return convert(source, options, sink, progress);
}

std::string formatCaption(const Format& format) {
    std::string_view title = format.title;
    if (title.ends_with(" models")) title.remove_suffix(7);
    return std::string(title);
}

namespace {

// "51 200 084": thin groups of three, as the row counter's readers know them.
std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A space goes where the digits left are a multiple of three: in "1234567" before the
        // second digit (six left) and the fifth (three left), giving "1 234 567". The test of i
        // keeps "684" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

} // namespace

std::string binaryModelLine(const std::string& fileName, const Format& format, std::uint64_t bytes) {
    // Short enough for the pane's width: what Convert does is the window's to say.
    return fileName + ": binary " + formatCaption(format) + " model, " + grouped(bytes) + (bytes == 1 ? " byte" : " bytes");
}

} // namespace wrml
