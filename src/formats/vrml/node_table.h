// The shape of a VRML node table, in either version: node types by name, each
// with what the reader does with it and its fields with their types. Each
// version keeps its own types, kinds and table (vrml97_nodes, vrml1_nodes).
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

namespace wrml::scene {

/// Index of the entry called `name` in `fields` (anything with a `name`), or -1.
template <typename Fields>
int indexOfName(const Fields& fields, std::string_view name) {
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        if (fields[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

template <typename Type>
struct FieldDefOf {
    std::string_view name;
    Type type;
};

template <typename Kind, typename Type>
struct NodeDefOf {
    std::string_view name;
    Kind kind;
    std::span<const FieldDefOf<Type>> fields;

    /// Index of the field called `name`, or -1.
    int findField(std::string_view fieldName) const { return indexOfName(fields, fieldName); }
};

/// Checked at compile time, so that the binary search of namedIn holds.
template <typename Def, std::size_t N>
constexpr bool sortedByName(const Def (&table)[N]) {
    for (std::size_t i = 1; i < N; ++i) {
        if (!(table[i - 1].name < table[i].name)) return false;
    }
    return true;
}

/// The entry called `name` (case-sensitive) of a table sorted by name, or nullptr.
template <typename Def, std::size_t N>
const Def* namedIn(const Def (&table)[N], std::string_view name) {
    const Def* it = std::lower_bound(std::begin(table), std::end(table), name,
                                     [](const Def& d, std::string_view n) { return d.name < n; });
    return it != std::end(table) && it->name == name ? it : nullptr;
}

} // namespace wrml::scene
