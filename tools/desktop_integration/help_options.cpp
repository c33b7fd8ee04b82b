/*
 * Turns a help text into options in one pass over its lines. A line that fits the option pattern
 * starts a new option, whose names, value and summary come from the pattern's groups.
 * Deeper-indented lines after it add to that summary until some other line breaks the run.
 */
#include "help_options.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace wrml::desktop {
namespace {

// Empty pieces are dropped, so "a,,b" gives "a" and "b". At the last piece the end is clamped to
// the text's size, and the start then steps past it and ends the loop.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Unlike split, this keeps empty lines, because a blank line ends an option's summary in
// parseHelpOptions.
std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> all;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        all.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return all;
}

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Braces win over bars: "yes|no:{yes,no}" has its colon at 6 and its brace at 7, so the name is
// "yes|no" and the choices are the 6 characters from 8, "yes,no".
void readValue(const std::string& text, HelpOption& option) {
    // CLI11 writes a validator after the type: "yes|no:{yes,no}", "N:N".
    const std::size_t colon = text.find(':');
    std::string name = text.substr(0, colon);
    const std::size_t open = text.find('{');
    if (open != std::string::npos && text.back() == '}')
        option.choices =
            split(std::string_view(text).substr(open + 1, text.size() - open - 2), ',');
    else if (name.find('|') != std::string::npos)
        option.choices = split(name, '|');
    if (name.size() > 2 && name.front() == '<' && name.back() == '>')
        name = name.substr(1, name.size() - 2);
    option.valueName = name;
    // Choices are tested first, so they win whatever the name says. "OUTDIR" counts as a directory
    // because DIR may stand anywhere, while the number names must match whole.
    const std::string kind = upper(name);
    if (!option.choices.empty())
        option.value = ValueKind::Choice;
    else if (kind.find("DIR") != std::string::npos)
        option.value = ValueKind::Directory;
    else if (kind == "N" || kind == "NUMBER" || kind == "INT")
        option.value = ValueKind::Number;
    else
        option.value = ValueKind::File;
}

void appendSummary(HelpOption& option, std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return;
    if (!option.summary.empty()) option.summary += ' ';
    option.summary += text.substr(first);
}

} // namespace

std::vector<HelpOption> parseHelpOptions(std::string_view help) {
    // Names, each "-x" or "--name", joined by "," or ", "; then the value, if
    // any; then two spaces or more and the summary.
    static const std::regex optionLine(
        R"(^  (-{1,2}[A-Za-z0-9?][A-Za-z0-9_-]*(?:, ?-{1,2}[A-Za-z0-9?][A-Za-z0-9_-]*)*)(?: (\S+))?(?:  +(.*))?$)");
    std::vector<HelpOption> options;
    bool continues = false; // the lines under an option, indented further, go on with its summary
    for (const std::string& line : lines(help)) {
        std::smatch m;
        if (std::regex_match(line, m, optionLine)) {
            HelpOption option;
            for (std::string name : split(m[1].str(), ',')) {
                // Splitting "-v, --version" at the comma leaves a space before the second name.
                name.erase(0, name.find_first_not_of(' '));
                option.names.push_back(name);
            }
            if (m[2].matched) readValue(m[2].str(), option);
            appendSummary(option, m[3].str());
            options.push_back(std::move(option));
            continues = true;
        } else if (continues && line.rfind("    ", 0) == 0) {
            // There is an option to extend here, since the flag is set only after one was pushed.
            appendSummary(options.back(), line);
        } else {
            continues = false;
        }
    }
    return options;
}

} // namespace wrml::desktop
