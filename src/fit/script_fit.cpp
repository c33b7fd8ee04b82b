#include "fit/script_fit.h"

#include "fit/clusters.h"
#include "fit/fit_object.h"
#include "fit/lod_chain.h"
#include "fit/parallel_objects.h"
#include "fit/position_hash.h"
#include "fit/vertex_placement.h"
#include "fit/weld.h"
#include "script/script_reader.h"
#include "script/script_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace wrml {
namespace {

using fit::FitObject;
using fit::LodChain;
using fit::Simplified;

std::int64_t linesOf(std::string_view text) {
    std::int64_t n = 0;
    for (const char* p = text.data(); const void* lf = std::memchr(p, '\n', text.size() - (p - text.data()));) {
        ++n;
        p = static_cast<const char*>(lf) + 1;
    }
    return n;
}

double diagonalOf(const std::vector<FitObject>& objects) {
    float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    float hi[3] = {-lo[0], -lo[0], -lo[0]};
    bool any = false;
    for (const FitObject& o : objects)
        for (std::size_t i = 0; i < o.positions.size(); i += 3) {
            any = true;
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], o.positions[i + a]);
                hi[a] = std::max(hi[a], o.positions[i + a]);
            }
        }
    if (!any) return 0;
    double s = 0;
    for (int a = 0; a < 3; ++a) s += double(hi[a] - lo[a]) * double(hi[a] - lo[a]);
    return std::sqrt(s);
}

// The objects of each look: looks[i] is object i's look, numbered in order of first use.
std::vector<std::size_t> looksOf(const std::vector<FitObject>& objects, std::size_t& lookCount) {
    std::vector<std::size_t> looks(objects.size());
    std::vector<std::size_t> firsts;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        std::size_t l = 0;
        while (l < firsts.size() && !objects[firsts[l]].sameLook(objects[i])) ++l;
        if (l == firsts.size()) firsts.push_back(i);
        looks[i] = l;
    }
    lookCount = firsts.size();
    return looks;
}

// The smallest script with one triangle of each look.
std::int64_t smallestBudget(const std::vector<FitObject>& objects) {
    std::size_t lookCount = 0;
    const std::vector<std::size_t> looks = looksOf(objects, lookCount);
    std::vector<bool> counted(lookCount);
    std::int64_t rows = fit::kGroupBlockRows;
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (!counted[looks[i]]) {
            counted[looks[i]] = true;
            rows += objects[i].fixedRows() + 3 + 1;
        }
    return rows;
}

std::vector<FitObject> mergedByLook(std::vector<FitObject> objects) {
    std::size_t lookCount = 0;
    const std::vector<std::size_t> looks = looksOf(objects, lookCount);
    std::vector<FitObject> merged(lookCount);
    std::vector<bool> started(lookCount);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        FitObject& into = merged[looks[i]];
        FitObject& from = objects[i];
        if (!started[looks[i]]) {
            started[looks[i]] = true;
            into = std::move(from);
            continue;
        }
        const auto offset = static_cast<std::uint32_t>(into.vertexCount());
        into.positions.insert(into.positions.end(), from.positions.begin(), from.positions.end());
        for (const std::uint32_t v : from.indices) into.indices.push_back(v + offset);
        from = FitObject();
    }
    // Where the parts met, they now share their vertices.
    for (FitObject& o : merged) fit::weld(o);
    return merged;
}

