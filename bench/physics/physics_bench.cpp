// One fixed physics step of 0.02 s: 200, 400 or 800 bodies (half spheres, half boxes) moving at
// 5 units/s among 5,000 static boxes and 1,000 trigger boxes scattered over 500 x 500 units,
// sliding along what they hit and entering and leaving triggers. See README.md beside this file.
//
//   BM_World/N       the engine's physics::World
//   BM_PlainGrid/N   the reference: a plain uniform grid over the same scene with the same
//                    push-out, slides and enter/exit events
//   BM_AllPairs/200  the world checking every pair instead of using its broadphase
//
// Before timing, the world and the plain grid run the same steps side by side and must agree on
// every body position and every enter and exit of every step (at 200 bodies the all-pairs world
// too); the summary prints the counts and each step time as a ratio to the plain grid's.
//
//   physics_bench            full run
//   physics_bench --short    quick run for CI (fewer checked steps, short timing)
//   physics_bench --no-check timing only, for profiles

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/common/median_reporter.hpp"
#include "engine/physics/motion.hpp"
#include "engine/physics/world.hpp"

namespace {

using namespace floe::physics;

constexpr float kStepSeconds = 0.02f;
constexpr float kSpeed = 5.0f;
constexpr float kArea = 500.0f;
constexpr int kStaticBoxes = 5000;
constexpr int kTriggerBoxes = 1000;
constexpr int kMoverCounts[] = {200, 400, 800};

// ---- The scene --------------------------------------------------------------------------------

struct Placed {
    Shape shape;
    Pose pose;
};

struct SceneSpec {
    std::vector<Placed> statics;   // colliders 0 .. 4999
    std::vector<Placed> triggers;  // colliders 5000 .. 5999, layer 1
    std::vector<Placed> movers;    // one body each, colliders from 6000, layer 2
    std::vector<glm::vec3> headings;
};

SceneSpec MakeScene(int movers) {
    SceneSpec s;
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> where(0.0f, kArea), half(0.5f, 2.0f), tall(0.5f, 1.5f),
        yaw(0.0f, 360.0f), zone(1.0f, 3.0f);
    auto yawed = [&]() { return glm::quat(glm::radians(glm::vec3(0.0f, yaw(rng), 0.0f))); };
    for (int i = 0; i < kStaticBoxes; ++i) {
        Placed p;
        p.shape.kind = ShapeKind::Box;
        p.shape.halfExtents = {half(rng), tall(rng), half(rng)};
        p.pose = {{where(rng), p.shape.halfExtents.y, where(rng)}, yawed()};
        s.statics.push_back(p);
    }
    for (int i = 0; i < kTriggerBoxes; ++i) {
        Placed p;
        p.shape.kind = ShapeKind::Box;
        p.shape.halfExtents = {zone(rng), 1.0f, zone(rng)};
        p.pose = {{where(rng), 1.0f, where(rng)}, yawed()};
        s.triggers.push_back(p);
    }
    for (int i = 0; i < movers; ++i) {
        float a = glm::radians(yaw(rng));
        Placed p;
        p.pose.position = {where(rng), 0.6f, where(rng)};
        if (i % 2 == 0) {
            p.shape.kind = ShapeKind::Sphere;
            p.shape.radius = 0.5f;
        } else {
            p.shape.kind = ShapeKind::Box;
            p.shape.halfExtents = glm::vec3(0.4f);
        }
        s.movers.push_back(p);
        s.headings.push_back({std::cos(a), 0.0f, std::sin(a)});
    }
    return s;
}

// What the game does each step: set each body's velocity, turn bodies back at the edge of the
// area and give bodies that got stuck a new heading.
struct Driver {
    std::vector<glm::vec3> headings, last;
    std::vector<std::uint32_t> seeds;

