#include "cli/output_sinks.h"

#include "core/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace wrml {

void StandardOutputSink::write(std::string_view block, std::int64_t) {
    // Whole blocks straight to the descriptor: the writer has buffered them already.
    while (!block.empty()) {
#ifdef _WIN32
        const int n = ::_write(1, block.data(), static_cast<unsigned>(std::min<std::size_t>(block.size(), 1u << 30)));
#else
        const ssize_t n = ::write(1, block.data(), block.size());
#endif
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError("Unable to write standard output: " + std::generic_category().message(errno));
        }
        block.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace wrml