double areaOf(const std::vector<float>& p, const std::uint32_t* t, std::uint32_t offset = 0) {
    const float* a = &p[3 * (t[0] + offset)];
    const float* b = &p[3 * (t[1] + offset)];
    const float* c = &p[3 * (t[2] + offset)];
    const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

double areaOf(const FitObject& o) {
    double sum = 0;
    for (std::size_t t = 0; t < o.indices.size(); t += 3) sum += areaOf(o.positions, &o.indices[t]);
    return sum;
}

// Objects too small for the error may go only while their colour keeps this
// share of its area.
constexpr double kDroppedAreaShare = 0.05;

// What a fit keeps of each object; an object with no indices went.
struct Plan {
    std::vector<std::vector<std::uint32_t>> kept;
    std::int64_t rows = 0;
    double error = 0;
    double worstArea = 0; // the least share of its area a colour keeps, at most kAreaKept
    // Where placing moves the kept vertices, a list a unit, once asked for.
    std::optional<std::vector<std::vector<fit::VertexMove>>> moves;
    bool fits(std::int64_t budget) const { return rows <= budget; }
};

// Every colour is to keep this share of its area. One that keeps less (a
// thin part flattened within the error, a curved one cut to chords) gets less
// of the error, and the rest more; where no fit keeps every colour's share,
// the fit that comes nearest is taken.
constexpr double kAreaKept = 0.9;
// Rounds that may move error between colours for their areas' sake.
constexpr int kAreaRounds = 5;

class Fitter {
  public:
    // Objects that touch are simplified together, as `join` says (fit/clusters.h).
    Fitter(const std::vector<FitObject>& objects, fit::Join join, TaskProgress* task) : source_(objects), join_(join) {
        objectLooks_ = looksOf(objects, lookCount_);
        std::vector<std::size_t> members(lookCount_);
        for (const std::size_t l : objectLooks_) ++members[l];
        for (std::vector<std::size_t>& group : fit::touchingObjects(objects, join))
            units_.push_back(fit::clusterOf(objects, std::move(group)));
        const std::size_t n = units_.size();
        looks_.resize(n);
        unitFixedRows_.assign(n, 0);
        for (std::size_t u = 0; u < n; ++u) {
            looks_[u] = objectLooks_[units_[u].members.front()];
            for (const std::size_t m : units_[u].members) unitFixedRows_[u] += objects[m].fixedRows();
        }
        chains_.resize(n);
        if (task) task->begin(triangles());
        fit::forEachObject(
            n, [&](std::size_t u) { chains_[u] = fit::buildChain(units_[u].mesh(), units_[u].members.size() == 1); },
            [&](std::size_t u) { return static_cast<std::int64_t>(units_[u].mesh().triangleCount()); }, task);
        area_.assign(n, 0);
        memberArea_.resize(n);
        lookArea_.assign(lookCount_, 0);
        lookShare_.assign(lookCount_, 1);
        byArea_.resize(lookCount_);
        for (std::size_t u = 0; u < n; ++u) {
            for (const std::size_t m : units_[u].members) {
                const double a = areaOf(objects[m]);
                memberArea_[u].push_back(a);
                area_[u] += a;
                lookArea_[objectLooks_[m]] += a;
            }
            byArea_[looks_[u]].push_back(u);
        }
        for (auto& members : byArea_)
            std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) { return area_[a] > area_[b]; });
        // A cluster stays: only a lone object may go where others keep its colour.
        mayDrop_.resize(n);
        for (std::size_t u = 0; u < n; ++u) mayDrop_[u] = units_[u].members.size() == 1 && members[looks_[u]] > 1;
        for (const LodChain& c : chains_) highest_ = std::max(highest_, c.dropError);
        for (const LodChain& c : chains_)
            for (std::size_t k = 1; k < c.levels.size(); ++k)
                if (c.levels[k].error > 0) lowest_ = std::min(lowest_, c.levels[k].error);
        if (!(lowest_ < highest_)) lowest_ = highest_ / 1e6;
    }

    // The fit with the least error that keeps `budget` rows, or none.
    std::optional<Plan> fit(std::int64_t budget, TaskProgress* task) {
        std::optional<Plan> best;
        const auto better = [&](const Plan& plan) {
            if (!best) return true;
            if (plan.worstArea != best->worstArea) return plan.worstArea > best->worstArea;
            return plan.error < best->error || (plan.error == best->error && plan.rows > best->rows);
        };
        double scale = 1; // actual rows of geometry over estimated, as last seen
        int areaRounds = 0;
        const std::vector<double> evenShares = lookShare_;
        // The least error that fitted and the most that did not, with the shares as they are.
        double fitted = std::numeric_limits<double>::infinity(), over = 0;
        for (int round = 0; round < 12; ++round) {
            double error = errorFor(budget, scale);
            // The estimate swings around the budget (a large cluster's count
            // is only guessed between its levels): halve the gap seen.
            if (over > 0 && fitted < std::numeric_limits<double>::infinity() && !(error > over && error < fitted)) {
                if (fitted < over * 1.0001) break;
                error = std::sqrt(over * fitted);
            }
            Plan plan = realize(error, task);
            const bool fits = plan.fits(budget);
            if (fits) fitted = std::min(fitted, error);
            else over = std::max(over, error);
            const bool adjusting = areaRounds < kAreaRounds;
            plan.worstArea = keepAreas(plan, adjusting);
            const bool areasKept = plan.worstArea >= kAreaKept;
            if (fits && better(plan)) best = std::move(plan);
            if (!fits && error >= highest_) {
                if (areaRounds == 0 || lookShare_ == evenShares) break;
                // Sparing some colours left no fit at all: one error for all again.
                lookShare_ = evenShares;
                areaRounds = kAreaRounds;
                fitted = std::numeric_limits<double>::infinity();
                over = 0;
                continue;
            }
            // A colour lost much of its area: its objects get less of the error, and the rest more.
            if (!areasKept && adjusting) {
                ++areaRounds;
                fitted = std::numeric_limits<double>::infinity();
                over = 0;
                continue;
            }
            // Counts move in steps, so the rows may swing around the budget: near is enough.
            if (fits && (best->worstArea >= kAreaKept || areaRounds >= kAreaRounds) &&
                static_cast<double>(best->rows) >= 0.98 * static_cast<double>(budget))
                break;
            const double estimated = geometryRows(error, 1);
            const double actual = static_cast<double>(lastGeometryRows_);
            if (estimated <= 0 || actual <= 0) break;
            const double next = actual / estimated;
            if (std::abs(next - scale) < 1e-3 * scale && fits) break;
            // Past a budget once, aim lower than the estimate says.
            scale = fits ? next : std::max(next, scale * 1.02);
        }
        if (!best) {
            Plan plan = realize(highest_, task);
            if (plan.fits(budget)) best = std::move(plan);
        }
        return best;
    }

    std::int64_t triangles() const {
        std::int64_t n = 0;
        for (const fit::Cluster& c : units_) n += static_cast<std::int64_t>(c.mesh().triangleCount());
        return n;
    }

    std::size_t unitCount() const { return units_.size(); }
    // Some unit holds objects of more than one look.
    bool mixesLooks() const {
        for (const fit::Cluster& c : units_)
            for (const std::size_t m : c.members)
                if (objectLooks_[m] != looks_[&c - units_.data()]) return true;
        return false;
    }
    const FitObject& unit(std::size_t u) const { return units_[u].mesh(); }
    const LodChain& chain(std::size_t u) const { return chains_[u]; }

    // What `plan` keeps of each object, into its own vertices.
    std::vector<std::vector<std::uint32_t>> byObject(const Plan& plan) const {
        std::vector<std::vector<std::uint32_t>> kept(source_.size());
        for (std::size_t u = 0; u < units_.size(); ++u) {
            std::vector<std::vector<std::uint32_t>> parts = fit::splitByMember(units_[u], plan.kept[u]);
            for (std::size_t k = 0; k < parts.size(); ++k) kept[units_[u].members[k]] = std::move(parts[k]);
        }
        return kept;
    }

    // Moves the vertices `plan` keeps to where they stand closest to the
    // surface they replace, in `objects` (those the fitter was made with,
    // which are not read again).
    void placeVertices(Plan& plan, std::vector<FitObject>& objects) const {
        const std::vector<std::vector<fit::VertexMove>>& moves = movesOf(plan);
        for (std::size_t u = 0; u < units_.size(); ++u) {
            const fit::Cluster& c = units_[u];
            for (const fit::VertexMove& move : moves[u]) {
                const auto at = std::upper_bound(c.offsets.begin(), c.offsets.end(), move.vertex);
                const auto m = static_cast<std::size_t>(at - c.offsets.begin()) - 1;
                float* p = &objects[c.members[m]].positions[3 * (move.vertex - c.offsets[m])];
                std::copy(move.to, move.to + 3, p);
            }
        }
    }

    // The least share of its area a look keeps (at most kAreaKept) once the
    // vertices are placed: moving out a curved part gives back area its
    // chords lost.
    double placedWorstArea(Plan& plan) const {
        const std::vector<std::vector<fit::VertexMove>>& moves = movesOf(plan);
        std::vector<std::vector<float>> placed(units_.size());
        for (std::size_t u = 0; u < units_.size(); ++u) {
            if (moves[u].empty()) continue;
            placed[u] = units_[u].mesh().positions;
            for (const fit::VertexMove& move : moves[u]) std::copy(move.to, move.to + 3, &placed[u][3 * move.vertex]);
        }
        return worstAreaOf(keptAreaByLook(plan, &placed));
    }

  private:
    const std::vector<std::vector<fit::VertexMove>>& movesOf(Plan& plan) const {
        if (plan.moves) return *plan.moves;
        // Units of one look each may touch units of another: their shared
        // positions stay, so that no crack opens.
        const std::vector<std::vector<bool>> locked =
            join_ == fit::Join::All ? std::vector<std::vector<bool>>() : positionsOfOtherUnits();
        static const std::vector<bool> none;
        std::vector<std::vector<fit::VertexMove>>& moves = plan.moves.emplace(units_.size());
        fit::forEachObject(
            units_.size(),
            [&](std::size_t u) {
                const FitObject& mesh = units_[u].mesh();
                if (plan.kept[u].empty() || plan.kept[u].size() == mesh.indices.size()) return;
                // A lone object was welded: one vertex a position.
                moves[u] = fit::placeVertices(mesh, plan.kept[u], locked.empty() ? none : locked[u],
                                              units_[u].members.size() == 1);
            },
            [](std::size_t) { return std::int64_t{0}; }, nullptr);
        return moves;
    }

    // For each unit's vertices: whether another unit has one at its position.
    std::vector<std::vector<bool>> positionsOfOtherUnits() const {
        std::size_t vertices = 0;
        for (const fit::Cluster& c : units_) vertices += c.mesh().vertexCount();
        std::size_t slots = 16;
        while (slots < 2 * vertices) slots *= 2;
        struct Slot {
            std::uint32_t bits[3];
            std::uint32_t unit;
            bool shared;
        };
        constexpr std::uint32_t kEmpty = ~std::uint32_t{0};
        std::vector<Slot> table(slots, Slot{{0, 0, 0}, kEmpty, false});
        const auto slotOf = [&](const float* p, std::uint32_t unit) -> Slot& {
            std::size_t slot = fit::positionHash(p) & (slots - 1);
            for (;;) {
                Slot& s = table[slot];
                if (s.unit == kEmpty) {
                    std::memcpy(s.bits, p, sizeof s.bits);
                    s.unit = unit;
                    return s;
                }
                if (std::memcmp(s.bits, p, sizeof s.bits) == 0) {
                    if (s.unit != unit) s.shared = true;
                    return s;
                }
                slot = (slot + 1) & (slots - 1);
            }
        };
        for (std::size_t u = 0; u < units_.size(); ++u) {
            const std::vector<float>& p = units_[u].mesh().positions;
            for (std::size_t v = 0; v < p.size(); v += 3) slotOf(&p[v], static_cast<std::uint32_t>(u));
        }
        std::vector<std::vector<bool>> locked(units_.size());
        for (std::size_t u = 0; u < units_.size(); ++u) {
            const std::vector<float>& p = units_[u].mesh().positions;
            locked[u].resize(p.size() / 3);
            for (std::size_t v = 0; v < p.size(); v += 3) locked[u][v / 3] = slotOf(&p[v], static_cast<std::uint32_t>(u)).shared;
        }
        return locked;
    }

    // Triangles each object keeps at `error`; every look keeps one object.
    std::vector<double> targets(double error) const {
        std::vector<double> t(units_.size());
        std::vector<int> keepers(lookCount_, -1);
        for (std::size_t i = 0; i < units_.size(); ++i) {
            t[i] = fit::trianglesAt(chains_[i], error * shareOf(i), mayDrop_[i]);
            const int k = keepers[looks_[i]];
            if (t[i] > 0 || k < 0 || chains_[i].dropError > chains_[static_cast<std::size_t>(k)].dropError)
                if (k < 0 || t[static_cast<std::size_t>(k)] == 0) keepers[looks_[i]] = static_cast<int>(i);
        }
        for (std::size_t l = 0; l < lookCount_; ++l) {
            // A look with no unit of its own lies within clusters led by
            // other looks, which are never dropped.
            if (keepers[l] < 0) continue;
            const auto k = static_cast<std::size_t>(keepers[l]);
            if (t[k] == 0) t[k] = fit::trianglesAt(chains_[k], error * lookShare_[l], false);
        }
        // Many small parts of one colour (ticks, letters) are much of its
        // area: the largest of them come back until the colour keeps its share.
        std::vector<double> dropped(lookCount_, 0);
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i] == 0) dropped[looks_[i]] += area_[i];
        for (std::size_t l = 0; l < lookCount_; ++l)
            for (const std::size_t i : byArea_[l]) {
                if (dropped[l] <= kDroppedAreaShare * lookArea_[l]) break;
                if (t[i] > 0) continue;
                t[i] = fit::trianglesAt(chains_[i], error * lookShare_[l], false);
                dropped[l] -= area_[i];
            }
        return t;
    }

    double geometryRows(double error, double scale) const {
        const std::vector<double> t = targets(error);
        double rows = 0;
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i] > 0) rows += t[i] * (1 + fit::verticesPerTriangleAt(chains_[i], error));
        return rows * scale;
    }

    double rowsAt(double error, double scale) const {
        const std::vector<double> t = targets(error);
        double rows = fit::kGroupBlockRows;
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i] > 0) rows += static_cast<double>(unitFixedRows_[i]) + scale * t[i] * (1 + fit::verticesPerTriangleAt(chains_[i], error));
        return rows;
    }

    // The area each look keeps, with the units' vertices at `placed` where
    // given (one list a unit, or empty for where they are).
    std::vector<double> keptAreaByLook(const Plan& plan, const std::vector<std::vector<float>>* placed) const {
        std::vector<double> kept(lookCount_, 0);
        for (std::size_t u = 0; u < units_.size(); ++u) {
            const fit::Cluster& c = units_[u];
            const std::vector<std::uint32_t>& k = plan.kept[u];
            const std::vector<float>& positions =
                placed && !(*placed)[u].empty() ? (*placed)[u] : c.mesh().positions;
            if (k.size() == c.mesh().indices.size()) {
                for (std::size_t m = 0; m < c.members.size(); ++m) kept[objectLooks_[c.members[m]]] += memberArea_[u][m];
                continue;
            }
            if (c.members.size() == 1) {
                for (std::size_t t = 0; t < k.size(); t += 3) kept[looks_[u]] += areaOf(positions, &k[t]);
                continue;
            }
            const std::vector<std::vector<std::uint32_t>> parts = fit::splitByMember(c, k);
            for (std::size_t m = 0; m < parts.size(); ++m) {
                const std::size_t look = objectLooks_[c.members[m]];
                for (std::size_t t = 0; t < parts[m].size(); t += 3)
                    kept[look] += areaOf(positions, &parts[m][t], c.offsets[m]);
            }
        }
        return kept;
    }

    // A look's share of its area, as far from whole as it gained or lost.
    double areaShare(const std::vector<double>& kept, std::size_t look) const {
        // A colour may gain area too, where a simplified surface bulges.
        const double ratio = kept[look] / lookArea_[look];
        return std::min(ratio, 2 - ratio);
    }

    double worstAreaOf(const std::vector<double>& kept) const {
        double worst = kAreaKept;
        for (std::size_t l = 0; l < lookCount_; ++l)
            if (lookArea_[l] > 0) worst = std::min(worst, areaShare(kept, l));
        return worst;
    }

    // The least share of its area a look keeps (at most kAreaKept); lowers
    // the share of the error of those that keep less.
    double keepAreas(const Plan& plan, bool adjust) {
        const std::vector<double> kept = keptAreaByLook(plan, nullptr);
        if (adjust)
            for (std::size_t l = 0; l < lookCount_; ++l)
                if (lookArea_[l] > 0 && areaShare(kept, l) < kAreaKept) lookShare_[l] /= 4;
        return worstAreaOf(kept);
    }

    // The least error whose estimate keeps the budget, by bisection on its logarithm.
    double errorFor(std::int64_t budget, double scale) const {
        const auto within = [&](double e) { return rowsAt(e, scale) <= static_cast<double>(budget); };
        if (within(0)) return 0;
        if (!within(highest_)) return highest_;
        // Below the first level's error the counts still fall, from the whole object's.
        double lo = std::log(lowest_ * 1e-6), hi = std::log(highest_);
        for (int i = 0; i < 60; ++i) {
            const double mid = (lo + hi) / 2;
            if (within(std::exp(mid))) hi = mid;
            else lo = mid;
        }
        return std::exp(hi);
    }

    Plan realize(double error, TaskProgress* task) {
        const std::vector<double> t = targets(error);
        Plan plan;
        plan.kept.resize(units_.size());
        std::vector<double> errors(units_.size());
        fit::forEachObject(
            units_.size(),
            [&](std::size_t i) {
                const FitObject& o = units_[i].mesh();
                if (t[i] <= 0) {
                    errors[i] = chains_[i].dropError;
                    return;
                }
                // To the nearest: a count just under a level's is that level.
                const auto wanted = static_cast<std::int64_t>(std::llround(t[i]));
                if (wanted >= static_cast<std::int64_t>(o.triangleCount())) {
                    plan.kept[i] = o.indices;
                    return;
                }
                Simplified s = fit::simplifyTo(o, chains_[i], wanted);
                plan.kept[i] = std::move(s.indices);
                errors[i] = s.error;
            },
            [](std::size_t) { return std::int64_t{0}; }, task);
        plan.rows = fit::kGroupBlockRows;
        lastGeometryRows_ = 0;
        for (std::size_t i = 0; i < units_.size(); ++i) {
            plan.error = std::max(plan.error, errors[i]);
            if (plan.kept[i].empty()) continue;
            const std::int64_t geometry = static_cast<std::int64_t>(plan.kept[i].size() / 3) +
                                          fit::usedVertices(plan.kept[i], units_[i].mesh().vertexCount());
            lastGeometryRows_ += geometry;
            plan.rows += geometry;
            if (units_[i].members.size() == 1) {
                plan.rows += unitFixedRows_[i];
                continue;
            }
            // Members the simplifier emptied write no statements.
            const std::vector<std::vector<std::uint32_t>> parts = fit::splitByMember(units_[i], plan.kept[i]);
            for (std::size_t m = 0; m < parts.size(); ++m)
                if (!parts[m].empty()) plan.rows += source_[units_[i].members[m]].fixedRows();
        }
        return plan;
    }

    // A cluster of colours takes the least share of the error of its colours.
    double shareOf(std::size_t u) const {
        double share = lookShare_[looks_[u]];
        for (const std::size_t m : units_[u].members) share = std::min(share, lookShare_[objectLooks_[m]]);
        return share;
    }

    const std::vector<FitObject>& source_;
    fit::Join join_;
    std::vector<std::size_t> objectLooks_;
    std::vector<fit::Cluster> units_;
    std::vector<std::int64_t> unitFixedRows_;
    std::vector<std::vector<double>> memberArea_;
    std::vector<std::size_t> looks_; // each unit's, as its first object's
    std::size_t lookCount_ = 0;
    std::vector<LodChain> chains_;
    std::vector<bool> mayDrop_;
    std::vector<double> area_;
    std::vector<double> lookArea_;
    std::vector<double> lookShare_; // each look's share of the error target: 1 unless it lost area
    std::vector<std::vector<std::size_t>> byArea_; // each look's objects, largest first
    double lowest_ = std::numeric_limits<double>::max();
    double highest_ = 0;
    std::int64_t lastGeometryRows_ = 0;
};


