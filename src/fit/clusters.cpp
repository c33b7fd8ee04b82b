/*
 * Groups objects that share a vertex position, merges a group into one mesh and splits triangles
 * of that mesh back among its members. touchingObjects narrows the objects by bounding box, finds
 * shared positions in hash tables and joins the pairs found in a union-find forest. clusterOf lays
 * a group's vertices end to end and records where each member's begin. splitByMember relies on
 * those offsets, so its indices must refer to that same cluster's mesh.
 */
#include "fit/clusters.h"

#include "fit/parallel_objects.h"
#include "fit/position_hash.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace wrml::fit {
namespace {

struct Box {
    float lo[3], hi[3];
};

// Objects whose bounding box meets another's: only they can share a position.
std::vector<bool> mayTouch(const std::vector<FitObject>& objects) {
    std::vector<Box> boxes(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::vector<float>& p = objects[i].positions;
        Box& b = boxes[i];
        for (int a = 0; a < 3; ++a) {
            // An object without vertices gets a point box at the origin. It may be marked as
            // touching, but has no position to match.
            b.lo[a] = p.empty() ? 0 : p[a];
            b.hi[a] = b.lo[a];
        }
        for (std::size_t v = 0; v < p.size(); v += 3)
            for (int a = 0; a < 3; ++a) {
                b.lo[a] = std::min(b.lo[a], p[v + a]);
                b.hi[a] = std::max(b.hi[a], p[v + a]);
            }
    }
    std::vector<std::size_t> byLow(objects.size());
    std::iota(byLow.begin(), byLow.end(), 0);
    std::sort(byLow.begin(), byLow.end(), [&](std::size_t a, std::size_t b) { return boxes[a].lo[0] < boxes[b].lo[0]; });
    std::vector<bool> touching(objects.size());
    std::vector<std::size_t> open;
    // A sweep along x: boxes come by rising low x, so one that ends before this one starts cannot
    // reach any later one either and leaves `open` for good.
    for (const std::size_t i : byLow) {
        const Box& b = boxes[i];
        std::erase_if(open, [&](std::size_t j) { return boxes[j].hi[0] < b.lo[0]; });
        for (const std::size_t j : open) {
            const Box& c = boxes[j];
            // The x ranges already overlap, by the sort and the erase above. Equal bounds count as
            // meeting: boxes 0..1 and 1..2 can share a vertex at 1.
            if (c.lo[1] <= b.hi[1] && b.lo[1] <= c.hi[1] && c.lo[2] <= b.hi[2] && b.lo[2] <= c.hi[2])
                touching[i] = touching[j] = true;
        }
        open.push_back(i);
    }
    return touching;
}

// Follows parents to the root, pointing each visited entry at its grandparent so that later
// lookups are shorter.
std::size_t rootOf(std::vector<std::size_t>& parent, std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

} // namespace

std::vector<std::vector<std::size_t>> touchingObjects(const std::vector<FitObject>& objects, Join join) {
    std::vector<std::size_t> parent(objects.size());
    std::iota(parent.begin(), parent.end(), 0);
    if (join != Join::None && objects.size() > 1) {
        // With SameLook, a position is one of each look: its key holds the look.
        std::vector<std::uint32_t> look(objects.size(), 0);
        // Numbers the looks in order of first appearance, comparing with one object of each look:
        // red, blue, red gives 0, 1, 0. With Join::All every look stays 0 and separates nothing.
        if (join == Join::SameLook) {
            std::vector<std::size_t> firsts;
            for (std::size_t i = 0; i < objects.size(); ++i) {
                std::size_t l = 0;
                while (l < firsts.size() && !objects[firsts[l]].sameLook(objects[i])) ++l;
                if (l == firsts.size()) firsts.push_back(i);
                look[i] = static_cast<std::uint32_t>(l);
            }
        }
        const std::vector<bool> candidate = mayTouch(objects);
        std::size_t vertices = 0;
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (candidate[i]) vertices += objects[i].vertexCount();
        // Positions are shared out to shards by their hash, a table each, on all cores.
        constexpr std::size_t kShards = 16;
        // A power of two, as the mask below needs. For 1000 vertices it doubles from 16 to 128,
        // since 128 x 16 = 2048 is the first total to reach 2000.
        std::size_t slots = 16;
        while (slots * kShards < 2 * vertices) slots *= 2;
        struct Slot {
            std::uint32_t bits[3];
            std::uint32_t object;
        };
        constexpr std::uint32_t kEmpty = ~std::uint32_t{0};
        std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> meets(kShards);
        // Each position hashed once, not once a shard.
        std::vector<std::vector<std::uint64_t>> hashes(objects.size());
        forEachObject(
            objects.size(),
            [&](std::size_t i) {
                // The hashes of a skipped object stay empty, so the shard pass must skip the same
                // objects.
                if (!candidate[i]) return;
                const std::vector<float>& p = objects[i].positions;
                hashes[i].resize(p.size() / 3);
                for (std::size_t v = 0; v < p.size(); v += 3)
                    hashes[i][v / 3] = positionHash(&p[v]) ^ (look[i] * 0xD6E8FEB86659FD93ull);
            },
            [](std::size_t) { return std::int64_t{0}; }, nullptr);
        // Needs all the hashes finished. Equal positions of one look have equal hashes and so fall
        // in the same shard; each shard writes only its own table and its own entry of `meets`.
        forEachObject(
            kShards,
            [&](std::size_t shard) {
                std::vector<Slot> table(slots, Slot{{0, 0, 0}, kEmpty});
                std::vector<std::pair<std::uint32_t, std::uint32_t>>& found = meets[shard];
                for (std::size_t i = 0; i < objects.size(); ++i) {
                    if (!candidate[i]) continue;
                    const std::vector<float>& p = objects[i].positions;
                    for (std::size_t v = 0; v < p.size(); v += 3) {
                        const std::uint64_t h = hashes[i][v / 3];
                        if (h % kShards != shard) continue;
                        // The shard number is divided out first, as it is the same for the whole
                        // table: hash 83 goes to shard 3, slot 5.
                        std::size_t slot = (h / kShards) & (slots - 1);
                        for (;;) {
                            Slot& at = table[slot];
                            if (at.object == kEmpty) {
                                std::memcpy(at.bits, &p[v], sizeof at.bits);
                                at.object = static_cast<std::uint32_t>(i);
                                break;
                            }
                            // Positions match bit for bit, without tolerance. The look is compared
                            // too, because different looks can still land on the same slot.
                            if (look[at.object] == look[i] && std::memcmp(at.bits, &p[v], sizeof at.bits) == 0) {
                                // The slot keeps the first object at a position, and later ones
                                // pair with that one: 2, 5 and 7 give (2, 5) and (2, 7), enough to
                                // join all three. A position repeated within an object pairs it
                                // with itself, which the union ignores.
                                const std::pair<std::uint32_t, std::uint32_t> pair{at.object, static_cast<std::uint32_t>(i)};
                                // Drops only repeats in a row, such as those along a shared edge;
                                // others cost a lookup but change nothing.
                                if (found.empty() || found.back() != pair) found.push_back(pair);
                                break;
                            }
                            slot = (slot + 1) & (slots - 1);
                        }
                    }
                }
            },
            [](std::size_t) { return std::int64_t{0}; }, nullptr);
        for (const auto& found : meets)
            for (const auto& [a0, b0] : found) {
                const std::size_t a = rootOf(parent, a0), b = rootOf(parent, b0);
                // The lower number is the root, so that groups come in the order of their first object.
                if (a != b) parent[std::max(a, b)] = std::min(a, b);
            }
    }
    std::vector<std::vector<std::size_t>> groups;
    std::vector<std::size_t> groupOf(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::size_t r = rootOf(parent, i);
        // A root is the lowest number of its group, so it is met before its other members and
        // groupOf[r] is set by the time they need it.
        if (r == i) {
            groupOf[i] = groups.size();
            groups.emplace_back();
        }
        groups[groupOf[r]].push_back(i);
    }
    return groups;
}

// `members` must not be empty. It is moved into the cluster only after its last use.
Cluster clusterOf(const std::vector<FitObject>& objects, std::vector<std::size_t> members) {
    Cluster c;
    if (members.size() == 1) {
        c.lone = &objects[members.front()];
        c.offsets = {0, static_cast<std::uint32_t>(c.lone->vertexCount())};
        c.members = std::move(members);
        return c;
    }
    const FitObject& first = objects[members.front()];
    FitObject& j = c.joined;
    j.colour = first.colour;
    j.grouped = first.grouped;
    j.smoothing = first.smoothing;
    std::size_t vertices = 0, indices = 0;
    for (const std::size_t m : members) {
        // Counts floats, not vertices, to match the reserve of positions.
        vertices += objects[m].positions.size();
        indices += objects[m].indices.size();
    }
    j.positions.reserve(vertices);
    j.indices.reserve(indices);
    for (const std::size_t m : members) {
        // Taken before the member's vertices are appended. Members of 4 and 3 vertices get offsets
        // 0 and 4, closed by 7 after the loop, and index 2 of the second becomes 6.
        const auto offset = static_cast<std::uint32_t>(j.vertexCount());
        c.offsets.push_back(offset);
        j.positions.insert(j.positions.end(), objects[m].positions.begin(), objects[m].positions.end());
        for (const std::uint32_t v : objects[m].indices) j.indices.push_back(v + offset);
    }
    c.offsets.push_back(static_cast<std::uint32_t>(j.vertexCount()));
    c.members = std::move(members);
    return c;
}

std::vector<std::vector<std::uint32_t>> splitByMember(const Cluster& cluster, std::span<const std::uint32_t> indices) {
    std::vector<std::vector<std::uint32_t>> parts(cluster.members.size());
    if (cluster.members.size() == 1) {
        parts[0].assign(indices.begin(), indices.end());
        return parts;
    }
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        // The first offset above the index ends its member's range: with offsets 0, 4, 7, index 5
        // finds 7 and so member 1, where it becomes 1. Members without vertices are passed over,
        // as their offset equals the next. The index must lie below the last offset, or there is
        // no range to read.
        const auto at = std::upper_bound(cluster.offsets.begin(), cluster.offsets.end(), indices[t]);
        const auto m = static_cast<std::size_t>(at - cluster.offsets.begin()) - 1;
        const std::uint32_t lo = cluster.offsets[m], hi = cluster.offsets[m + 1];
        if (indices[t + 1] < lo || indices[t + 1] >= hi || indices[t + 2] < lo || indices[t + 2] >= hi) continue;
        for (int k = 0; k < 3; ++k) parts[m].push_back(indices[t + k] - lo);
    }
    return parts;
}

} // namespace wrml::fit
