// meshoptimizer takes its scratch memory for each call and gives it back at
// the end, last first. Many calls at once on all cores then queue for the C
// library's heap; blocks a thread keeps for its next call spare that.
#pragma once

#include <memory>

namespace wrml::fit {

/// While it lives, meshoptimizer's calls on the running thread take their
/// scratch from its blocks (the first one made hands meshoptimizer the
/// allocator; a thread without one takes from the heap as before). A scope,
/// not a thread_local object: MinGW's threads run such objects' destructors
/// on bad pointers.
class SimplifierScratch {
  public:
    SimplifierScratch();
    ~SimplifierScratch();
    SimplifierScratch(const SimplifierScratch&) = delete;
    SimplifierScratch& operator=(const SimplifierScratch&) = delete;

    class Blocks;

  private:
    std::unique_ptr<Blocks> blocks_;
    Blocks* outer_;
};

} // namespace wrml::fit
