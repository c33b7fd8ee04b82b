// Runs a program with its standard error on a pseudo-terminal that the test
// opens itself (POSIX only), so what the program draws there is read byte
// for byte, with no other program in between.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace wrml::test_support {

/// A pseudo-terminal's two ends; `problem` says why there is none.
class PseudoTerminal {
  public:
    PseudoTerminal() {
        if (!start()) closeSlave();
    }
    ~PseudoTerminal() {
        closeSlave();
        if (master_ >= 0) ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool open() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    int master() const { return master_; }
    int slave() const { return slave_; }
    /// Once only the program holds the slave end, reading the master ends when it exits.
    void closeSlave() {
        if (slave_ >= 0) ::close(slave_);
        slave_ = -1;
    }

  private:
    bool start() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0) return failed("posix_openpt");
        if (::grantpt(master_) != 0) return failed("grantpt");
        if (::unlockpt(master_) != 0) return failed("unlockpt");
        const char* name = ::ptsname(master_);
        if (!name) return failed("ptsname");
        slave_ = ::open(name, O_RDWR | O_NOCTTY);
        if (slave_ < 0) return failed(std::string("open ") + name);
        // Raw: the bytes read are the bytes written, no LF turned into CR LF.
        termios mode{};
        if (::tcgetattr(slave_, &mode) == 0) {
            ::cfmakeraw(&mode);
            ::tcsetattr(slave_, TCSANOW, &mode);
        }
        return true;
    }
    bool failed(const std::string& step) {
        problem_ = step + ": " + std::strerror(errno);
        return false;
    }
    int master_ = -1;
    int slave_ = -1;
    std::string problem_;
};

struct TerminalRun {
    std::string problem; // why no pseudo-terminal could be had; nothing ran then
    int status = -1;     // the exit status; -1 when killed or not started
    std::string terminal, out;
    bool timedOut = false;
};

/// Runs `program` with `args` in `folder`: standard input from /dev/null,
/// standard error on a pseudo-terminal of its own, standard output into a pipe read only
/// after `holdOutput`, so that a quick conversion stays running that long.
/// Reads both until the program has closed them, and kills it after `limit`.
inline TerminalRun runOnTerminal(const std::filesystem::path& program, const std::vector<std::string>& args,
                                 const std::filesystem::path& folder, std::chrono::milliseconds holdOutput,
                                 std::chrono::seconds limit = std::chrono::seconds(120)) {
    TerminalRun run;
    PseudoTerminal terminal;
    if (!terminal.open()) {
        run.problem = terminal.problem();
        return run;
    }
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return run;
    // Everything the child needs is made before fork: after it, only calls safe there.
    const std::string path = program.string(), where = folder.string();
    std::vector<std::string> words{path};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        const int none = ::open("/dev/null", O_RDONLY);
        if (none < 0 || ::chdir(where.c_str()) != 0 || ::dup2(none, 0) < 0 || ::dup2(out[1], 1) < 0 ||
            ::dup2(terminal.slave(), 2) < 0)
            ::_exit(126);
        ::close(terminal.master());
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    terminal.closeSlave();
    if (child < 0) {
        ::close(out[0]);
        return run;
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now(), release = start + holdOutput, end = start + limit;
    bool terminalOpen = true, outOpen = true;
    char buffer[65536];
    while (terminalOpen || outOpen) {
        const Clock::time_point now = Clock::now();
        if (now >= end) {
            ::kill(child, SIGKILL);
            run.timedOut = true;
            break;
        }
        pollfd fds[2];
        nfds_t count = 0;
        if (terminalOpen) fds[count++] = {terminal.master(), POLLIN, 0};
        const bool readOut = outOpen && now >= release;
        if (readOut) fds[count++] = {out[0], POLLIN, 0};
        const Clock::time_point wake = outOpen && !readOut ? std::min(release, end) : end;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count() + 1;
        if (::poll(fds, count, static_cast<int>(wait)) < 0 && errno != EINTR) break;
        for (nfds_t i = 0; i < count; ++i) {
            if (!fds[i].revents) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            const bool isTerminal = fds[i].fd == terminal.master();
            // The master reads EIO once the last slave end is closed; a pipe reads 0.
            if (n <= 0)
                (isTerminal ? terminalOpen : outOpen) = false;
            else
                (isTerminal ? run.terminal : run.out).append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(out[0]);
    int raw = 0;
    while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
    }
    if (!run.timedOut && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
    return run;
}

} // namespace wrml::test_support