// The last resort, for budgets near the smallest: one object a look (merged
// already, each a unit of `fitter` of its own), each keeping its largest
// triangles of its coarsest level, as many as the budget allows.
Plan largestTriangles(const std::vector<FitObject>& objects, const Fitter& fitter, std::int64_t budget) {
    std::vector<std::vector<std::uint32_t>> sorted(objects.size());
    double error = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const LodChain& c = fitter.chain(i);
        const std::span<const std::uint32_t> coarsest = fit::indicesOf(objects[i], c, c.levels.size() - 1);
        std::vector<std::size_t> order(coarsest.size() / 3);
        std::iota(order.begin(), order.end(), 0);
        std::vector<double> area(order.size());
        for (std::size_t f = 0; f < order.size(); ++f) area[f] = areaOf(objects[i].positions, &coarsest[3 * f]);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return area[a] > area[b]; });
        for (const std::size_t f : order) sorted[i].insert(sorted[i].end(), &coarsest[3 * f], &coarsest[3 * f] + 3);
        // Part of the object is gone: as far off as the object is large.
        error = std::max(error, c.dropError);
    }
    // Each object's first `share` of its triangles, at least one.
    const auto planFor = [&](double share) {
        Plan plan;
        plan.kept.resize(objects.size());
        plan.error = error;
        plan.rows = fit::kGroupBlockRows;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const auto all = static_cast<std::int64_t>(sorted[i].size() / 3);
            const auto keep = std::clamp<std::int64_t>(static_cast<std::int64_t>(share * static_cast<double>(all)), 1, all);
            plan.kept[i].assign(sorted[i].begin(), sorted[i].begin() + 3 * keep);
            plan.rows += objects[i].fixedRows() + keep + fit::usedVertices(plan.kept[i], objects[i].vertexCount());
        }
        return plan;
    };
    Plan best = planFor(0);
    double lo = 0, hi = 1;
    for (int i = 0; i < 30; ++i) {
        const double mid = (lo + hi) / 2;
        Plan plan = planFor(mid);
        if (plan.fits(budget)) {
            lo = mid;
            best = std::move(plan);
        } else {
            hi = mid;
        }
    }
    return best;
}

