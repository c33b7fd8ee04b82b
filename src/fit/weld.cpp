/*
 * Merges vertices whose positions match byte for byte, through a hash table with linear probing
 * that stores position numbers, not coordinates. Welding points every triangle corner at the
 * earliest vertex in its place and drops collapsed triangles. Compacting comes last, since only
 * then are the duplicates unreferenced and left behind.
 */
#include "fit/weld.h"

#include "fit/position_hash.h"

#include <bit>
#include <cstring>

namespace wrml::fit {

std::vector<std::uint32_t> positionNumbers(const FitObject& mesh, std::vector<std::uint32_t>& firstVertex) {
    constexpr std::uint32_t kEmpty = ~std::uint32_t{0};
    const std::size_t count = mesh.vertexCount();
    // The power of two lets a mask wrap the slot. At most half the slots fill, so probing always
    // ends: 20 vertices get 64.
    std::size_t slots = 16;
    while (slots < 2 * count) slots *= 2;
    std::vector<std::uint32_t> table(slots, kEmpty);
    std::vector<std::uint32_t> number(count);
    const float* p = mesh.positions.data();
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t slot = positionHash(&p[3 * i]) & (slots - 1);
        for (;;) {
            const std::uint32_t at = table[slot];
            if (at == kEmpty) {
                // Numbers come from firstVertex's size, so it must arrive empty.
                table[slot] = static_cast<std::uint32_t>(firstVertex.size());
                number[i] = static_cast<std::uint32_t>(firstVertex.size());
                firstVertex.push_back(static_cast<std::uint32_t>(i));
                break;
            }
            // Compares bytes, so -0 and 0 would count as different places.
            if (std::memcmp(&p[3 * firstVertex[at]], &p[3 * i], 3 * sizeof(float)) == 0) {
                number[i] = at;
                break;
            }
            slot = (slot + 1) & (slots - 1);
        }
    }
    return number;
}

void weld(FitObject& object) {
    // -0 and 0 are the same place, and the script writes both as 0.
    for (float& v : object.positions)
        if (v == 0) v = 0;
    std::vector<std::uint32_t> first;
    const std::vector<std::uint32_t> number = positionNumbers(object, first);
    std::vector<std::uint32_t>& t = object.indices;
    std::size_t kept = 0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const std::uint32_t a = first[number[t[i]]], b = first[number[t[i + 1]]], c = first[number[t[i + 2]]];
        if (a == b || b == c || a == c) continue;
        // kept never passes i, so this overwrites only corners already read.
        t[kept++] = a;
        t[kept++] = b;
        t[kept++] = c;
    }
    t.resize(kept);
    compact(object);
}

void compact(FitObject& object) {
    constexpr std::uint32_t kUnused = ~std::uint32_t{0};
    std::vector<std::uint32_t> renumbered(object.vertexCount(), kUnused);
    std::vector<float> positions;
    positions.reserve(object.positions.size());
    std::uint32_t next = 0;
    for (std::uint32_t& index : object.indices) {
        // A reference, so the number set at first use serves later corners too.
        std::uint32_t& to = renumbered[index];
        if (to == kUnused) {
            to = next++;
            positions.insert(positions.end(), &object.positions[3 * index], &object.positions[3 * index] + 3);
        }
        index = to;
    }
    positions.shrink_to_fit();
    object.positions = std::move(positions);
}

} // namespace wrml::fit