    explicit Driver(const SceneSpec& s) : headings(s.headings) {
        for (std::size_t i = 0; i < s.movers.size(); ++i) {
            last.push_back(s.movers[i].pose.position);
            seeds.push_back(std::uint32_t(i * 7919 + 1));
        }
    }
    template <class Sim>
    void Steer(Sim& sim) {
        for (std::size_t i = 0; i < headings.size(); ++i) {
            glm::vec3 p = sim.Position(i), &h = headings[i];
            float moved = glm::length(p - last[i]);
            last[i] = p;
            if (moved < 0.3f * kSpeed * kStepSeconds) {
                seeds[i] = seeds[i] * 1664525u + 1013904223u;
                float a = float(seeds[i] >> 8) * (6.2831853f / 16777216.0f);
                h = {std::cos(a), 0.0f, std::sin(a)};
            }
            if ((p.x < 0.0f && h.x < 0.0f) || (p.x > kArea && h.x > 0.0f)) h.x = -h.x;
            if ((p.z < 0.0f && h.z < 0.0f) || (p.z > kArea && h.z > 0.0f)) h.z = -h.z;
            sim.SetVelocity(i, h * kSpeed);
        }
    }
};

// An enter (true) or exit of the pair (a, b), a the lower collider index.
struct Event {
    bool enter;
    std::uint32_t a, b;
    friend bool operator==(const Event&, const Event&) = default;
};

// ---- The engine's world -----------------------------------------------------------------------

struct WorldSim {
    World world;
    std::vector<BodyId> bodies;
    std::vector<Event> events;

    WorldSim(const SceneSpec& s, Broadphase broadphase) : world(Settings(broadphase)) {
        for (const Placed& p : s.statics) world.AddCollider({p.shape, p.pose});
        for (const Placed& p : s.triggers) {
            ColliderDesc d{p.shape, p.pose};
            d.isTrigger = true;
            d.layer = 1;
            world.AddCollider(d);
        }
        for (const Placed& p : s.movers) {
            BodyDesc b;
            b.position = p.pose.position;
            b.useGravity = false;
            ColliderDesc d{p.shape, p.pose};
            d.body = world.AddBody(b);
            d.layer = 2;
            world.AddCollider(d);
            bodies.push_back(d.body);
        }
    }
    static WorldSettings Settings(Broadphase broadphase) {
        WorldSettings s;
        s.broadphase = broadphase;
        return s;
    }
    glm::vec3 Position(std::size_t i) const { return world.BodyPosition(bodies[i]); }
    void SetVelocity(std::size_t i, glm::vec3 v) { world.SetBodyVelocity(bodies[i], v); }
    void Step() {
        world.Step(kStepSeconds);
        events.clear();
        for (const TriggerEvent& e : world.TriggerEvents())
            events.push_back({e.kind == TriggerEvent::Kind::Enter, e.a.index, e.b.index});
    }
    int SlideHits() const { return world.LastStepStats().slideHits; }
};

// ---- The reference: a plain uniform grid -------------------------------------------------------

// Cells of 4 units over the static colliders' bounds. Static boxes and triggers are binned once
// into a compressed row table (per cell a run of indices in one array); the bodies' reach boxes
// are binned into a list per cell at the start of every step (only the cells used last step are
// cleared). A stamp per collider skips the ones listed in several cells. One query per body and
// step finds both what it can hit and the triggers it can touch. Moves and trigger pairs follow
// the world's rules (bodies in index order, each pushed out of what it overlaps and then slid
// along what it hits), built from the same shape functions, so the positions and events must
// come out identical.
class PlainGrid {
  public:
    explicit PlainGrid(const SceneSpec& s) {
        for (const Placed& p : s.statics) AddFixed(p, false);
        for (const Placed& p : s.triggers) AddFixed(p, true);
        for (const Placed& p : s.movers) {
            Body b;
            b.shape = PlaceShape(p.shape, p.pose);
            b.box = BoundsOf(b.shape);
            b.position = p.pose.position;
            bodies_.push_back(b);
        }
        Aabb all = fixed_[0].box;
        for (const Fixed& f : fixed_) {
            all.min = glm::min(all.min, f.box.min);
            all.max = glm::max(all.max, f.box.max);
        }
        origin_ = all.min;
        for (int k = 0; k < 3; ++k) counts_[k] = int((all.max[k] - all.min[k]) / kCell) + 1;
        BinFixed();
        stamps_.assign(fixed_.size() + bodies_.size(), 0u);
    }

