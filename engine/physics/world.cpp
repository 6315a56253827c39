// The fixed-step world. A step: each body's motion and reach (the box it can get to), kept
// lists of what lies near it (fixed colliders, other bodies) refreshed only when the reach leaves
// the box they were made for, then body by body in index order: push out of overlaps, sweep and
// slide, trigger pairs where it ended up; last, the enter and exit events.

#include "engine/physics/world.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/block_grid.hpp"
#include "engine/physics/hash_grid.hpp"
#include "engine/physics/motion.hpp"

namespace floe::physics {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr float kTouchUnits = 1e-5f;

// kFixed says that a collider may join the static grid, not that it is there already; Home tells
// where it is.
enum : std::uint8_t { kAlive = 1, kEnabled = 2, kTrigger = 4, kFixed = 8 };

// Where a collider is found by the broadphase.
enum class Home : std::uint8_t {
    None,   // removed or disabled
    Fixed,  // without a body and unchanged since added: the static grid
    Loose,  // without a body, moved or reshaped since added or waiting to be fixed: the hash grid
    Body,   // on a body: found through the bodies' reach boxes
};

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// True when `inner` lies within `outer`.
bool Contains(const Aabb& outer, const Aabb& inner) {
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
           outer.max.x >= inner.max.x && outer.max.y >= inner.max.y && outer.max.z >= inner.max.z;
}

bool AabbOverlap(const Aabb& a, const Aabb& b) {
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y &&
           a.min.z <= b.max.z && a.max.z >= b.min.z;
}

Aabb Grow(Aabb a, float by) {
    a.min -= glm::vec3(by);
    a.max += glm::vec3(by);
    return a;
}

// Each axis grows on one side only: a motion of (2, -1, 0) raises max.x by 2 and lowers min.y by
// 1, leaving the other four sides alone.
Aabb Swept(Aabb a, const glm::vec3& motion) {
    a.min += glm::min(motion, glm::vec3(0.0f));
    a.max += glm::max(motion, glm::vec3(0.0f));
    return a;
}

int CleanLayer(int layer) {
    return (layer >= 0 && layer < kLayerCount) ? layer : 0;
}

// Ordering the two indices gives a pair one key whichever side finds it: (7, 3) and (3, 7) both
// put 3 in the high half and 7 in the low half.
std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (std::uint64_t(a) << 32) | b;
}

}  // namespace

struct World::Impl {
    struct Hot {  // read by every query
        Aabb aabb;
        std::uint32_t body = kNone;
        std::uint8_t layer = 0;
        std::uint8_t flags = 0;
        Home home = Home::None;
    };
    struct Cold {  // what the narrow phase and moves read first
        WorldShape world;
        Pose pose;
        Shape shape;
        std::uint64_t userData = 0;
        std::uint32_t generation = 0;
    };
    // Per body and step.
    struct Plan {
        glm::vec3 motion{0.0f};
        float budget = 0.0f;  // depenetration allowed this step, units
        Aabb reach;           // every place the body's colliders can get to this step
        bool active = false;  // has an enabled collider
    };
    struct Body {
        Plan plan;  // of the current step
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        bool kinematic = false;
        bool gravity = true;
        bool alive = false;
        std::uint32_t generation = 0;
        std::vector<std::uint32_t> colliders;
        // Fixed colliders (bounds and index) whose bounds met `nearBox` when the static grid was
        // last asked (at `nearEpoch`); kept while the body's reach stays inside that box, so a
        // body that moves a little per step asks the grid only every few steps. Fixed colliders
        // never move, so their bounds stay true; those that have left the static grid since are
        // skipped when read.
        std::vector<BlockGrid::Entry> nearFixed;
        Aabb nearBox;
        std::uint32_t nearEpoch = 0;
        // Where the body is listed in `bodyGrid`: its reach of some earlier step, grown; kept
        // while its reach stays inside. `neighbors` are the bodies whose link boxes overlap it,
        // kept up to date by whichever of two bodies changes its box.
        Aabb linkBox;
        std::vector<std::uint32_t> neighbors;
    };
    WorldSettings settings;
    BlockGrid fixed;
    std::uint32_t fixedEpoch = 1;  // bumped on every rebuild of `fixed`
    std::size_t fixedLive = 0;     // colliders at home in the static grid
    std::size_t fixedStale = 0;    // static grid entries whose collider has left
    std::size_t pendingFixed = 0;  // loose colliders that may join the static grid
    HashGrid loose;
    std::size_t looseCount = 0;
    std::vector<Hot> hot;
    std::vector<Cold> cold;
    std::vector<Body> bodies;
    std::vector<std::uint32_t> freeColliders;
    std::vector<std::uint32_t> freeBodies;
    std::size_t liveColliders = 0;
    std::size_t liveBodies = 0;
    // One bit row per layer, kept symmetric by SetLayersCollide, which lets Collide read a single
    // direction.
    std::uint32_t matrix[kLayerCount];
    std::vector<std::uint64_t> pairs;  // sorted, overlapping after the last step
    std::vector<std::uint64_t> nextPairs;
    std::vector<TriggerEvent> events;
    StepStats stats;

