// wrml2lumivex: the Convert action for batch work and pipelines, on the same
// engine as the window, with the window's default options.
#include "cli/batch.h"
#include "cli/console.h"
#include "cli/file_conversion.h"
#include "cli/output_sinks.h"
#include "cli/progress_line.h"
#include "core/version.h"
#include "engine/format_registry.h"
#include "io/utf8_path.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <optional>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kProgram = "wrml2lumivex";
std::string usage(const std::string& readers) {
    return "Usage: wrml2lumivex [--no-group] [--smooth-faces yes|no] [--reader " + readers + "] [--quiet]\n"
           "                    [--max-rows N] [-o OUT] [FILE|-]\n"
           "       wrml2lumivex [options] --output-dir DIR FILE...";
}

struct Options {
    bool noGroup = false;
    std::string smoothFaces = "yes";
    std::string output;
    std::string outputDir;
    std::vector<std::string> inputs;
    std::string reader; // none named: wrml::Reader::Default
    bool quiet = false;
    std::optional<std::int64_t> maxRows;
};

// A count of rows above 0, in decimal digits alone.
std::string rowCountError(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec == std::errc::invalid_argument || stop != end || text[0] == '+')
        return "\"" + text + "\" is not a number of rows";
    if (ec == std::errc::result_out_of_range) return "\"" + text + "\" is more rows than a script can have";
    if (value < 1) return "\"" + text + "\": a script has at least 1 row";
    return {};
}

[[noreturn]] void usageError(const std::string& message) { throw CLI::ValidationError(message); }

void checkInputs(const Options& options) {
    if (options.outputDir.empty()) {
        if (options.inputs.size() > 1) usageError("one FILE at a time; use --output-dir DIR for several");
        return;
    }
    if (!options.output.empty()) usageError("--output and --output-dir cannot be used together");
    if (options.inputs.empty()) usageError("--output-dir needs at least one FILE");
    for (const std::string& input : options.inputs)
        if (input == "-") usageError("--output-dir converts files; standard input has no name to give its script");
}

int run(const Options& options) {
    wrml::ConversionOptions conversion;
    conversion.addToGroup = !options.noGroup;
    conversion.smoothFaces = options.smoothFaces == "yes";
    conversion.reader = wrml::readerNamed(options.reader).value_or(wrml::Reader::Default);
    conversion.maxRows = options.maxRows;
    const bool showProgress = !options.quiet && wrml::standardErrorIsTerminal();

    if (!options.outputDir.empty())
        return wrml::runBatch(
            {options.inputs, wrml::pathFromUtf8(options.outputDir), conversion, options.quiet, showProgress});

    const std::string input = options.inputs.empty() ? std::string("-") : options.inputs.front();
    wrml::ProgressLine progress(showProgress);
    wrml::Messages messages(options.quiet, &progress);
    bool converted = false;
    if (options.output.empty()) {
        wrml::StandardOutputSink sink;
        converted = wrml::convertFile(input, conversion, sink, progress, messages);
    } else {
        wrml::FileSink sink(wrml::pathFromUtf8(options.output));
        converted = wrml::convertFile(input, conversion, sink, progress, messages);
    }
    progress.erase();
    return converted ? 0 : 1;
}

// "a, b or c"
std::string listed(const std::vector<std::string>& items, std::string_view last) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? std::string(" ") + std::string(last) + " " : std::string(", ");
        out += items[i];
    }
    return out;
}

struct ReaderOption {
    std::string help;     // "lines: ...; scene: ..."
    std::string typeName; // "lines|scene"
    std::vector<std::string> names;
};

ReaderOption readerOption() {
    ReaderOption option;
    for (const wrml::ReaderChoice& c : wrml::readerChoices()) {
        if (!option.names.empty()) {
            option.help += "; ";
            option.typeName += "|";
        }
        option.help += std::string(c.name) + ": " + std::string(c.help);
        option.typeName += c.name;
        option.names.emplace_back(c.name);
        // Scripts written for an older name keep working; the help names it.
        if (!c.alias.empty()) {
            option.names.emplace_back(c.alias);
            option.typeName += "|" + std::string(c.alias);
        }
    }
    return option;
}

std::string batchNames() {
    std::vector<std::string> endings;
    for (const std::string_view e : wrml::modelExtensions()) endings.emplace_back(e);
    endings.emplace_back(".gz");
    return listed(endings, "or");
}

} // namespace

int main(int argc, char** argv) {
    wrml::useBinaryStandardStreams();
    const ReaderOption reader = readerOption();
    CLI::App app{"Converts a 3D model (VRML97 .wrl, VRML 1.0, X3D, OBJ, STL, PLY or OFF) into Lumivex scene script.\n"
                 "Reads FILE, or standard input when FILE is - or missing; gzip-compressed\n"
                 "files are decompressed. Writes the script to OUT, which is replaced only\n"
                 "when the conversion succeeds, or to standard output, where the script\n"
                 "flows as it is made: after an error the exit status is 1 and standard\n"
                 "output holds the lines written before it.\n"
                 "With --output-dir, converts every FILE to DIR/NAME.txt in parallel (NAME:\n"
                 "the file's name without " + batchNames() + "); a file that fails\n"
                 "is reported and the others still convert; the exit status is then 1.\n"
                 "A progress line goes to standard error when it is a terminal and the input\n"
                 "is over 8 MB.",
                 kProgram};
    // "/x" is a file (a path from the current drive's root), never an option.
    app.allow_windows_style_options(false);
    Options options;
    app.add_flag("--no-group", options.noGroup, "Do not add the objects to the group");
    app.add_option("--smooth-faces", options.smoothFaces, "Smooth faces (default: yes)")
        ->check(CLI::IsMember({"yes", "no"}))
        ->type_name("yes|no");
    app.add_option("-o,--output", options.output,
                   "Write the script to OUT (replaced only when the conversion succeeds)")
        ->type_name("OUT");
    app.add_option("--output-dir", options.outputDir,
                   "Convert each FILE to DIR/NAME.txt, in parallel; DIR is made when missing")
        ->type_name("DIR");
    app.add_option("FILE", options.inputs, "The model to convert; - for standard input")->type_name("FILE|-");
    app.add_option("--reader", options.reader, reader.help)
        ->check(CLI::IsMember(reader.names))
        ->type_name(reader.typeName);
    app.add_option("--max-rows", options.maxRows,
                   "Fit the script to at most N rows, as the window's row counter counts them, by\n"
                   "simplifying the model: objects keep their colours and order; a script within\n"
                   "N rows is written as it is. Says on standard error what was done")
        ->check(CLI::Validator(rowCountError, "N", "rows"))
        ->type_name("N");
    app.add_flag("--quiet", options.quiet,
                 "Print neither the scene reader's warnings, nor what fitting did, nor a progress line");
    app.set_version_flag("--version", std::string(kProgram) + " " + wrml::kVersion);
    try {
        // Parsed from the last argument back, as CLI11 takes them.
        std::vector<std::string> arguments = wrml::utf8Arguments(argc, argv);
        std::reverse(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
        if (!arguments.empty()) arguments.erase(arguments.begin());
        app.parse(arguments);
        checkInputs(options);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << '\n';
        return 0;
    } catch (const CLI::ParseError& e) {
        wrml::writeStandardError(std::string(kProgram) + ": " + e.what() + '\n' + usage(reader.typeName) +
                                 "\nTry 'wrml2lumivex --help' for more information.\n");
        return 2;
    }
    return run(options);
}