    glm::vec3 Position(std::size_t i) const { return bodies_[i].position; }
    void SetVelocity(std::size_t i, glm::vec3 v) { bodies_[i].velocity = v; }
    int SlideHits() const { return slideHits_; }
    std::vector<Event> events;

    void Step() {
        const float dt = kStepSeconds;
        slideHits_ = 0;
        reach_.clear();
        for (Body& b : bodies_) {
            b.motion = b.velocity * dt;
            b.budget = kMaxDepenetrationSpeed * dt;
            Aabb r = b.box;
            float grow = glm::length(b.motion) + b.budget + 2.0f * kSkin;
            r.min -= glm::vec3(grow);
            r.max += glm::vec3(grow);
            reach_.push_back(r);
        }
        BinBodies();
        next_.clear();
        for (std::size_t i = 0; i < bodies_.size(); ++i) Move(std::uint32_t(i));
        Triggers();
    }

  private:
    static constexpr float kCell = 4.0f, kInvCell = 1.0f / kCell;
    static constexpr std::uint32_t kNoNode = ~0u;
    static constexpr float kSkin = 0.005f;  // the world's defaults
    static constexpr float kMaxDepenetrationSpeed = 10.0f;
    static constexpr int kSlideIterations = 4;

    struct Fixed {
        WorldShape shape;
        Aabb box;
        bool trigger;
    };
    struct Body {
        WorldShape shape;
        Aabb box;
        glm::vec3 position, velocity{0.0f}, motion{0.0f};
        float budget = 0.0f;
    };

    void AddFixed(const Placed& p, bool trigger) {
        WorldShape w = PlaceShape(p.shape, p.pose);
        fixed_.push_back({w, BoundsOf(w), trigger});
    }
    std::uint32_t BodyCollider(std::uint32_t body) const {
        return std::uint32_t(fixed_.size()) + body;
    }

    // Inclusive cell range of a box, clamped into the grid (boxes outside share the edge cells).
    void Cells(const Aabb& b, int lo[3], int hi[3]) const {
        for (int k = 0; k < 3; ++k) {
            float top = float(counts_[k] - 1);
            lo[k] = int(std::clamp((b.min[k] - origin_[k]) * kInvCell, 0.0f, top));
            hi[k] = int(std::clamp((b.max[k] - origin_[k]) * kInvCell, 0.0f, top));
        }
    }
    std::size_t CellIndex(int x, int y, int z) const {
        return (std::size_t(z) * std::size_t(counts_[1]) + std::size_t(y)) *
                   std::size_t(counts_[0]) +
               std::size_t(x);
    }
    template <class F>
    void ForCells(const Aabb& b, F&& f) const {
        int lo[3], hi[3];
        Cells(b, lo, hi);
        for (int z = lo[2]; z <= hi[2]; ++z)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int x = lo[0]; x <= hi[0]; ++x) f(CellIndex(x, y, z));
    }
    // Counting sort of the fixed boxes into cells, once: start[c] .. start[c + 1] index items.
    void BinFixed() {
        fixedStart_.assign(std::size_t(counts_[0]) * counts_[1] * counts_[2] + 1, 0u);
        for (const Fixed& f : fixed_) ForCells(f.box, [&](std::size_t c) { ++fixedStart_[c + 1]; });
        for (std::size_t c = 1; c < fixedStart_.size(); ++c) fixedStart_[c] += fixedStart_[c - 1];
        fixedItems_.resize(fixedStart_.back());
        std::vector<std::uint32_t> fill(fixedStart_.begin(), fixedStart_.end() - 1);
        for (std::uint32_t i = 0; i < fixed_.size(); ++i)
            ForCells(fixed_[i].box, [&](std::size_t c) { fixedItems_[fill[c]++] = i; });
        bodyHead_.assign(fixedStart_.size() - 1, kNoNode);
    }
    // The bodies' reach boxes, every step: a linked list per cell; only the cells used last
    // step are cleared.
    void BinBodies() {
        for (std::size_t c : usedCells_) bodyHead_[c] = kNoNode;
        usedCells_.clear();
        nodes_.clear();
        for (std::uint32_t i = 0; i < reach_.size(); ++i)
            ForCells(reach_[i], [&](std::size_t c) {
                if (bodyHead_[c] == kNoNode) usedCells_.push_back(c);
                nodes_.push_back({i, bodyHead_[c]});
                bodyHead_[c] = std::uint32_t(nodes_.size() - 1);
            });
    }
    static bool Overlap(const Aabb& a, const Aabb& b) {
        return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y &&
               a.max.y >= b.min.y && a.min.z <= b.max.z && a.max.z >= b.min.z;
    }
    std::uint32_t NextStamp() {
        if (++stamp_ == 0) {
            std::fill(stamps_.begin(), stamps_.end(), 0u);
            stamp_ = 1;
        }
        return stamp_;
    }