    HashGrid bodyGrid;  // bodies by their link boxes
    std::vector<std::uint32_t> solids;
    std::vector<std::uint32_t> candidates;
    std::vector<std::uint32_t> touching;
    std::vector<BlockGrid::Entry> buildScratch;

    explicit Impl(const WorldSettings& s)
        : settings(s), loose(s.cellSizeMeters), bodyGrid(4.0f * s.cellSizeMeters) {
        if (!(settings.cellSizeMeters > 1e-3f) || !std::isfinite(settings.cellSizeMeters))
            settings.cellSizeMeters = 4.0f;
        if (!(settings.skinMeters >= 0.0f) || !std::isfinite(settings.skinMeters))
            settings.skinMeters = 0.005f;
        if (!(settings.maxDepenetrationSpeed >= 0.0f) ||
            !std::isfinite(settings.maxDepenetrationSpeed))
            settings.maxDepenetrationSpeed = 10.0f;
        if (!Finite(settings.gravity)) settings.gravity = glm::vec3(0.0f, -9.81f, 0.0f);
        settings.slideIterations = std::clamp(settings.slideIterations, 1, 16);
        std::fill(std::begin(matrix), std::end(matrix), kAllLayers);
    }

    bool UsesGrid() const { return settings.broadphase == Broadphase::Grid; }

    // The index is checked first because ids come from callers and may lie outside the arrays. The
    // generation then rejects an id whose slot has been given to a newer collider.
    bool Valid(ColliderId id) const {
        return id.index < hot.size() && (hot[id.index].flags & kAlive) &&
               cold[id.index].generation == id.generation;
    }
    bool Valid(BodyId id) const {
        return id.index < bodies.size() && bodies[id.index].alive &&
               bodies[id.index].generation == id.generation;
    }
    ColliderId IdOf(std::uint32_t index) const { return {index, cold[index].generation}; }

    bool Collide(std::uint32_t a, std::uint32_t b) const {
        return (matrix[hot[a].layer] >> hot[b].layer) & 1u;
    }

    // Moves a collider to the broadphase structure its state calls for. Colliders without a
    // body start loose; those that may be fixed are moved into the static grid in batches (see
    // EnsureFixed). Leaving the static grid only marks its entry stale.
    void Rehome(std::uint32_t c) {
        Hot& h = hot[c];
        Home want = Home::None;
        // A disabled collider gets no home at all, which is why the visitors of fixed and loose
        // colliders need not test the enabled flag.
        if ((h.flags & (kAlive | kEnabled)) == (kAlive | kEnabled)) {
            // The static grid cannot be entered from here. A collider already there may stay while
            // it keeps kFixed, and any other one without a body goes to the loose home first.
            want = h.body != kNone                                 ? Home::Body
                   : (h.home == Home::Fixed && (h.flags & kFixed)) ? Home::Fixed
                                                                   : Home::Loose;
        }
        if (want == h.home) return;
        if (h.home == Home::Fixed) {
            --fixedLive;
            ++fixedStale;
        }
        if (h.home == Home::Loose) {
            if (UsesGrid()) loose.Remove(c);
            --looseCount;
            if (h.flags & kFixed) --pendingFixed;
        }
        // Bookkeeping for the old home has to come before this line and that for the new home
        // after it. The flags must already hold their new values when this method is called.
        h.home = want;
        if (want == Home::Loose) {
            if (UsesGrid()) loose.Insert(c, h.aabb);
            ++looseCount;
            if (h.flags & kFixed) ++pendingFixed;
        }
    }
    // A collider without a body that changes is never fixed again.
    void Unfix(std::uint32_t c) {
        if (!(hot[c].flags & kFixed)) return;
        // The count is lowered before the flag goes, as Rehome would see no kFixed afterwards. A
        // collider leaving the static grid enters the hash grid with its old bounds, so callers
        // that change it call Refresh next.
        if (hot[c].home == Home::Loose) --pendingFixed;
        hot[c].flags &= std::uint8_t(~kFixed);
        Rehome(c);
    }

