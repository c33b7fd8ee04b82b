// meshoptimizer takes its scratch memory for each call and gives it back at
// the end, last first. Many calls at once on all cores then queue for the C
// library's heap; keeping each thread's blocks for its next call spares that.
#pragma once

namespace wrml::fit {

/// Makes meshoptimizer take its scratch from blocks each thread keeps (once
/// per process; later calls do nothing).
void useThreadScratchForSimplifier();

} // namespace wrml::fit
