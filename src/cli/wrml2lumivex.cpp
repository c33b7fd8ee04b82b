// wrml2lumivex: the Convert action for batch work and pipelines, on the same
// engine as the window, with the window's default options.
#include "batch.h"
#include "console.h"
#include "file_conversion.h"
#include "output_sinks.h"
#include "progress_line.h"
#include "utf8_path.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kProgram = "wrml2lumivex";
constexpr const char* kUsage =
    "Usage: wrml2lumivex [--no-group] [--smooth-faces yes|no] [--reader lines|scene] [--quiet]\n"
    "                    [-o OUT] [FILE|-]\n"
    "       wrml2lumivex [options] --output-dir DIR FILE...";

struct Options {
    bool noGroup = false;
    std::string smoothFaces = "yes";
    std::string output;
    std::string outputDir;
    std::vector<std::string> inputs;
    std::string reader = "lines";
    bool quiet = false;
};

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
    conversion.reader = options.reader == "scene" ? wrml::Reader::Scene : wrml::Reader::LineLayout;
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

} // namespace

int main(int argc, char** argv) {
    wrml::useBinaryStandardStreams();
    CLI::App app{"Converts a VRML97 (.wrl) model into Lumivex scene script.\n"
                 "Reads FILE, or standard input when FILE is - or missing; gzip-compressed\n"
                 "files are decompressed. Writes the script to OUT, which is replaced only\n"
                 "when the conversion succeeds, or to standard output, where the script\n"
                 "flows as it is made: after an error the exit status is 1 and standard\n"
                 "output holds the lines written before it.\n"
                 "With --output-dir, converts every FILE to DIR/NAME.txt in parallel (NAME:\n"
                 "the file's name without .wrl, .wrz or .gz); a file that fails is reported\n"
                 "and the others still convert; the exit status is then 1.\n"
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
    app.add_option("--reader", options.reader,
                   "lines: the exporter line layout (default); scene: any VRML97 file")
        ->check(CLI::IsMember({"lines", "scene"}))
        ->type_name("lines|scene");
    app.add_flag("--quiet", options.quiet, "Print neither the scene reader's warnings nor a progress line");
    app.set_version_flag("--version", std::string(kProgram) + " " + WRML_VERSION);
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
        wrml::writeStandardError(std::string(kProgram) + ": " + e.what() + '\n' + kUsage +
                                 "\nTry 'wrml2lumivex --help' for more information.\n");
        return 2;
    }
    return run(options);
}