    // Rebuilds the static grid once enough colliders wait to join it or enough of its entries
    // went stale: a scene's worth of colliders added at once joins at the next step, while a few
    // added or removed during play wait in the hash grid instead of costing a rebuild each.
    void EnsureFixed() {
        const std::size_t threshold = std::max<std::size_t>(32, fixedLive / 4);
        if (pendingFixed < threshold && fixedStale < threshold) return;
        buildScratch.clear();
        for (std::uint32_t c = 0; c < hot.size(); ++c) {
            Hot& h = hot[c];
            if (h.home == Home::Loose && (h.flags & kFixed)) {
                if (UsesGrid()) loose.Remove(c);
                --looseCount;
                --pendingFixed;
                ++fixedLive;
                h.home = Home::Fixed;
            }
            if (h.home == Home::Fixed) buildScratch.push_back({h.aabb, c});
        }
        if (UsesGrid()) fixed.Build(buildScratch, settings.cellSizeMeters, 4096.0, 8.0);
        fixedStale = 0;
        ++fixedEpoch;
    }

    // Visit the colliders of one home whose bounds overlap `box`; for the fixed ones, those near
    // body `bi` (`box` must lie within its reach).
    template <class F>
    void ForEachNearFixed(std::uint32_t bi, const Aabb& box, F&& f) {
        if (fixedLive == 0) return;
        if (UsesGrid()) {
            for (const BlockGrid::Entry& e : bodies[bi].nearFixed)
                if (AabbOverlap(e.bounds, box) && hot[e.id].home == Home::Fixed) f(e.id);
            return;
        }
        for (std::uint32_t id = 0; id < hot.size(); ++id)
            if (hot[id].home == Home::Fixed && AabbOverlap(hot[id].aabb, box)) f(id);
    }
    template <class F>
    void ForEachFixed(const Aabb& box, F&& f) {
        if (fixedLive == 0) return;
        if (UsesGrid()) {
            fixed.Query(box, [&](std::uint32_t id) {
                if (hot[id].home == Home::Fixed) f(id);  // skips stale entries
            });
            return;
        }
        for (std::uint32_t id = 0; id < hot.size(); ++id)
            if (hot[id].home == Home::Fixed && AabbOverlap(hot[id].aabb, box)) f(id);
    }
    template <class F>
    void ForEachLoose(const Aabb& box, F&& f) {
        if (looseCount == 0) return;
        if (UsesGrid()) {
            loose.Query(box, [&](std::uint32_t id) {
                if (AabbOverlap(hot[id].aabb, box)) f(id);
            });
            return;
        }
        for (std::uint32_t id = 0; id < hot.size(); ++id)
            if (hot[id].home == Home::Loose && AabbOverlap(hot[id].aabb, box)) f(id);
    }

    // Recomputes in dependency order: world shape, then bounds, then the hash grid entry. There is
    // no update for the static grid, so a fixed collider must go through Unfix first.
    void Refresh(std::uint32_t c) {
        cold[c].world = PlaceShape(cold[c].shape, cold[c].pose);
        hot[c].aabb = BoundsOf(cold[c].world);
        if (hot[c].home == Home::Loose && UsesGrid()) loose.Update(c, hot[c].aabb);
    }

    // Erasing keeps the list sorted, which the merges in UpdateTriggers depend on. No Exit event
    // is sent for the dropped pairs.
    void DropPairsOf(std::uint32_t c) {
        std::erase_if(pairs, [c](std::uint64_t key) {
            return std::uint32_t(key >> 32) == c || std::uint32_t(key) == c;
        });
    }

    // Shifts the cached shapes and bounds instead of placing the shapes again, which is enough
    // because a body has no rotation. Colliders on bodies are in neither grid, so no grid needs
    // updating.
    void Translate(Body& b, const glm::vec3& d) {
        b.position += d;
        for (std::uint32_t c : b.colliders) {
            cold[c].pose.position += d;
            cold[c].world.center += d;
            hot[c].aabb.min += d;
            hot[c].aabb.max += d;
        }
    }

    // Leaves the home untouched, so the caller has to run Rehome when the collider lives on. The
    // find must succeed, which holds as long as `body` and the body's list agree.
    void Detach(std::uint32_t c) {
        std::uint32_t bi = hot[c].body;
        if (bi == kNone) return;
        auto& list = bodies[bi].colliders;
        list.erase(std::find(list.begin(), list.end(), c));
        hot[c].body = kNone;
    }