void writePlan(const std::vector<FitObject>& objects, const Plan& plan, bool smoothFaces, ScriptSink& sink) {
    sink.begin();
    ScriptWriter writer(sink, smoothFaces);
    std::vector<std::uint32_t> number;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::vector<std::uint32_t>& kept = plan.kept[i];
        if (kept.empty()) continue;
        const FitObject& o = objects[i];
        if (!o.colour.empty()) writer.append(o.colour + "\r\n", 1);
        writer.objectStart(o.grouped);
        // Vertices in the order the faces first use them, as the readers write them.
        number.assign(o.vertexCount(), 0);
        std::uint32_t next = 0;
        for (const std::uint32_t v : kept)
            if (number[v] == 0) {
                number[v] = ++next;
                writer.vertex(o.positions[3 * v], o.positions[3 * v + 1], o.positions[3 * v + 2]);
            }
        for (std::size_t f = 0; f < kept.size(); f += 3)
            writer.face(number[kept[f]], number[kept[f + 1]], number[kept[f + 2]]);
        writer.objectEnd();
    }
    writer.groupBlock();
    writer.flush();
}

std::string grouped(std::int64_t n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

} // namespace

namespace {

FitObject fitObjectOf(ScriptObject& o) {
    FitObject f;
    f.colour = o.colourStatement;
    f.grouped = !o.name.empty();
    f.smoothing = o.smoothing;
    f.positions = std::move(o.vertices);
    f.indices.assign(o.triangles.begin(), o.triangles.end());
    return f;
}

// The objects of a script over its budget, fitted and written to `sink`;
// `report` has the counts from before.
FitReport fitObjects(std::vector<FitObject> objects, FitReport report, std::int64_t maxRows, bool smoothFaces,
                     ScriptSink& sink, TaskProgress* task) {
    const std::int64_t smallest = smallestBudget(objects);
    if (maxRows < smallest)
        throw FitError("A script of this model needs at least " + std::to_string(smallest) + " rows, not " +
                           std::to_string(maxRows) + ": the group block and one triangle of each colour",
                       smallest);

    fit::forEachObject(
        objects.size(), [&](std::size_t i) { fit::weld(objects[i]); },
        [](std::size_t) { return std::int64_t{0}; }, nullptr);
    std::erase_if(objects, [](const FitObject& o) { return o.indices.empty(); });
    const double diagonal = diagonalOf(objects);

    std::int64_t fixedRows = fit::kGroupBlockRows;
    for (const FitObject& o : objects) fixedRows += o.fixedRows();
    std::size_t lookCount = 0;
    looksOf(objects, lookCount);
    const bool canMerge = lookCount < objects.size();
    // Rows for colour, start and end alone take much of the budget: fewer,
    // larger objects leave the shapes more.
    bool merged = canMerge && fixedRows > maxRows / 4;
    if (merged) objects = mergedByLook(std::move(objects));
    std::optional<Plan> plan;
    std::unique_ptr<Fitter> fitter;
    const auto attempt = [&](fit::Join join) {
        fitter.reset();
        fitter = std::make_unique<Fitter>(objects, join, task);
        plan = fitter->fit(maxRows, task);
    };
    // Where a colour loses its area in a cluster of colours, the error cannot
    // be moved away from it: clusters of one colour each, if that does better.
    const auto touching = [&] {
        attempt(fit::Join::All);
        if (!plan || plan->worstArea >= kAreaKept || !fitter->mixesLooks()) return;
        // Placing the vertices may give the colour back its area.
        const double joinedArea = fitter->placedWorstArea(*plan);
        if (joinedArea >= kAreaKept) return;
        std::optional<Plan> joined = std::move(plan);
        std::unique_ptr<Fitter> joinedFitter = std::move(fitter);
        attempt(fit::Join::SameLook);
        if (plan && fitter->placedWorstArea(*plan) > joinedArea) return;
        fitter = std::move(joinedFitter);
        plan = std::move(joined);
    };
    touching();
    if (!plan && !merged && canMerge) {
        merged = true;
        fitter.reset();
        objects = mergedByLook(std::move(objects));
        touching();
    }
    // Corners where three objects meet hold a cluster where it must give
    // more: each object alone, with the sloppy simplifier where it stalls.
    if (!plan) attempt(fit::Join::None);
    if (!plan) plan = largestTriangles(objects, *fitter, maxRows);
    fitter->placeVertices(*plan, objects);
    plan->kept = fitter->byObject(*plan);
    writePlan(objects, *plan, smoothFaces, sink);

    report.rowsAfter = plan->rows;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::vector<std::uint32_t>& kept = plan->kept[i];
        report.trianglesAfter += static_cast<std::int64_t>(kept.size() / 3);
        report.verticesAfter += fit::usedVertices(kept, objects[i].vertexCount());
        if (!kept.empty()) ++report.objectsAfter;
    }
    report.objectsMerged = report.objectsBefore - static_cast<std::int64_t>(objects.size());
    report.objectsDropped = static_cast<std::int64_t>(objects.size()) - report.objectsAfter;
    report.deviation = diagonal > 0 ? plan->error / diagonal : 0;
    return report;
}

} // namespace

