#include "core/large_stack.h"

#include "core/errors.h"

#include <mutex>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace wrml::scene {

struct LargeStackThread::Job {
    std::function<void()> work;
    std::exception_ptr error;
    bool joined = false;
#ifdef _WIN32
    HANDLE thread = nullptr;
#else
    pthread_t thread{};
#endif

    void wait() {
        if (joined) return;
        joined = true;
#ifdef _WIN32
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
#else
        pthread_join(thread, nullptr);
#endif
    }

    void run() {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
    }
};

namespace {

#ifdef _WIN32
DWORD WINAPI threadMain(LPVOID arg) {
    static_cast<LargeStackThread::Job*>(arg)->run();
    return 0;
}
#else
void* threadMain(void* arg) {
    static_cast<LargeStackThread::Job*>(arg)->run();
    return nullptr;
}
#endif

[[noreturn]] void cannotStart(int error, const std::error_category& category) {
    throw Error("Unable to start the scene reader: " + category.message(error));
}

} // namespace

LargeStackThread::LargeStackThread(std::function<void()> work, std::size_t stackBytes)
    : job_(std::make_unique<Job>()) {
#if defined(__GLIBC__)
    // A new thread gets a malloc arena of its own, which glibc hands back to
    // the system as the work frees it: every read then faulted its memory in
    // anew, at less than half the speed. One arena for the process keeps it warm.
    static std::once_flag oneArena;
    std::call_once(oneArena, [] { mallopt(M_ARENA_MAX, 1); });
#endif
    job_->work = std::move(work);
#ifdef _WIN32
    job_->thread = CreateThread(nullptr, stackBytes, threadMain, job_.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!job_->thread) cannotStart(static_cast<int>(GetLastError()), std::system_category());
#else
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    const int failed = pthread_create(&job_->thread, &attributes, threadMain, job_.get());
    pthread_attr_destroy(&attributes);
    if (failed) cannotStart(failed, std::generic_category());
#endif
}

LargeStackThread::~LargeStackThread() { job_->wait(); }

void LargeStackThread::join() {
    job_->wait();
    if (job_->error) std::rethrow_exception(std::exchange(job_->error, nullptr));
}

} // namespace wrml::scene