    // Velocity, motion and reach of a body, and the fixed colliders near it (for both the move
    // and the trigger pass).
    void Prepare(std::uint32_t bi, float dt) {
        Body& b = bodies[bi];
        Plan& p = b.plan;
        p = Plan{};
        if (!b.kinematic) {
            if (b.gravity) b.velocity += settings.gravity * dt;
            if (!Finite(b.velocity)) b.velocity = glm::vec3(0.0f);
            p.motion = b.velocity * dt;
            p.budget = settings.maxDepenetrationSpeed * dt;
        }
        for (std::uint32_t c : b.colliders) {
            if (!(hot[c].flags & kEnabled)) continue;
            p.reach.min = p.active ? glm::min(p.reach.min, hot[c].aabb.min) : hot[c].aabb.min;
            p.reach.max = p.active ? glm::max(p.reach.max, hot[c].aabb.max) : hot[c].aabb.max;
            p.active = true;
        }
        if (!p.active) return;
        // Whatever turns the slide takes, the path is no longer than the motion plus the push-out.
        p.reach = Grow(p.reach, glm::length(p.motion) + p.budget + 2.0f * settings.skinMeters);
        if (UsesGrid() && (b.nearEpoch != fixedEpoch || !Contains(b.nearBox, p.reach))) {
            b.nearBox = Grow(p.reach, 0.25f * settings.cellSizeMeters);
            b.nearEpoch = fixedEpoch;
            b.nearFixed.clear();
            ForEachFixed(b.nearBox, [&](std::uint32_t id) {
                b.nearFixed.push_back({hot[id].aabb, id});
            });
        }
    }

    // Takes a body out of the link boxes and its neighbours' lists.
    void Unlink(std::uint32_t bi) {
        if (!bodyGrid.Contains(bi)) return;
        bodyGrid.Remove(bi);
        DropNeighbors(bi);
    }
    void DropNeighbors(std::uint32_t bi) {
        for (std::uint32_t other : bodies[bi].neighbors) std::erase(bodies[other].neighbors, bi);
        bodies[bi].neighbors.clear();
    }
    // Gives a body a new link box around its reach and finds its neighbours again.
    void Relink(std::uint32_t bi) {
        Body& b = bodies[bi];
        DropNeighbors(bi);
        b.linkBox = Grow(b.plan.reach, 0.5f * settings.cellSizeMeters);
        bodyGrid.Update(bi, b.linkBox);
        bodyGrid.Query(b.linkBox, [&](std::uint32_t other) {
            if (other == bi || !AabbOverlap(bodies[other].linkBox, b.linkBox)) return;
            b.neighbors.push_back(other);
            bodies[other].neighbors.push_back(bi);
        });
    }

    // Keeps the link boxes around the bodies' reach. Two bodies can meet during the step only
    // if their reach boxes overlap; a body's reach lies within its link box, so the bodies it
    // can meet are among its neighbours, which change only when a body leaves its link box
    // (every few steps for one that moves a little per step).
    void UpdateLinkBoxes() {
        if (!UsesGrid()) return;
        for (std::uint32_t bi = 0; bi < bodies.size(); ++bi) {
            const Body& b = bodies[bi];
            if (!b.alive || !b.plan.active) {
                Unlink(bi);
            } else if (!bodyGrid.Contains(bi) || !Contains(b.linkBox, b.plan.reach)) {
                Relink(bi);
            }
        }
    }

    // Visits the colliders near body `bi`'s reach on the other bodies whose reach overlaps it.
    template <class F>
    void ForEachLinked(std::uint32_t bi, F&& f) {
        const Aabb& reach = bodies[bi].plan.reach;
        auto visit = [&](std::uint32_t other) {
            const Body& o = bodies[other];
            if (other == bi || !o.alive || !o.plan.active || !AabbOverlap(reach, o.plan.reach))
                return;
            for (std::uint32_t id : o.colliders)
                if ((hot[id].flags & kEnabled) && AabbOverlap(hot[id].aabb, reach)) f(id);
        };
        if (UsesGrid()) {
            for (std::uint32_t other : bodies[bi].neighbors) visit(other);
        } else {
            for (std::uint32_t other = 0; other < bodies.size(); ++other) visit(other);
        }
    }

