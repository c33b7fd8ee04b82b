#include "fit/simplifier_scratch.h"

#include <meshoptimizer.h>

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace wrml::fit {
namespace {

// A thread's blocks, as a stack: meshoptimizer gives back what it took last
// first. A block kept is used again for any size up to its own.
class Scratch {
  public:
    ~Scratch() {
        for (const Block& b : blocks_) std::free(b.data);
    }

    void* take(std::size_t size) {
        if (used_ == blocks_.size()) blocks_.push_back(Block{});
        Block& b = blocks_[used_];
        if (b.size < size) {
            std::free(b.data);
            b.data = nullptr;
            b.size = 0;
            // Some room to grow, as the next call's mesh may be a little larger.
            const std::size_t want = size + size / 4;
            b.data = std::malloc(want);
            if (!b.data) throw std::bad_alloc();
            b.size = want;
        }
        b.inUse = true;
        ++used_;
        return b.data;
    }

    // False when `data` is not one of this thread's blocks in use.
    bool give(void* data) {
        for (std::size_t i = used_; i > 0; --i) {
            Block& b = blocks_[i - 1];
            if (b.data != data || !b.inUse) continue;
            b.inUse = false;
            while (used_ > 0 && !blocks_[used_ - 1].inUse) --used_;
            return true;
        }
        return false;
    }

  private:
    struct Block {
        void* data = nullptr;
        std::size_t size = 0;
        bool inUse = false;
    };
    std::vector<Block> blocks_;
    std::size_t used_ = 0;
};

thread_local Scratch scratch;

void* take(std::size_t size) { return scratch.take(size); }

void give(void* data) {
    if (!scratch.give(data)) std::free(data);
}

} // namespace

void useThreadScratchForSimplifier() {
    static std::once_flag once;
    std::call_once(once, [] { meshopt_setAllocator(take, give); });
}

} // namespace wrml::fit
