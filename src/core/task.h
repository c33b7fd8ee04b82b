// One object per run for how the work is getting on, for stopping it and for
// what it warns of. The window binds it to its bar and event loop, the command
// to its progress line, the preview to its reader thread; the readers and
// passes only report to it and check it.
#pragma once

#include "core/errors.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace wrml {

/// Thrown by a task's checks once a cancel has been asked for; the run ends
/// as after an error, with nothing to report.
class TaskCancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "the run was cancelled"; }
};

/// A warning and the place it is about, as data; text() is what the user reads,
/// e.g. "line 40, column 3: IndexedLineSet has no faces; skipped".
struct Warning {
    ErrorPlace place;
    std::string message;

    std::string text() const { return Error::describe(message, place); }
    bool operator==(const Warning&) const = default;
};

/// The warnings as the user reads them.
inline std::vector<std::string> warningTexts(const std::vector<Warning>& warnings) {
    std::vector<std::string> texts;
    texts.reserve(warnings.size());
    for (const Warning& w : warnings) texts.push_back(w.text());
    return texts;
}

class TaskProgress {
  public:
    TaskProgress() = default;
    /// A part of `whole` that runs on a thread of its own: cancelled with it.
    explicit TaskProgress(const TaskProgress* whole) : whole_(whole) {}
    TaskProgress(const TaskProgress&) = delete;
    TaskProgress& operator=(const TaskProgress&) = delete;
    virtual ~TaskProgress() = default;

    // --- on the thread that runs the task ------------------------------------

    /// A stage begins with `total` units of work ahead: the source's bytes
    /// when it is read as a stream (0 when its size is not known), or the
    /// lines of an intermediate text kept whole.
    void begin(std::int64_t total) {
        total_.store(total, std::memory_order_relaxed);
        done_.store(0, std::memory_order_relaxed);
        onBegin(total);
    }
    /// How far the stage has got; called between pieces of it. Tells the
    /// binding (the window handles its pending events here), then throws
    /// TaskCancelled when a cancel has been asked for.
    void step(std::int64_t done) {
        done_.store(done, std::memory_order_relaxed);
        onStep(done);
        throwIfCancelled();
    }
    /// "Add to group" for the objects started after this step. The window
    /// reads its tick box, which the user may change during a run.
    virtual bool addToGroup(bool given) { return given; }

    // --- from any thread -----------------------------------------------------

    /// Work on another thread reports here without calling the binding; the
    /// running thread passes it on with step(). Throws TaskCancelled when a
    /// cancel has been asked for, so that long loops stop where they report.
    void advance(std::int64_t done) {
        done_.store(done, std::memory_order_relaxed);
        throwIfCancelled();
    }
    std::int64_t done() const { return done_.load(std::memory_order_relaxed); }
    std::int64_t total() const { return total_.load(std::memory_order_relaxed); }

    /// Asks the work to stop at its next check.
    void requestCancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelRequested() const {
        return cancelled_.load(std::memory_order_relaxed) || (whole_ && whole_->cancelRequested());
    }
    void throwIfCancelled() const {
        if (cancelRequested()) throw TaskCancelled();
    }

    /// Keeps a warning; past kMaxWarnings they are only counted, and
    /// takeWarnings() ends the list with how many were left out.
    void warn(Warning warning) {
        const std::lock_guard lock(warningsMutex_);
        if (warnings_.size() >= kMaxWarnings) {
            ++leftOut_;
            return;
        }
        warnings_.push_back(std::move(warning));
    }
    std::vector<Warning> takeWarnings() {
        const std::lock_guard lock(warningsMutex_);
        if (leftOut_ > 0)
            warnings_.push_back({{}, "and " + std::to_string(leftOut_) + (leftOut_ == 1 ? " more warning" : " more warnings")});
        leftOut_ = 0;
        return std::move(warnings_);
    }

    /// Warnings kept in full; the rest are counted.
    static constexpr std::size_t kMaxWarnings = 1000;

  protected:
    virtual void onBegin(std::int64_t total) { (void)total; }
    virtual void onStep(std::int64_t done) { (void)done; }

  private:
    const TaskProgress* whole_ = nullptr;
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> total_{0};
    std::atomic<bool> cancelled_{false};
    std::mutex warningsMutex_;
    std::vector<Warning> warnings_;
    std::size_t leftOut_ = 0;
};

} // namespace wrml
