// The options a program's --help lists, read back from its text, so that
// what is made from them (shell completions) follows the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wrml::desktop {

/// What an option's value is, as far as completing it goes.
enum class ValueKind { None, Choice, File, Directory, Number };

struct HelpOption {
    std::vector<std::string> names; // "-o", "--output"
    ValueKind value = ValueKind::None;
    std::string valueName;            // "OUT", "DIR", "N"; empty without a value
    std::vector<std::string> choices; // for ValueKind::Choice
    std::string summary;              // its help, on one line
};

/// The options of a help text in CLI11's layout ("  -o,--output OUT   text",
/// "  --reader a|b:{a,b}") or Qt's ("  -v, --version  text",
/// "  --style <style>  text"). A value named like DIR completes folders, N a
/// number (nothing), any other name files; "{a,b}" or "a|b" are choices.
std::vector<HelpOption> parseHelpOptions(std::string_view help);

} // namespace wrml::desktop