    // What body `bi` can meet this step, in one pass over what lies within its reach: the
    // solids its own solids collide with (`candidates`, for the move) and what can form a
    // trigger pair with it (`touching`; of other bodies only those placed already).
    void GatherNear(std::uint32_t bi) {
        solids.clear();
        std::uint32_t solidLayers = 0;  // layers that some solid of the body collides with
        bool hasTrigger = false;
        for (std::uint32_t c : bodies[bi].colliders) {
            if (!(hot[c].flags & kEnabled)) continue;
            if (hot[c].flags & kTrigger) {
                hasTrigger = true;
            } else {
                solids.push_back(c);
                solidLayers |= matrix[hot[c].layer];
            }
        }
        candidates.clear();
        touching.clear();
        auto consider = [&](std::uint32_t id, bool placed) {
            const Hot& o = hot[id];
            const bool trigger = o.flags & kTrigger;
            if (!trigger && ((solidLayers >> o.layer) & 1u)) candidates.push_back(id);
            if ((trigger || hasTrigger) && placed) touching.push_back(id);
        };
        const Aabb& reach = bodies[bi].plan.reach;
        ForEachNearFixed(bi, reach, [&](std::uint32_t id) { consider(id, true); });
        ForEachLoose(reach, [&](std::uint32_t id) { consider(id, true); });
        ForEachLinked(bi, [&](std::uint32_t id) { consider(id, hot[id].body < bi); });
    }

    void Move(std::uint32_t bi) {
        Body& b = bodies[bi];
        Plan& p = b.plan;
        const float skin = settings.skinMeters;
        glm::vec3 motion = p.motion;
        float budget = p.budget;
        if (candidates.empty()) {
            Translate(b, motion);
            return;
        }
        // Index order makes the outcome independent of how the broadphase lists them.
        std::sort(candidates.begin(), candidates.end());

        for (std::uint32_t c : candidates) {
            for (std::uint32_t s : solids) {
                if (budget <= 0.0f || !Collide(s, c) || !AabbOverlap(hot[s].aabb, hot[c].aabb))
                    continue;
                Separation sep;
                if (!Penetration(cold[s].world, cold[c].world, sep)) continue;
                Translate(b, sep.normal * PushOutDistance(sep, skin, budget));
                motion = WithoutInto(motion, sep.normal);
                b.velocity = WithoutInto(b.velocity, sep.normal);
                ++stats.depenetrations;
            }
        }

        SlidePlanes planes;
        glm::vec3 rest = motion;
        for (int iter = 0; iter < settings.slideIterations; ++iter) {
            if (glm::dot(rest, rest) <= 1e-14f) break;
            float bestT = 2.0f;
            glm::vec3 bestNormal(0.0f);
            for (std::uint32_t s : solids) {
                Aabb swept = Grow(Swept(hot[s].aabb, rest), skin);
                for (std::uint32_t c : candidates) {
                    if (!Collide(s, c) || !AabbOverlap(swept, hot[c].aabb)) continue;
                    SweepHit hit;
                    if (Sweep(cold[s].world, rest, cold[c].world, skin, hit) && hit.t < bestT) {
                        bestT = hit.t;
                        bestNormal = hit.normal;
                    }
                }
            }
            if (bestT > 1.0f) {
                Translate(b, rest);
                break;
            }
            Translate(b, rest * bestT);
            rest *= 1.0f - bestT;
            ++stats.slideHits;
            b.velocity = WithoutInto(b.velocity, bestNormal);
            rest = planes.Clip(rest, bestNormal);
        }
    }

    // Trigger pairs of body `bi` once it has reached its place for this step. A pair is
    // tracked when one side is a trigger, one side belongs to a body and the layers collide.
    // Bodies are placed in index order, so a pair of two bodies is found from the later one.
    void FindTriggerPairs(std::uint32_t bi) {
        for (std::uint32_t c : bodies[bi].colliders) {
            const Hot& hc = hot[c];
            if (!(hc.flags & kEnabled)) continue;
            const Aabb q = Grow(hc.aabb, kTouchUnits);
            for (std::uint32_t id : touching) {
                const Hot& o = hot[id];
                if (!AabbOverlap(o.aabb, q) || !((hc.flags | o.flags) & kTrigger) ||
                    !Collide(c, id))
                    continue;
                if (Overlaps(cold[c].world, cold[id].world)) nextPairs.push_back(PairKey(c, id));
            }
        }
    }

    // Events from the pairs of this step against those of the last one.
    void UpdateTriggers() {
        std::sort(nextPairs.begin(), nextPairs.end());
        nextPairs.erase(std::unique(nextPairs.begin(), nextPairs.end()), nextPairs.end());

        auto event = [&](TriggerEvent::Kind kind, std::uint64_t key) {
            events.push_back({kind, IdOf(std::uint32_t(key >> 32)), IdOf(std::uint32_t(key))});
        };
        // Two merges of the sorted lists: first the pairs that ended, then the ones that began.
        std::size_t i = 0, j = 0;
        while (i < pairs.size()) {
            while (j < nextPairs.size() && nextPairs[j] < pairs[i]) ++j;
            if (j == nextPairs.size() || nextPairs[j] != pairs[i])
                event(TriggerEvent::Kind::Exit, pairs[i]);
            ++i;
        }
        i = j = 0;
        while (j < nextPairs.size()) {
            while (i < pairs.size() && pairs[i] < nextPairs[j]) ++i;
            if (i == pairs.size() || pairs[i] != nextPairs[j])
                event(TriggerEvent::Kind::Enter, nextPairs[j]);
            ++j;
        }
        pairs.swap(nextPairs);
        stats.triggerPairs = int(pairs.size());
    }

