// wrml_desktop_files: makes, at build time, the files of the Linux desktop
// integration that must follow the programs: each program's shell
// completions, from its own --help and the engine's model endings, and the
// desktop entry's MimeType=, from those endings and our MIME package.
//   wrml_desktop_files completions NAME PROGRAM BASH_OUT ZSH_OUT
//   wrml_desktop_files desktop-entry MIME_XML TEMPLATE OUT
#include "help_options.h"
#include "mime_types.h"
#include "shell_completion.h"

#include "engine/format_registry.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace wrml::desktop;

// Binary mode keeps line endings as they are. An empty file gives an empty string, not an error.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The flush comes before the check so that a write error still held in the buffer is seen; a file
// that could not be opened fails at the same check.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// popen hands the command to a shell, so the path goes in single quotes and a quote inside it
// closes, escapes and reopens them: it's becomes 'it'\''s'. Only standard output is collected.
std::string helpOf(const std::string& program) {
    std::string quoted = "'";
    for (const char c : program)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    const std::string command = quoted + "' --help";
    struct Closer {
        void operator()(FILE* f) const { pclose(f); }
    };
    // The deleter closes the pipe on every way out, also when appending throws; it is not called
    // for a null pointer.
    const std::unique_ptr<FILE, Closer> pipe(popen(command.c_str(), "r"));
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string text;
    char block[4096];
    while (const std::size_t n = std::fread(block, 1, sizeof block, pipe.get()))
        text.append(block, n);
    return text;
}

// The first character, the dot, is cut off because mimeTypesOf and the completion scripts put
// their own dot or pattern before an ending.
std::vector<std::string> modelEndings() {
    std::vector<std::string> endings;
    for (const std::string_view e : wrml::modelExtensions())
        endings.emplace_back(e.substr(1));
    return endings;
}

void writeCompletions(const std::string& name, const std::string& program,
                      const std::string& bashOut, const std::string& zshOut) {
    // The help is read and checked before either output is opened, so a program whose help cannot
    // be read leaves existing files untouched.
    const CompletedProgram completed{name, parseHelpOptions(helpOf(program)), modelEndings()};
    // A layout the reader no longer knows shows as a help without options.
    bool hasHelp = false;
    for (const HelpOption& o : completed.options)
        for (const std::string& n : o.names)
            hasHelp = hasHelp || n == "--help";
    if (!hasHelp) throw std::runtime_error("no --help option read from " + program + " --help");
    writeText(bashOut, bashCompletion(completed));
    writeText(zshOut, zshCompletion(completed));
}

// Each type is followed by a semicolon, the last one too, as lists in desktop entries are written:
// two types give "a/b;c/d;". An ending without a type throws in mimeTypesOf, before anything is
// written.
void writeDesktopEntry(const std::string& mimeXml, const std::string& templatePath,
                       const std::string& out) {
    std::string types;
    for (const std::string& t : mimeTypesOf(readText(mimeXml), modelEndings()))
        types += t + ";";
    std::string entry = readText(templatePath);
    const std::string placeholder = "@MIME_TYPES@";
    // Only the first placeholder is replaced; a second one would stay in the output.
    const std::size_t at = entry.find(placeholder);
    if (at == std::string::npos) throw std::runtime_error(templatePath + " has no " + placeholder);
    entry.replace(at, placeholder.size(), types);
    writeText(out, entry);
}

} // namespace

// Exit codes tell the build what happened: 0 for files written, 1 for a failure reported by
// exception, 2 for an unknown command or a wrong number of arguments.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        // The count includes the command word and is tested first, so an empty argument list is
        // never indexed.
        if (args.size() == 5 && args[0] == "completions") {
            writeCompletions(args[1], args[2], args[3], args[4]);
            return 0;
        }
        if (args.size() == 4 && args[0] == "desktop-entry") {
            writeDesktopEntry(args[1], args[2], args[3]);
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "wrml_desktop_files: " << e.what() << '\n';
        return 1;
    }
    std::cerr << "usage: wrml_desktop_files completions NAME PROGRAM BASH_OUT ZSH_OUT\n"
                 "       wrml_desktop_files desktop-entry MIME_XML TEMPLATE OUT\n";
    return 2;
}
