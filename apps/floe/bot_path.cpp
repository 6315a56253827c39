/*
 * Turns the scene's colliders into a grid of open and closed cells and finds a drivable way across
 * it. ScanWalkGrid fills the grid once, and FindWay then searches that snapshot without touching
 * the physics again, so a changed scene needs a new scan; WalkGridStamp gives a number to compare
 * for that. Points are Vec2 throughout, with y holding the world's z. An empty grid has no open
 * cell, so every search on it returns an empty way.
 */
#include "apps/floe/bot_path.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "engine/physics/physics.hpp"

namespace floe {

glm::ivec2 WalkGrid::CellOf(Vec2 p) const {
    // Floor, not a plain cast, keeps points just outside the low edge outside: -0.2 becomes cell
    // -1, where a cast would give 0.
    Vec2 q = (p - origin) / cellMeters;
    return {static_cast<int>(std::floor(q.x)), static_cast<int>(std::floor(q.y))};
}

Vec2 WalkGrid::CentreOf(glm::ivec2 cell) const {
    return origin + (Vec2(cell) + Vec2(0.5f)) * cellMeters;
}

bool WalkGrid::Clear(Vec2 a, Vec2 b) const {
    float length = glm::length(b - a);
    // Samples lie at most a quarter of a cell apart: 2.1 m over 1 m cells gives 9 steps, so 10
    // samples with both ends. The minimum of 1 avoids dividing by zero when a equals b.
    int steps = std::max(1, static_cast<int>(std::ceil(length / (cellMeters * 0.25f))));
    for (int s = 0; s <= steps; ++s) {
        glm::ivec2 c = CellOf(a + (b - a) * (float(s) / float(steps)));
        if (!Open(c.x, c.y)) return false;
    }
    return true;
}

namespace {

// The open cell nearest to p (by rings of cells), or (-1, -1).
glm::ivec2 NearestOpen(const WalkGrid& grid, Vec2 p, int maxRings = 12) {
    glm::ivec2 c = grid.CellOf(p);
    if (grid.Open(c.x, c.y)) return c;
    glm::ivec2 best(-1);
    float bestDistance = std::numeric_limits<float>::max();
    // The search stops after the first ring that holds an open cell; distance only ranks the cells
    // within that ring.
    for (int ring = 1; ring <= maxRings && best.x < 0; ++ring)
        for (int dj = -ring; dj <= ring; ++dj)
            for (int di = -ring; di <= ring; ++di) {
                if (std::max(std::abs(di), std::abs(dj)) != ring) continue;
                glm::ivec2 n = c + glm::ivec2(di, dj);
                if (!grid.Open(n.x, n.y)) continue;
                float d = glm::length(grid.CentreOf(n) - p);
                if (d < bestDistance) bestDistance = d, best = n;
            }
    return best;
}

}  // namespace

// An A* search over the eight neighbours of each cell, with costs counted in cells, followed by a
// pass that drops the points the grid lets the sled skip.
std::vector<Vec2> FindWay(const WalkGrid& grid, Vec2 from, Vec2 to) {
    glm::ivec2 start = NearestOpen(grid, from), goal = NearestOpen(grid, to);
    if (start.x < 0 || goal.x < 0) return {};
    auto index = [&](glm::ivec2 c) { return size_t(c.y) * grid.width + c.x; };
    const size_t cells = size_t(grid.width) * grid.depth;
    std::vector<float> cost(cells, std::numeric_limits<float>::max());
    std::vector<std::int32_t> cameFrom(cells, -1);
    auto heuristic = [&](glm::ivec2 c) {
        // The cost on a grid without obstacles: 3 cells across and 1 up is 3.414, one diagonal and
        // two straight steps. It never exceeds the real cost, so the first time the goal is popped
        // its way is the shortest.
        glm::ivec2 d = glm::abs(c - goal);
        return float(std::max(d.x, d.y)) + 0.41421356f * float(std::min(d.x, d.y));
    };
    using Entry = std::pair<float, std::int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> frontier;
    cost[index(start)] = 0;
    frontier.push({heuristic(start), static_cast<std::int32_t>(index(start))});
    bool reached = false;
    while (!frontier.empty()) {
        auto [estimate, at] = frontier.top();
        frontier.pop();
        glm::ivec2 c(at % grid.width, at / grid.width);
        if (c == goal) {
            reached = true;
            break;
        }
        // A cell is pushed again whenever its cost drops, and older entries stay queued. Taking
        // the heuristic off gives the cost at the time of the push; the margin absorbs float
        // rounding.
        if (estimate - heuristic(c) > cost[size_t(at)] + 1e-3f) continue;  // a stale entry
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
                if (!di && !dj) continue;
                glm::ivec2 n = c + glm::ivec2(di, dj);
                if (!grid.Open(n.x, n.y)) continue;
                // No corner cutting: a diagonal step needs both cells beside it open.
                if (di && dj && (!grid.Open(c.x + di, c.y) || !grid.Open(c.x, c.y + dj))) continue;
                float step = di && dj ? 1.41421356f : 1.f;
                float through = cost[size_t(at)] + step;
                if (through >= cost[index(n)]) continue;
                cost[index(n)] = through;
                cameFrom[index(n)] = at;
                frontier.push({through + heuristic(n), static_cast<std::int32_t>(index(n))});
            }
    }
    if (!reached) return {};
    std::vector<Vec2> cellsOnWay;
    // Walks back from the goal. The start keeps cameFrom -1, since no step can beat its cost of 0,
    // and that ends the loop.
    for (std::int32_t at = static_cast<std::int32_t>(index(goal)); at >= 0;
         at = cameFrom[size_t(at)])
        cellsOnWay.push_back(grid.CentreOf({at % grid.width, at / grid.width}));
    std::reverse(cellsOnWay.begin(), cellsOnWay.end());
    // The last cell centre gives way to the exact target, which may itself lie in a closed cell.
    cellsOnWay.back() = to;
    // Pulled straight: from each point, on to the farthest one in plain sight.
    std::vector<Vec2> way;
    Vec2 anchor = from;
    size_t i = 0;
    while (i < cellsOnWay.size()) {
        // Starting from i guarantees progress even when nothing is in sight, as when `from` lies
        // in a closed cell. The scan doesn't stop at the first blocked point, because a later one
        // can be visible again.
        size_t farthest = i;
        for (size_t k = i + 1; k < cellsOnWay.size(); ++k)
            if (grid.Clear(anchor, cellsOnWay[k])) farthest = k;
        way.push_back(cellsOnWay[farthest]);
        anchor = cellsOnWay[farthest];
        i = farthest + 1;
    }
    return way;
}

