// Work on every object at once, one object per task, on all cores, while the
// running thread keeps reporting to the run's task (the window handles its
// events there) and stops the work when it is cancelled.
#pragma once

#include "core/task.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace wrml::fit {

/// Calls `work(i)` for every i below `count`, on several threads; `weight(i)`
/// is what object i adds to the task's progress when done. Rethrows the
/// first exception a call raised; throws TaskCancelled when `task` was
/// cancelled, after the calls under way have ended.
void forEachObject(std::size_t count, const std::function<void(std::size_t)>& work,
                   const std::function<std::int64_t(std::size_t)>& weight, TaskProgress* task);

} // namespace wrml::fit
