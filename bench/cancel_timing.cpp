// How soon a cancel stops a scene conversion: the model is read from FILE as
// the command reads it, converted by the scene reader into a discarding sink,
// and cancelled from another thread SECONDS after the start; prints how long
// convert() took to return after the cancel, for each SECONDS given.
//   cancel_timing FILE SECONDS...
#include "core/task.h"
#include "engine/convert.h"
#include "io/model_file_source.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

class Discard final : public wrml::ScriptSink {
  public:
    void write(std::string_view, std::int64_t) override {}
};

using Clock = std::chrono::steady_clock;


} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: cancel_timing FILE SECONDS...\n");
        return 2;
    }
    int status = 0;
    for (int a = 2; a < argc; ++a) {
        const double after = std::atof(argv[a]);
        wrml::ModelFileSource source(argv[1]);
        wrml::ConversionOptions options;
        options.reader = wrml::Reader::Scene;
        Discard sink;
        wrml::TaskProgress task;
        Clock::time_point cancelledAt{};
        const Clock::time_point start = Clock::now();
        std::thread canceller([&] {
            std::this_thread::sleep_until(start + std::chrono::duration<double>(after));
            cancelledAt = Clock::now();
            task.requestCancel();
        });
        bool cancelled = false;
        try {
            wrml::convert(source, options, sink, task);
        } catch (const wrml::TaskCancelled&) {
            cancelled = true;
        }
        const Clock::time_point end = Clock::now();
        canceller.join();
        if (!cancelled) {
            std::printf("cancel at %.2f s: the conversion ended first, after %.0f ms\n", after,
                        std::chrono::duration<double, std::milli>(end - start).count());
            status = 1;
            continue;
        }
        std::printf("cancel at %.2f s: convert() returned %.1f ms after it\n", after,
                    std::chrono::duration<double, std::milli>(end - cancelledAt).count());
    }
    return status;
}