    void Translate(Body& b, const glm::vec3& d) {
        b.position += d;
        b.shape.center += d;
        b.box.min += d;
        b.box.max += d;
    }
    const WorldShape& ShapeOf(std::uint32_t c) const {
        return c < fixed_.size() ? fixed_[c].shape : bodies_[c - fixed_.size()].shape;
    }
    const Aabb& BoxOf(std::uint32_t c) const {
        return c < fixed_.size() ? fixed_[c].box : bodies_[c - fixed_.size()].box;
    }

    void Move(std::uint32_t bi) {
        Body& b = bodies_[bi];
        const Aabb& reach = reach_[bi];
        const std::uint32_t self = BodyCollider(bi);
        candidates_.clear();
        triggers_.clear();
        const std::uint32_t stamp = NextStamp();
        ForCells(reach, [&](std::size_t cell) {
            for (std::uint32_t k = fixedStart_[cell]; k < fixedStart_[cell + 1]; ++k) {
                std::uint32_t f = fixedItems_[k];
                if (stamps_[f] == stamp) continue;
                stamps_[f] = stamp;
                if (!Overlap(fixed_[f].box, reach)) continue;
                (fixed_[f].trigger ? triggers_ : candidates_).push_back(f);
            }
            for (std::uint32_t n = bodyHead_[cell]; n != kNoNode; n = nodes_[n].next) {
                std::uint32_t c = BodyCollider(nodes_[n].body);
                if (c == self || stamps_[c] == stamp) continue;
                stamps_[c] = stamp;
                if (Overlap(BoxOf(c), reach)) candidates_.push_back(c);
            }
        });
        glm::vec3 motion = b.motion;
        if (candidates_.empty()) {
            Translate(b, motion);
            TouchTriggers(bi);
            return;
        }
        std::sort(candidates_.begin(), candidates_.end());
        float budget = b.budget;
        for (std::uint32_t c : candidates_) {
            Separation sep;
            if (budget <= 0.0f || !Overlap(b.box, BoxOf(c)) ||
                !Penetration(b.shape, ShapeOf(c), sep))
                continue;
            Translate(b, sep.normal * PushOutDistance(sep, kSkin, budget));
            motion = WithoutInto(motion, sep.normal);
            b.velocity = WithoutInto(b.velocity, sep.normal);
        }
        SlidePlanes planes;
        glm::vec3 rest = motion;
        for (int iter = 0; iter < kSlideIterations; ++iter) {
            if (glm::dot(rest, rest) <= 1e-14f) break;
            SweepHit best{2.0f};
            Aabb swept = b.box;
            swept.min += glm::min(rest, glm::vec3(0.0f)) - glm::vec3(kSkin);
            swept.max += glm::max(rest, glm::vec3(0.0f)) + glm::vec3(kSkin);
            for (std::uint32_t c : candidates_) {
                SweepHit hit;
                if (Overlap(swept, BoxOf(c)) && Sweep(b.shape, rest, ShapeOf(c), kSkin, hit) &&
                    hit.t < best.t)
                    best = hit;
            }
            if (best.t > 1.0f) {
                Translate(b, rest);
                break;
            }
            Translate(b, rest * best.t);
            rest *= 1.0f - best.t;
            ++slideHits_;
            b.velocity = WithoutInto(b.velocity, best.normal);
            rest = planes.Clip(rest, best.normal);
        }
        TouchTriggers(bi);
    }

