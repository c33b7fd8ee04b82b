// Bash and zsh completions of a program: its options as its --help lists
// them, and model files by the endings the engine's readers take.
#pragma once

#include "help_options.h"

#include <string>
#include <vector>

namespace wrml::desktop {

struct CompletedProgram {
    std::string name; // the command, "wrml2lumivex"
    std::vector<HelpOption> options;
    std::vector<std::string> modelEndings; // "wrl", "x3dv": each also with ".gz"
};

/// A file for /usr/share/bash-completion/completions/NAME (bash-completion 2).
/// Throws std::invalid_argument for a name or choice a shell word cannot hold.
std::string bashCompletion(const CompletedProgram& program);
/// A file for zsh's fpath, named _NAME.
std::string zshCompletion(const CompletedProgram& program);

} // namespace wrml::desktop
