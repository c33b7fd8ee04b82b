// Runs a program as a user's shell would, on Linux and on Windows (Wine):
// its arguments as given, in a folder, with standard input from a file or
// none, and collects its exit status and both outputs byte for byte.
#pragma once

#include "file_bytes.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/wait.h>

#include <cstdlib>
#endif

namespace wrml::test_support {

struct CommandResult {
    int status = -1;
    std::string out, err;
};

#ifdef _WIN32

inline std::wstring wide(const std::string& utf8) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// The quoting the C runtime's argument splitting undoes.
inline std::wstring quotedArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(2 * slashes, L'\\');
    return out + L"\"";
}

inline HANDLE inheritable(const std::filesystem::path& path, bool write) {
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    return ::CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &security, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

#else

inline std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

#endif

/// With `lineFeeds`, standard error's CR LF (Windows's text mode) reads as LF, as on Linux.
inline CommandResult runCommand(const std::filesystem::path& program, const std::vector<std::string>& args,
                                const std::filesystem::path& folder,
                                const std::optional<std::filesystem::path>& input = std::nullopt,
                                bool lineFeeds = false) {
    const std::filesystem::path out = folder / "stdout.bin", err = folder / "stderr.txt";
    CommandResult r;
#ifdef _WIN32
    std::wstring line = quotedArgument(program.wstring());
    for (const std::string& a : args) line += L" " + quotedArgument(wide(a));
    // A start that fails never runs the program. Once, under Wine on a loaded
    // machine, one did (status -1 after 20 ms, where a start takes 70 ms or
    // more), and the case failed as if the program had. Such a start is tried
    // again, said on the test's standard error, and its error is kept for the
    // result when the last try fails too.
    DWORD started = 0;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        STARTUPINFOW start{};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = inheritable(input ? *input : std::filesystem::path(L"NUL"), false);
        start.hStdOutput = inheritable(out, true);
        start.hStdError = inheritable(err, true);
        PROCESS_INFORMATION process{};
        started = 0;
        if (::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                             &start, &process)) {
            ::WaitForSingleObject(process.hProcess, INFINITE);
            DWORD code = 0;
            ::GetExitCodeProcess(process.hProcess, &code);
            r.status = static_cast<int>(code);
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
        } else {
            started = ::GetLastError();
        }
        for (const HANDLE h : {start.hStdInput, start.hStdOutput, start.hStdError}) ::CloseHandle(h);
        if (started == 0) break;
        std::fprintf(stderr, "%ls did not start (CreateProcessW error %lu), try %d of 3\n", program.c_str(),
                     static_cast<unsigned long>(started), attempt);
    }
#else
    std::string cmd = "cd " + shellQuoted(folder.string()) + " && " + shellQuoted(program.string());
    for (const std::string& a : args) cmd += " " + shellQuoted(a);
    cmd += " <" + shellQuoted(input ? input->string() : std::string("/dev/null")) + " >stdout.bin 2>stderr.txt";
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    r.out = fileBytes(out);
    r.err = fileBytes(err);
#ifdef _WIN32
    if (started != 0) r.err += "CreateProcessW failed with error " + std::to_string(started) + "\n";
#endif
    if (lineFeeds)
        for (std::size_t at; (at = r.err.find("\r\n")) != std::string::npos;) r.err.erase(at, 1);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

} // namespace wrml::test_support