    // The triggers met by the body's reach, tested where it ended up (triggers never move).
    void TouchTriggers(std::uint32_t bi) {
        const Body& b = bodies_[bi];
        Aabb q = b.box;
        q.min -= glm::vec3(1e-5f);
        q.max += glm::vec3(1e-5f);
        for (std::uint32_t f : triggers_)
            if (Overlap(fixed_[f].box, q) && Overlaps(b.shape, fixed_[f].shape))
                next_.push_back((std::uint64_t(f) << 32) | BodyCollider(bi));
    }

    void Triggers() {
        std::sort(next_.begin(), next_.end());
        events.clear();
        std::set_difference(pairs_.begin(), pairs_.end(), next_.begin(), next_.end(),
                            std::back_inserter(scratch_));
        for (std::uint64_t key : scratch_)
            events.push_back({false, std::uint32_t(key >> 32), std::uint32_t(key)});
        scratch_.clear();
        std::set_difference(next_.begin(), next_.end(), pairs_.begin(), pairs_.end(),
                            std::back_inserter(scratch_));
        for (std::uint64_t key : scratch_)
            events.push_back({true, std::uint32_t(key >> 32), std::uint32_t(key)});
        scratch_.clear();
        pairs_.swap(next_);
    }

    std::vector<Fixed> fixed_;
    std::vector<Body> bodies_;
    glm::vec3 origin_{0.0f};
    int counts_[3] = {1, 1, 1};
    std::vector<std::uint32_t> fixedStart_, fixedItems_;
    struct Node {
        std::uint32_t body, next;
    };
    std::vector<std::uint32_t> bodyHead_;  // per cell: first node, or kNoNode
    std::vector<Node> nodes_;
    std::vector<std::size_t> usedCells_;
    std::vector<std::uint32_t> stamps_;
    std::uint32_t stamp_ = 0;
    std::vector<Aabb> reach_;
    std::vector<std::uint32_t> candidates_, triggers_;
    std::vector<std::uint64_t> pairs_, next_, scratch_;
    int slideHits_ = 0;
};

// ---- Checks -----------------------------------------------------------------------------------

template <class Sim>
struct Scenario {
    Sim sim;
    Driver driver;
    long long enters = 0, exits = 0, slideHits = 0;
    template <class... Args>
    explicit Scenario(const SceneSpec& s, Args... args) : sim(s, args...), driver(s) {}
    void Step() {
        driver.Steer(sim);
        sim.Step();
        for (const Event& e : sim.events) ++(e.enter ? enters : exits);
        slideHits += sim.SlideHits();
    }
};

struct CheckResult {
    long long enters = 0, exits = 0, slideHits = 0;
    int firstMismatch = -1;  // step, or -1 when everything agreed
};

// Runs both side by side; any difference in a position or an event list stops the check.
template <class A, class B>
CheckResult Compare(Scenario<A>& a, Scenario<B>& b, int movers, int steps) {
    CheckResult r;
    for (int step = 0; step < steps && r.firstMismatch < 0; ++step) {
        a.Step();
        b.Step();
        bool same = a.sim.events == b.sim.events;
        for (int i = 0; i < movers && same; ++i)
            same = a.sim.Position(std::size_t(i)) == b.sim.Position(std::size_t(i));
        if (!same) r.firstMismatch = step;
    }
    r.enters = a.enters;
    r.exits = a.exits;
    r.slideHits = a.slideHits;
    return r;
}

