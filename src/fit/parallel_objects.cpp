/*
 * Worker threads claim object indices from a shared atomic counter, so uneven objects spread
 * themselves over the cores, while the calling thread waits and reports progress. A failure or a
 * cancellation raises a stop flag that workers check before claiming again. The calling thread
 * throws the outcome after joining the pool.
 */
#include "fit/parallel_objects.h"

#include "fit/simplifier_scratch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace wrml::fit {

void forEachObject(std::size_t count, const std::function<void(std::size_t)>& work,
                   const std::function<std::int64_t(std::size_t)>& weight, TaskProgress* task) {
    if (count == 0) return;
    std::atomic<std::size_t> next{0};
    std::atomic<std::int64_t> done{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t running = 0;
    std::exception_ptr failure;
    const auto loop = [&] {
        // Each worker keeps meshoptimizer's scratch from one object to the next.
        const SimplifierScratch scratch;
        for (;;) {
            if (stop.load(std::memory_order_relaxed)) break;
            // With 3 objects and 2 workers, the claims run 0, 1, 2, and then 3 and 4 end the
            // loops.
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count) break;
            try {
                work(i);
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!failure) failure = std::current_exception();
                stop = true;
            }
            done.fetch_add(weight(i), std::memory_order_relaxed);
        }
        const std::lock_guard lock(mutex);
        --running;
        finished.notify_all();
    };
    // hardware_concurrency may return 0, so at least one thread starts.
    const std::size_t threads =
        std::min<std::size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    // Set before any thread starts, as a worker may decrement it at once.
    running = threads;
    for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(loop);
    bool cancelled = false;
    {
        std::unique_lock lock(mutex);
        while (running > 0) {
            finished.wait_for(lock, std::chrono::milliseconds(40));
            if (!task || cancelled) continue;
            // Ending workers need this mutex while step runs, and the handler below locks it
            // again.
            lock.unlock();
            try {
                task->step(done.load(std::memory_order_relaxed));
            } catch (const TaskCancelled&) {
                cancelled = true;
                stop = true;
            } catch (...) {
                stop = true;
                const std::lock_guard failed(mutex);
                if (!failure) failure = std::current_exception();
            }
            lock.lock();
        }
    }
    for (std::thread& t : pool) t.join();
    // A stored failure takes precedence over cancellation.
    if (failure) std::rethrow_exception(failure);
    if (cancelled) throw TaskCancelled();
}

} // namespace wrml::fit