    void Step(float dt) {
        events.clear();
        stats = {};
        if (!(dt > 0.0f) || !std::isfinite(dt)) return;
        EnsureFixed();
        for (std::uint32_t bi = 0; bi < bodies.size(); ++bi) {
            if (bodies[bi].alive) {
                Prepare(bi, dt);
            } else {
                bodies[bi].plan = Plan{};
            }
        }
        UpdateLinkBoxes();
        nextPairs.clear();
        for (std::uint32_t bi = 0; bi < bodies.size(); ++bi) {
            Body& b = bodies[bi];
            if (!b.alive) continue;
            if (!b.plan.active) {
                if (!b.kinematic) Translate(b, b.plan.motion);
                continue;
            }
            GatherNear(bi);
            if (!b.kinematic) Move(bi);
            FindTriggerPairs(bi);
        }
        UpdateTriggers();
    }
};

World::World(const WorldSettings& settings) : impl_(std::make_unique<Impl>(settings)) {}
// Defined here, where Impl is a complete type, because destroying the owned Impl requires that.
World::~World() = default;
World::World(World&&) noexcept = default;
World& World::operator=(World&&) noexcept = default;

const WorldSettings& World::Settings() const {
    return impl_->settings;
}

BodyId World::AddBody(const BodyDesc& desc) {
    Impl& m = *impl_;
    std::uint32_t index;
    if (!m.freeBodies.empty()) {
        index = m.freeBodies.back();
        m.freeBodies.pop_back();
    } else {
        index = std::uint32_t(m.bodies.size());
        m.bodies.emplace_back();
    }
    Impl::Body& b = m.bodies[index];
    b.position = Finite(desc.position) ? desc.position : glm::vec3(0.0f);
    b.velocity = Finite(desc.velocity) ? desc.velocity : glm::vec3(0.0f);
    b.kinematic = desc.isKinematic;
    b.gravity = desc.useGravity;
    b.alive = true;
    b.colliders.clear();
    b.nearFixed.clear();
    b.nearEpoch = 0;  // ask the static grid on the first step
    ++m.liveBodies;
    return {index, b.generation};
}

void World::RemoveBody(BodyId id) {
    Impl& m = *impl_;
    if (!m.Valid(id)) return;
    Impl::Body& b = m.bodies[id.index];
    std::vector<std::uint32_t> orphans = std::move(b.colliders);
    b.colliders.clear();
    for (std::uint32_t c : orphans) {
        m.hot[c].body = kNone;
        m.Rehome(c);
    }
    m.Unlink(id.index);
    b.alive = false;
    ++b.generation;
    m.freeBodies.push_back(id.index);
    --m.liveBodies;
}

bool World::IsValid(BodyId id) const {
    return impl_->Valid(id);
}

glm::vec3 World::BodyPosition(BodyId id) const {
    return impl_->Valid(id) ? impl_->bodies[id.index].position : glm::vec3(0.0f);
}

void World::SetBodyPosition(BodyId id, const glm::vec3& position) {
    Impl& m = *impl_;
    if (!m.Valid(id) || !Finite(position)) return;
    Impl::Body& b = m.bodies[id.index];
    // A teleport without sweeping: colliders shift by the same offset, and any overlap it creates
    // is left to the push-out of later steps. The exact position is then stored to drop the
    // rounding of the offset.
    m.Translate(b, position - b.position);
    b.position = position;
}

glm::vec3 World::BodyVelocity(BodyId id) const {
    return impl_->Valid(id) ? impl_->bodies[id.index].velocity : glm::vec3(0.0f);
}

void World::SetBodyVelocity(BodyId id, const glm::vec3& velocity) {
    // A non-finite velocity stops the body, whereas SetBodyPosition ignores a non-finite position
    // and keeps the old one.
    if (impl_->Valid(id))
        impl_->bodies[id.index].velocity = Finite(velocity) ? velocity : glm::vec3(0.0f);
}

bool World::BodyIsKinematic(BodyId id) const {
    return impl_->Valid(id) && impl_->bodies[id.index].kinematic;
}

void World::SetBodyKinematic(BodyId id, bool isKinematic) {
    if (impl_->Valid(id)) impl_->bodies[id.index].kinematic = isKinematic;
}

