// Running deeply recursive work on a thread of its own with a large stack.
// A scene may legally nest 1000 levels; the reader recurses once or more per
// level, which overflows a 1 MiB main-thread stack (the Windows default).
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>

namespace wrml::scene {

/// `work` running on a new thread with `stackBytes` of stack.
class LargeStackThread {
  public:
    /// Starts the work. Throws wrml::Error when the thread cannot be made:
    /// running it on the caller's smaller stack could overflow it.
    LargeStackThread(std::function<void()> work, std::size_t stackBytes);
    /// Waits for the work if join() was not called.
    ~LargeStackThread();
    LargeStackThread(const LargeStackThread&) = delete;
    LargeStackThread& operator=(const LargeStackThread&) = delete;

    /// Waits for the work to finish; rethrows an exception it threw.
    void join();

    struct Job;

  private:
    std::unique_ptr<Job> job_;
};

} // namespace wrml::scene
