#include "fit/simplifier_scratch.h"

#include <meshoptimizer.h>

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace wrml::fit {

// A thread's blocks, as a stack: meshoptimizer gives back what it took last
// first. A block kept is used again for any size up to its own.
class SimplifierScratch::Blocks {
  public:
    ~Blocks() {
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

    // False when `data` is not one of these blocks in use.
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

namespace {

// Trivial, so that no thread's exit has anything to run for it.
thread_local SimplifierScratch::Blocks* current = nullptr;

void* take(std::size_t size) {
    if (current) return current->take(size);
    void* data = std::malloc(size);
    if (!data) throw std::bad_alloc();
    return data;
}

void give(void* data) {
    if (!current || !current->give(data)) std::free(data);
}

} // namespace

SimplifierScratch::SimplifierScratch() : blocks_(std::make_unique<Blocks>()), outer_(current) {
    static std::once_flag once;
    std::call_once(once, [] { meshopt_setAllocator(take, give); });
    current = blocks_.get();
}

SimplifierScratch::~SimplifierScratch() { current = outer_; }

} // namespace wrml::fit