bool World::BodyUsesGravity(BodyId id) const {
    return impl_->Valid(id) && impl_->bodies[id.index].gravity;
}

void World::SetBodyGravity(BodyId id, bool useGravity) {
    if (impl_->Valid(id)) impl_->bodies[id.index].gravity = useGravity;
}

ColliderId World::AddCollider(const ColliderDesc& desc) {
    Impl& m = *impl_;
    std::uint32_t index;
    if (!m.freeColliders.empty()) {
        index = m.freeColliders.back();
        m.freeColliders.pop_back();
    } else {
        index = std::uint32_t(m.hot.size());
        m.hot.emplace_back();
        m.cold.emplace_back();
    }
    Impl::Cold& c = m.cold[index];
    Impl::Hot& h = m.hot[index];
    c.shape = desc.shape;
    c.pose = desc.pose;
    if (!Finite(c.pose.position)) c.pose.position = glm::vec3(0.0f);
    c.userData = desc.userData;
    h.layer = std::uint8_t(CleanLayer(desc.layer));
    h.flags =
        std::uint8_t(kAlive | (desc.enabled ? kEnabled : 0) | (desc.isTrigger ? kTrigger : 0));
    h.body = kNone;
    // An invalid body id is not an error: the collider is added without a body. The pose is used
    // as a world pose in both cases, and the body's position is not added to it.
    if (m.Valid(desc.body)) {
        h.body = desc.body.index;
        m.bodies[desc.body.index].colliders.push_back(index);
    } else {
        h.flags |= kFixed;
    }
    c.world = PlaceShape(c.shape, c.pose);
    h.aabb = BoundsOf(c.world);
    h.home = Home::None;
    m.Rehome(index);
    ++m.liveColliders;
    return {index, c.generation};
}

void World::RemoveCollider(ColliderId id) {
    Impl& m = *impl_;
    if (!m.Valid(id)) return;
    std::uint32_t c = id.index;
    m.hot[c].flags = 0;
    m.Rehome(c);
    // The body link and the old home are read by these calls, so the slot is reset only after
    // them.
    m.Detach(c);
    // Tracked pairs hold bare indices, so one left behind would be credited to the next collider
    // that gets this slot.
    m.DropPairsOf(c);
    m.hot[c] = Impl::Hot{};
    ++m.cold[c].generation;
    m.freeColliders.push_back(c);
    --m.liveColliders;
}

bool World::IsValid(ColliderId id) const {
    return impl_->Valid(id);
}

ColliderDesc World::ColliderInfo(ColliderId id) const {
    const Impl& m = *impl_;
    ColliderDesc d;
    if (!m.Valid(id)) return d;
    const Impl::Cold& c = m.cold[id.index];
    const Impl::Hot& h = m.hot[id.index];
    d.shape = c.shape;
    d.pose = c.pose;
    // The stored index is enough to rebuild a valid id, because RemoveBody clears the link of
    // every collider it leaves behind.
    if (h.body != kNone) d.body = {h.body, m.bodies[h.body].generation};
    d.layer = h.layer;
    d.isTrigger = h.flags & kTrigger;
    d.enabled = h.flags & kEnabled;
    d.userData = c.userData;
    return d;
}

WorldShape World::ColliderWorldShape(ColliderId id) const {
    return impl_->Valid(id) ? impl_->cold[id.index].world : WorldShape{};
}

void World::SetColliderPose(ColliderId id, const Pose& pose) {
    Impl& m = *impl_;
    if (!m.Valid(id) || !Finite(pose.position)) return;
    const Pose& old = m.cold[id.index].pose;
    // Setting the same pose again must not cost a collider its place in the static grid, so it
    // returns before Unfix.
    if (old.position == pose.position && old.rotation == pose.rotation) return;
    m.Unfix(id.index);
    m.cold[id.index].pose = pose;
    m.Refresh(id.index);
}

void World::SetColliderShape(ColliderId id, const Shape& shape) {
    Impl& m = *impl_;
    if (!m.Valid(id)) return;
    m.Unfix(id.index);
    m.cold[id.index].shape = shape;
    m.Refresh(id.index);
}

void World::SetColliderEnabled(ColliderId id, bool enabled) {
    Impl& m = *impl_;
    if (!m.Valid(id)) return;
    Impl::Hot& h = m.hot[id.index];
    // Without a real change nothing is rehomed. A collider that keeps kFixed while disabled waits
    // to join the static grid again once enabled.
    if (bool(h.flags & kEnabled) == enabled) return;
    h.flags = std::uint8_t(enabled ? (h.flags | kEnabled) : (h.flags & ~kEnabled));
    m.Rehome(id.index);
    // Dropped at once, so the next step sends no Exit; after enabling again, a pair that still
    // overlaps is reported as a new Enter.
    if (!enabled) m.DropPairsOf(id.index);
}

