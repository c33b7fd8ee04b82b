// A hash of a vertex position by its bits, for finding equal positions:
// welding within an object and clusters of objects that touch.
#pragma once

#include <cstdint>
#include <cstring>

namespace wrml::fit {

inline std::uint64_t positionHash(const float* p) {
    std::uint32_t bits[3];
    std::memcpy(bits, p, sizeof bits);
    std::uint64_t h = bits[0] * 0x9E3779B97F4A7C15ull;
    h ^= bits[1] + 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= bits[2] + 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h ^ (h >> 29);
}

} // namespace wrml::fit
