#include "shell_completion.h"

#include <stdexcept>

namespace wrml::desktop {
namespace {

// Names, choices and endings go into the scripts unquoted.
void plainWord(const std::string& word) {
    if (word.empty() || word.find_first_not_of(
                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.+-") !=
                            std::string::npos)
        throw std::invalid_argument("\"" + word + "\" cannot be completed as a plain shell word");
}

void checkWords(const CompletedProgram& program) {
    plainWord(program.name);
    for (const HelpOption& o : program.options) {
        for (const std::string& name : o.names)
            plainWord(name);
        for (const std::string& choice : o.choices)
            plainWord(choice);
    }
    for (const std::string& ending : program.modelEndings)
        plainWord(ending);
}

std::string joined(const std::vector<std::string>& words, const std::string& separator) {
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : separator) + w;
    return out;
}

std::string allNames(const std::vector<HelpOption>& options) {
    std::vector<std::string> names;
    for (const HelpOption& o : options)
        names.insert(names.end(), o.names.begin(), o.names.end());
    return joined(names, " ");
}

std::string header(const char* shell, const CompletedProgram& program) {
    return std::string("# ") + shell + " completion for " + program.name +
           ": its options as its --help lists them, and model files\n"
           "# by the endings its readers take. Made at build time from the program; do not edit.\n";
}

// Long summaries are cut after their first sentence, and at a word near 80 characters.
std::string shortSummary(std::string text) {
    if (const std::size_t stop = text.find(". "); stop != std::string::npos) text.resize(stop);
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text.size() > 80) {
        const std::size_t space = text.rfind(' ', 77);
        text = text.substr(0, space == std::string::npos ? 77 : space) + "...";
    }
    return text;
}

// Inside '...' and _arguments' [...] description.
std::string zshDescription(const std::string& text) {
    std::string out;
    for (const char c : shortSummary(text)) {
        if (c == '\'')
            out += "'\\''";
        else if (c == '[' || c == ']' || c == ':' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out;
}

std::string zshAction(const HelpOption& option) {
    // What is being completed, as zsh shows it above the values: "reader", "OUT".
    std::string message = option.valueName;
    if (option.value == ValueKind::Choice || message.empty()) {
        message = option.names.back();
        message.erase(0, message.find_first_not_of('-'));
    }
    switch (option.value) {
    case ValueKind::Choice:
        return ":" + message + ":(" + joined(option.choices, " ") + ")";
    case ValueKind::Directory:
        return ":" + message + ":_files -/";
    case ValueKind::File:
        return ":" + message + ":_files";
    case ValueKind::Number:
        return ":" + message + ": ";
    case ValueKind::None:
        break;
    }
    return {};
}

} // namespace

std::string bashCompletion(const CompletedProgram& program) {
    checkWords(program);
    const std::string function = "_" + program.name;
    std::string out = header("Bash", program);
    out += function + "() {\n"
                      "    local cur prev words cword split\n"
                      "    _init_completion -s || return\n";
    std::string values;
    for (const HelpOption& o : program.options) {
        if (o.value == ValueKind::None) continue;
        values += "        " + joined(o.names, " | ") + ")\n";
        switch (o.value) {
        case ValueKind::Choice:
            values += "            COMPREPLY=($(compgen -W '" + joined(o.choices, " ") +
                      "' -- \"$cur\"))\n";
            break;
        case ValueKind::Directory:
            values += "            _filedir -d\n";
            break;
        case ValueKind::File:
            values += "            _filedir\n";
            break;
        case ValueKind::Number:
        case ValueKind::None:
            break;
        }
        values += "            return\n"
                  "            ;;\n";
    }
    if (!values.empty()) out += "    case $prev in\n" + values + "    esac\n";
    out += "    $split && return\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W '" +
           allNames(program.options) +
           "' -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    _filedir '@(" +
           joined(program.modelEndings, "|") +
           ")?(.gz)'\n"
           "} &&\n"
           "    complete -F " +
           function + " " + program.name + "\n";
    return out;
}

std::string zshCompletion(const CompletedProgram& program) {
    checkWords(program);
    std::string out = "#compdef " + program.name + "\n" + header("Zsh", program);
    out += "_arguments -s -S";
    for (const HelpOption& o : program.options) {
        const std::string description = "[" + zshDescription(o.summary) + "]" + zshAction(o);
        std::vector<std::string> forms;
        for (const std::string& name : o.names) {
            std::string form = name;
            if (o.value != ValueKind::None) form += name.rfind("--", 0) == 0 ? "=" : "+";
            forms.push_back(form);
        }
        out += " \\\n    ";
        if (forms.size() == 1)
            out += "'" + forms.front() + description + "'";
        else
            out +=
                "'(" + joined(o.names, " ") + ")'{" + joined(forms, ",") + "}'" + description + "'";
    }
    out += " \\\n    '*:model file:_files -g \"*.(#i)(" + joined(program.modelEndings, "|") +
           ")(|.gz)(-.)\"'\n";
    return out;
}

} // namespace wrml::desktop
