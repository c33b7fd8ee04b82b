// Peak resident memory of the Convert action against input size. Each size
// runs in a fresh process: `convert_peak_memory MEGABYTES`.
#include "engine/convert_action.h"
#include "engine/in_memory_panes.h"
#include "layout_generator.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    const long baseKiB = residentKiB();
    wrml::InMemoryForm form;
    form.Memo1.setText(wrml::bench::generateLayoutModel(megabytes << 20));
    const double inputMiB = static_cast<double>(form.Memo1.text().size()) / (1 << 20);
    auto panes = form.panes();
    wrml::BitBtn2Click(panes, nullptr);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMiB = static_cast<double>(usage.ru_maxrss - baseKiB) / 1024.0;
    std::printf("input %.1f MiB, output %d lines, peak %.1f MiB = %.2f x input\n", inputMiB,
                form.Memo3.count(), peakMiB, peakMiB / inputMiB);
    return 0;
}