bool Check(int steps) {
    bool ok = true;
    for (int movers : kMoverCounts) {
        SceneSpec scene = MakeScene(movers);
        Scenario<WorldSim> world(scene, Broadphase::Grid);
        Scenario<PlainGrid> plain(scene);
        CheckResult r = Compare(world, plain, movers, steps);
        bool good = r.firstMismatch < 0 && r.enters > 0 && r.exits > 0 && r.slideHits > 0;
        std::printf(
            "check, %d bodies, %d steps: world vs plain grid %s; %lld enters, %lld exits, "
            "%lld slide hits\n",
            movers, steps,
            r.firstMismatch < 0 ? "identical"
                                : ("DIFFER from step " + std::to_string(r.firstMismatch)).c_str(),
            r.enters, r.exits, r.slideHits);
        ok = ok && good;
    }
    SceneSpec scene = MakeScene(kMoverCounts[0]);
    Scenario<WorldSim> grid(scene, Broadphase::Grid), all(scene, Broadphase::AllPairs);
    CheckResult r = Compare(grid, all, kMoverCounts[0], steps / 4);
    std::printf("check, %d bodies, %d steps: world vs all pairs %s\n", kMoverCounts[0], steps / 4,
                r.firstMismatch < 0 ? "identical" : "DIFFER");
    return ok && r.firstMismatch < 0;
}

// ---- Benchmarks -------------------------------------------------------------------------------

template <class Sim, class... Args>
void Measure(benchmark::State& state, Args... args) {
    SceneSpec scene = MakeScene(int(state.range(0)));
    Scenario<Sim> run(scene, args...);
    for (int i = 0; i < 50; ++i) run.Step();  // settle the bodies that start inside boxes
    long long enters0 = run.enters, exits0 = run.exits, slides0 = run.slideHits;
    for (auto _ : state) run.Step();
    double steps = double(state.iterations());
    state.counters["enters/step"] = double(run.enters - enters0) / steps;
    state.counters["exits/step"] = double(run.exits - exits0) / steps;
    state.counters["slides/step"] = double(run.slideHits - slides0) / steps;
}

void BM_World(benchmark::State& state) {
    Measure<WorldSim>(state, Broadphase::Grid);
}
void BM_PlainGrid(benchmark::State& state) {
    Measure<PlainGrid>(state);
}
void BM_AllPairs(benchmark::State& state) {
    Measure<WorldSim>(state, Broadphase::AllPairs);
}

}  // namespace

int main(int argc, char** argv) {
    bool shortRun = false, check = true;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0) {
            shortRun = true;
        } else if (std::strcmp(argv[i], "--no-check") == 0) {
            check = false;
        } else {
            args.push_back(argv[i]);
        }
    }
    std::vector<benchmark::internal::Benchmark*> benches;
    for (int movers : kMoverCounts) {
        benches.push_back(benchmark::RegisterBenchmark("BM_World", BM_World)->Arg(movers));
        benches.push_back(benchmark::RegisterBenchmark("BM_PlainGrid", BM_PlainGrid)->Arg(movers));
    }
    benches.push_back(benchmark::RegisterBenchmark("BM_AllPairs", BM_AllPairs)->Arg(200));
    for (auto* bench : benches) {
        bench->Unit(benchmark::kMicrosecond)->UseRealTime();
        if (shortRun) {
            bench->MinTime(0.05);
        } else {
            // Other work on the machine shows up as outliers; the median of five resists them.
            bench->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
        }
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());

    if (check && !Check(shortRun ? 150 : 1500)) {
        std::printf("the world and its references must agree, with enters, exits and slides\n");
        return 1;
    }

    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::map<std::string, double> ms;  // per step
    for (const auto& [name, us] : reporter.time) ms[name] = us / 1e3;
    for (int movers : kMoverCounts) {
        std::string n = std::to_string(movers);
        if (!ms.count("BM_World/" + n) || !ms.count("BM_PlainGrid/" + n)) continue;
        double world = ms["BM_World/" + n], plain = ms["BM_PlainGrid/" + n];
        std::printf(
            "%4d bodies: world %.4f ms, plain grid %.4f ms: the world takes %.2fx the "
            "plain grid's time (aim at most 1: %s)\n",
            movers, world, plain, world / plain, world <= plain ? "met" : "missed");
    }
    if (ms.count("BM_World/200") && ms.count("BM_AllPairs/200"))
        std::printf(" 200 bodies: all pairs %.4f ms, %.0fx the world's time\n",
                    ms["BM_AllPairs/200"], ms["BM_AllPairs/200"] / ms["BM_World/200"]);
    return 0;
}