namespace {

bool Solid(const Collider& c) {
    return !c.isTrigger && !c.attachedRigidbody();
}

}  // namespace

WalkGrid ScanWalkGrid(World& world, float cellMeters, float aheadMeters, float clearanceMeters) {
    WalkGrid grid;
    int groundLayer = world.NameToLayer("Ground");
    // The negated comparison also refuses a NaN cell size. The grid returned here has zero width
    // and no open cells.
    if (groundLayer < 0 || !(cellMeters > 0)) return grid;
    LayerMask ground{1u << groundLayer};
    LayerMask others{~ground.bits};
    // The bounds start inverted, so lo.x > hi.x after the loop means that no solid ground collider
    // was found.
    Vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (Collider* c : world.FindObjectsOfType<Collider>()) {
        if (!Solid(*c) || c->gameObject().layer() != groundLayer) continue;
        physics::Aabb b = c->bounds();
        lo = glm::min(lo, Vec2(b.min.x, b.min.z));
        hi = glm::max(hi, Vec2(b.max.x, b.max.z));
    }
    if (lo.x > hi.x) return grid;
    grid.origin = lo;
    grid.cellMeters = cellMeters;
    grid.width = static_cast<int>(std::ceil((hi.x - lo.x) / cellMeters));
    grid.depth = static_cast<int>(std::ceil((hi.y - lo.y) / cellMeters));
    grid.open.assign(size_t(grid.width) * grid.depth, 0);
    const Quat none(1, 0, 0, 0);
    auto groundAt = [&](Vec2 p) {
        // The probe covers heights from -0.5 to -0.1, just under the ground plane.
        return !Physics::OverlapBox({p.x, -0.3f, p.y}, {0.05f, 0.2f, 0.05f}, none, ground).empty();
    };
    // Scaled by 1/√2 so the diagonal probes lie as far out as the straight ones.
    const float diagonal = aheadMeters * 0.70710678f;
    const Vec2 around[8] = {{aheadMeters, 0},      {-aheadMeters, 0},     {0, aheadMeters},
                            {0, -aheadMeters},     {diagonal, diagonal},  {-diagonal, diagonal},
                            {diagonal, -diagonal}, {-diagonal, -diagonal}};
    for (int j = 0; j < grid.depth; ++j)
        for (int i = 0; i < grid.width; ++i) {
            Vec2 c = grid.CentreOf({i, j});
            bool open = groundAt(c);
            for (int k = 0; k < 8 && open; ++k) open = groundAt(c + around[k]);
            if (open)
                for (Collider* hit : Physics::OverlapBox(
                         {c.x, 1.1f, c.y}, {clearanceMeters, 0.9f, clearanceMeters}, none, others))
                    open = open && !Solid(*hit);
            grid.open[size_t(j) * grid.width + i] = open ? 1 : 0;
        }
    return grid;
}

std::uint64_t WalkGridStamp(World& world) {
    std::uint64_t stamp = 1469598103934665603ull;
    auto mix = [&](std::uint64_t v) { stamp = (stamp ^ v) * 1099511628211ull; };
    for (Collider* c : world.FindObjectsOfType<Collider>()) {
        if (!Solid(*c)) continue;
        physics::Aabb b = c->bounds();
        // Edges are rounded to quarter metres, so 2.10 gives 8 and 2.30 gives 9, and tiny jitter
        // mostly leaves the stamp alone. Heights aren't mixed in, and the result depends on the
        // order in which colliders are listed.
        for (float v : {b.min.x, b.min.z, b.max.x, b.max.z})
            mix(static_cast<std::uint64_t>(static_cast<std::int64_t>(std::lround(v * 4))));
    }
    return stamp;
}

}  // namespace floe
