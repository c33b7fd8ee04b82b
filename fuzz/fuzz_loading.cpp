// Any bytes through the loading code: byte-order marks, UTF-16, gzip, invalid
// UTF-8. The result must be valid UTF-8 with every break CR LF.
#include "core/errors.h"
#include "io/model_loading.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool validUtf8CrLf(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '\r') {
            if (i + 1 >= s.size() || s[i + 1] != '\n') return false;
            i += 2;
            continue;
        }
        if (c == '\n') return false;
        std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        // A small limit keeps gzip bombs from the fuzzer quick; the limit path is what matters.
        const std::string text = wrml::isGzip(bytes)
                                     ? wrml::decodeText(wrml::gunzip(bytes, "fuzz.wrl.gz", 1 << 20))
                                     : wrml::decodeModelBytes(bytes, "fuzz.wrl");
        if (!validUtf8CrLf(text)) std::abort();
    } catch (const wrml::FileError&) {
        // Damaged or oversized gzip data is refused with a message: expected.
    }
    return 0;
}
