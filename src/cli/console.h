// Standard error and the command line as the command uses them, the same on
// every system: text is UTF-8 throughout, and a Windows console, which does
// not read UTF-8 bytes, is written in UTF-16 instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wrml {

/// Whether standard error is a terminal (a console on Windows): a file, a
/// pipe or the null device gets no progress line.
bool standardErrorIsTerminal();

/// Standard input and output in binary mode on Windows, where text mode
/// would turn the script's CR LF into CR CR LF and stop at a Ctrl+Z.
void useBinaryStandardStreams();

/// Writes `text` (UTF-8) to standard error at once.
void writeStandardError(std::string_view text);

/// The program's arguments in UTF-8; on Windows read from the wide command
/// line, since `argv` there is in the ANSI code page.
std::vector<std::string> utf8Arguments(int argc, char** argv);

} // namespace wrml
