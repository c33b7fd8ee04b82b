// Blocks of bytes handed from one thread to another, a few at a time, with
// their buffers going back to be reused, so two stages of a conversion run
// side by side in a few MiB.
#pragma once

#include "core/task.h"
#include "io/byte_buffer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace wrml {

class BlockChannel {
  public:
    struct Block {
        ByteBuffer bytes;
        std::int64_t lines = 0;    // how many lines (or other items) `bytes` holds
        std::int64_t progress = 0; // how far the producer had got
    };

    explicit BlockChannel(std::size_t depth = 4) : depth_(depth) {}

    // The producer's side.

    /// An empty buffer to fill, reusing one the consumer is done with.
    ByteBuffer emptyBuffer() {
        std::lock_guard lock(mutex_);
        if (spare_.empty()) return ByteBuffer{};
        ByteBuffer b = std::move(spare_.back());
        spare_.pop_back();
        b.clear();
        return b;
    }
    /// Waits while `depth` blocks are waiting; throws TaskCancelled when the consumer gave up.
    void push(Block block) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return cancelled_ || queue_.size() < depth_; });
        if (cancelled_) throw TaskCancelled();
        queue_.push_back(std::move(block));
        changed_.notify_all();
    }
    /// No more blocks; `error`, if any, reaches the consumer after the blocks before it.
    void close(std::exception_ptr error = nullptr) {
        std::lock_guard lock(mutex_);
        closed_ = true;
        error_ = error;
        changed_.notify_all();
    }

    // The consumer's side.

    /// The next block, waiting for it; nullopt at the end. Rethrows the
    /// producer's error once the blocks before it are taken.
    std::optional<Block> pop() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !queue_.empty() || closed_; });
        if (queue_.empty()) {
            if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
            return std::nullopt;
        }
        Block block = std::move(queue_.front());
        queue_.pop_front();
        changed_.notify_all();
        return block;
    }
    /// As pop(), but gives up after `wait` with nothing: `timedOut` then holds true.
    std::optional<Block> popWithin(std::chrono::milliseconds wait, bool& timedOut) {
        {
            std::unique_lock lock(mutex_);
            timedOut = !changed_.wait_for(lock, wait, [&] { return !queue_.empty() || closed_; });
            if (timedOut) return std::nullopt;
        }
        return pop();
    }
    /// Gives a buffer back to be filled again.
    void recycle(ByteBuffer buffer) {
        std::lock_guard lock(mutex_);
        if (spare_.size() < depth_ + 1) spare_.push_back(std::move(buffer));
    }
    /// Gives up: the producer's next push throws TaskCancelled.
    void cancel() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        queue_.clear();
        changed_.notify_all();
    }

  private:
    const std::size_t depth_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> queue_;
    std::vector<ByteBuffer> spare_;
    bool closed_ = false;
    bool cancelled_ = false;
    std::exception_ptr error_;
};

} // namespace wrml