struct ScriptFitter::Objects {
    Objects()
        : reader([this](ScriptObject& o) {
              triangles += static_cast<std::int64_t>(o.triangles.size() / 3);
              list.push_back(fitObjectOf(o));
          }),
          thread([this] { readBlocks(); }) {}

    void readBlocks() {
        std::size_t next = 0;
        for (;;) {
            std::unique_lock lock(mutex);
            arrived.wait(lock, [&] { return next < blocks.size() || done; });
            if (next == blocks.size()) return;
            // A deque keeps its elements in place as it grows.
            const std::string& block = blocks[next++].first;
            lock.unlock();
            try {
                reader.feed(block);
            } catch (...) {
                const std::lock_guard failed(mutex);
                failure = std::current_exception();
                return;
            }
        }
    }

    void stop() {
        if (!thread.joinable()) return;
        {
            const std::lock_guard lock(mutex);
            done = true;
        }
        arrived.notify_one();
        thread.join();
        if (failure) std::rethrow_exception(failure);
    }

    ~Objects() {
        if (!thread.joinable()) return;
        {
            const std::lock_guard lock(mutex);
            done = true;
        }
        arrived.notify_one();
        thread.join();
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::pair<std::string, std::int64_t>> blocks; // as written, with their lines
    bool done = false;
    std::exception_ptr failure;
    std::vector<FitObject> list;
    std::int64_t triangles = 0;
    ScriptStreamReader reader;
    std::thread thread; // last: it starts once the rest is made
};

ScriptFitter::ScriptFitter(std::int64_t maxRows) : maxRows_(maxRows) {}

ScriptFitter::~ScriptFitter() = default;

void ScriptFitter::begin() {
    rows_ = 0;
    objects_.reset();
    objects_ = std::make_unique<Objects>();
}

void ScriptFitter::write(std::string_view block, std::int64_t lines) {
    if (!objects_) begin();
    {
        const std::lock_guard lock(objects_->mutex);
        objects_->blocks.emplace_back(std::string(block), lines);
    }
    objects_->arrived.notify_one();
    rows_ += lines;
}

void ScriptFitter::stopReading() {
    if (!objects_) objects_ = std::make_unique<Objects>();
    objects_->stop();
}

void ScriptFitter::passOn(ScriptSink& sink) {
    stopReading();
    sink.begin();
    for (const auto& [block, lines] : objects_->blocks) sink.write(block, lines);
}

std::optional<FitReport> ScriptFitter::writeFitted(bool smoothFaces, ScriptSink& sink, TaskProgress* task) {
    if (rows_ <= maxRows_) {
        passOn(sink);
        return std::nullopt;
    }
    stopReading();
    objects_->reader.finish();
    FitReport report;
    report.rowsBefore = rows_;
    report.trianglesBefore = objects_->triangles;
    report.objectsBefore = static_cast<std::int64_t>(objects_->list.size());
    std::vector<FitObject> objects = std::move(objects_->list);
    // The text is not needed again.
    objects_.reset();
    return fitObjects(std::move(objects), report, maxRows_, smoothFaces, sink, task);
}

FitReport fitScript(std::string_view script, std::int64_t maxRows, bool smoothFaces, ScriptSink& sink,
                    TaskProgress* task) {
    ScriptFitter fitter(maxRows);
    fitter.begin();
    fitter.write(script, linesOf(script));
    if (std::optional<FitReport> fitted = fitter.writeFitted(smoothFaces, sink, task)) return *fitted;
    FitReport report;
    report.rowsBefore = report.rowsAfter = linesOf(script);
    for (const ScriptObject& o : readScript(script).objects) {
        report.trianglesBefore += static_cast<std::int64_t>(o.triangles.size() / 3);
        report.verticesAfter += static_cast<std::int64_t>(o.vertices.size() / 3);
        ++report.objectsBefore;
    }
    report.trianglesAfter = report.trianglesBefore;
    report.objectsAfter = report.objectsBefore;
    return report;
}

std::string fitNote(const FitReport& report) {
    std::string note = "Fitted to " + grouped(report.rowsAfter) + " rows: " + grouped(report.trianglesBefore) +
                       " \u2192 " + grouped(report.trianglesAfter) + " triangles, ";
    const double percent = 100 * report.deviation;
    if (percent == 0) {
        note += "the shape unchanged";
    } else if (percent < 0.01) {
        note += "off by about 0.01 % or less of the model's size";
    } else {
        char text[32];
        std::snprintf(text, sizeof text, percent < 10 ? "%.2f" : "%.0f", percent);
        note += std::string("off by about ") + text + " % of the model's size";
    }
    if (report.objectsMerged > 0)
        note += "; " + grouped(report.objectsMerged) + (report.objectsMerged == 1 ? " object" : " objects") +
                " merged into others of the same colour";
    if (report.objectsDropped > 0)
        note += "; " + grouped(report.objectsDropped) + (report.objectsDropped == 1 ? " object" : " objects") +
                " too small to keep";
    return note;
}

} // namespace wrml