void World::SetColliderTrigger(ColliderId id, bool isTrigger) {
    if (!impl_->Valid(id)) return;
    std::uint8_t& flags = impl_->hot[id.index].flags;
    // The home does not depend on this flag, so no Rehome is needed. Pairs are gathered anew each
    // step, and the change shows up there as Enter or Exit.
    flags = std::uint8_t(isTrigger ? (flags | kTrigger) : (flags & ~kTrigger));
}

void World::SetColliderLayer(ColliderId id, int layer) {
    if (impl_->Valid(id)) impl_->hot[id.index].layer = std::uint8_t(CleanLayer(layer));
}

void World::SetColliderBody(ColliderId id, BodyId body) {
    Impl& m = *impl_;
    if (!m.Valid(id)) return;
    // Unfix comes first so that the collider leaves the static grid for good. Rehome waits until
    // the new body is set, since the body decides the home, and an invalid body id simply
    // detaches.
    m.Unfix(id.index);
    m.Detach(id.index);
    if (m.Valid(body)) {
        m.hot[id.index].body = body.index;
        m.bodies[body.index].colliders.push_back(id.index);
    }
    m.Rehome(id.index);
}

void World::SetColliderUserData(ColliderId id, std::uint64_t userData) {
    if (impl_->Valid(id)) impl_->cold[id.index].userData = userData;
}

void World::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return;
    Impl& m = *impl_;
    if (collide) {
        // Both rows are written to keep the matrix symmetric: for layers 2 and 5, bit 5 of row 2
        // and bit 2 of row 5.
        m.matrix[a] |= 1u << b;
        m.matrix[b] |= 1u << a;
    } else {
        m.matrix[a] &= ~(1u << b);
        m.matrix[b] &= ~(1u << a);
    }
}

bool World::LayersCollide(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (impl_->matrix[a] >> b) & 1u;
}

void World::Step(float dt) {
    impl_->Step(dt);
}

std::span<const TriggerEvent> World::TriggerEvents() const {
    // The span looks into the live list, so it is good until the next Step, which clears and
    // refills it.
    return impl_->events;
}

const StepStats& World::LastStepStats() const {
    return impl_->stats;
}

void World::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                       const glm::quat& rotation, std::uint32_t layerMask, bool queriesHitTriggers,
                       std::vector<ColliderId>& hits) const {
    Shape box;
    box.kind = ShapeKind::Box;
    box.halfExtents = halfExtents;
    OverlapShape(PlaceShape(box, Pose{center, rotation}), layerMask, queriesHitTriggers, hits);
}

void World::OverlapShape(const WorldShape& shape, std::uint32_t layerMask, bool queriesHitTriggers,
                         std::vector<ColliderId>& hits) const {
    Impl& m = *impl_;
    hits.clear();
    if (!Finite(shape.center)) return;
    // Borrows the scratch list that Move fills, so its contents do not last beyond the call.
    std::vector<std::uint32_t>& found = m.candidates;
    found.clear();
    const Aabb box = Grow(BoundsOf(shape), kTouchUnits);
    // Lets colliders added since the last step join the static grid before the query, so a scene
    // can be queried efficiently before its first step.
    m.EnsureFixed();
    auto consider = [&](std::uint32_t id) {
        const Impl::Hot& o = m.hot[id];
        // The caller's mask alone decides which layers count; the collision matrix is not
        // consulted here.
        if (!((layerMask >> o.layer) & 1u)) return;
        if ((o.flags & kTrigger) && !queriesHitTriggers) return;
        if (Overlaps(shape, m.cold[id].world)) found.push_back(id);
    };
    m.ForEachFixed(box, consider);
    m.ForEachLoose(box, consider);
    // Bodies are few and move every step; a plain scan of their colliders is cheapest.
    for (const Impl::Body& b : m.bodies)
        for (std::uint32_t id : b.colliders)
            if ((m.hot[id].flags & kEnabled) && AabbOverlap(m.hot[id].aabb, box)) consider(id);
    // Index order makes the result the same in either broadphase mode. No duplicates need
    // removing, because a collider has one home at a time.
    std::sort(found.begin(), found.end());
    hits.reserve(found.size());
    for (std::uint32_t id : found) hits.push_back(m.IdOf(id));
}

std::size_t World::BodyCount() const {
    return impl_->liveBodies;
}
std::size_t World::ColliderCount() const {
    return impl_->liveColliders;
}

}  // namespace floe::physics
