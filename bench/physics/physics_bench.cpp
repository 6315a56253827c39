// One fixed physics step of 0.02 s: 200 bodies (half spheres, half boxes) moving at 5 units/s
// among 5,000 static boxes and 1,000 trigger boxes scattered over 500 x 500 units, sliding along
// what they hit and entering and leaving triggers. The reference is the same world checking every
// pair instead of using the grid. Before timing, both worlds run the same steps side by side and
// must agree on every enter and exit (and every body position); the summary prints the counts and
// the grid step as a multiple of the reference.
//
//   physics_bench            full run
//   physics_bench --short    quick run for CI (fewer checked steps, short timing)

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/world.hpp"

namespace {

using namespace floe::physics;

constexpr float kStepSeconds = 0.02f;
constexpr float kSpeed = 5.0f;
constexpr float kArea = 500.0f;
constexpr int kBodies = 200;
constexpr int kStaticBoxes = 5000;
constexpr int kTriggerBoxes = 1000;

struct Mover {
    BodyId body;
    glm::vec3 heading;
    glm::vec3 lastPosition;
    std::uint32_t seed;
};

// The world plus the driver that plays the game's part: it sets each body's velocity every step,
// turns bodies back at the edge of the area and turns bodies that are stuck.
struct Workload {
    World world;
    std::vector<Mover> movers;
    long long enters = 0;
    long long exits = 0;
    long long slideHits = 0;

    explicit Workload(Broadphase broadphase) : world(Settings(broadphase)) {
        std::mt19937 rng(2024);
        std::uniform_real_distribution<float> where(0.0f, kArea), half(0.5f, 2.0f),
            tall(0.5f, 1.5f), yaw(0.0f, 360.0f), zone(1.0f, 3.0f);
        auto yawed = [&]() { return glm::quat(glm::radians(glm::vec3(0.0f, yaw(rng), 0.0f))); };
        for (int i = 0; i < kStaticBoxes; ++i) {
            ColliderDesc d;
            d.shape.kind = ShapeKind::Box;
            d.shape.halfExtents = {half(rng), tall(rng), half(rng)};
            d.pose = {{where(rng), d.shape.halfExtents.y, where(rng)}, yawed()};
            world.AddCollider(d);
        }
        for (int i = 0; i < kTriggerBoxes; ++i) {
            ColliderDesc d;
            d.shape.kind = ShapeKind::Box;
            d.shape.halfExtents = {zone(rng), 1.0f, zone(rng)};
            d.pose = {{where(rng), 1.0f, where(rng)}, yawed()};
            d.isTrigger = true;
            d.layer = 1;
            world.AddCollider(d);
        }
        for (int i = 0; i < kBodies; ++i) {
            float a = glm::radians(yaw(rng));
            glm::vec3 at(where(rng), 0.6f, where(rng));
            Mover m{{}, {std::cos(a), 0.0f, std::sin(a)}, at, std::uint32_t(i * 7919 + 1)};
            BodyDesc b;
            b.position = at;
            b.useGravity = false;
            m.body = world.AddBody(b);
            ColliderDesc d;
            d.body = m.body;
            d.pose.position = at;
            d.layer = 2;
            if (i % 2 == 0) {
                d.shape.kind = ShapeKind::Sphere;
                d.shape.radius = 0.5f;
            } else {
                d.shape.kind = ShapeKind::Box;
                d.shape.halfExtents = glm::vec3(0.4f);
            }
            world.AddCollider(d);
            movers.push_back(m);
        }
    }

    static WorldSettings Settings(Broadphase broadphase) {
        WorldSettings s;
        s.broadphase = broadphase;
        return s;
    }

    void Step() {
        for (Mover& m : movers) {
            glm::vec3 p = world.BodyPosition(m.body);
            float moved = glm::length(p - m.lastPosition);
            m.lastPosition = p;
            if (moved < 0.3f * kSpeed * kStepSeconds) {
                m.seed = m.seed * 1664525u + 1013904223u;
                float a = float(m.seed >> 8) * (6.2831853f / 16777216.0f);
                m.heading = {std::cos(a), 0.0f, std::sin(a)};
            }
            if ((p.x < 0.0f && m.heading.x < 0.0f) || (p.x > kArea && m.heading.x > 0.0f))
                m.heading.x = -m.heading.x;
            if ((p.z < 0.0f && m.heading.z < 0.0f) || (p.z > kArea && m.heading.z > 0.0f))
                m.heading.z = -m.heading.z;
            world.SetBodyVelocity(m.body, m.heading * kSpeed);
        }
        world.Step(kStepSeconds);
        for (const TriggerEvent& e : world.TriggerEvents())
            ++(e.kind == TriggerEvent::Kind::Enter ? enters : exits);
        slideHits += world.LastStepStats().slideHits;
    }
};

struct CheckResult {
    int steps = 0;
    long long enters = 0, exits = 0, refEnters = 0, refExits = 0, slideHits = 0;
    bool positionsMatch = true;
};

CheckResult Check(int steps) {
    Workload grid(Broadphase::Grid), all(Broadphase::AllPairs);
    CheckResult r;
    r.steps = steps;
    for (int i = 0; i < steps; ++i) {
        grid.Step();
        all.Step();
        for (int b = 0; b < kBodies; ++b)
            r.positionsMatch = r.positionsMatch && grid.world.BodyPosition(grid.movers[b].body) ==
                                                       all.world.BodyPosition(all.movers[b].body);
    }
    r.enters = grid.enters;
    r.exits = grid.exits;
    r.refEnters = all.enters;
    r.refExits = all.exits;
    r.slideHits = grid.slideHits;
    return r;
}

void RunSteps(benchmark::State& state, Broadphase broadphase) {
    Workload w(broadphase);
    for (int i = 0; i < 50; ++i) w.Step();  // settle the bodies that start inside boxes
    long long enters0 = w.enters, exits0 = w.exits, slides0 = w.slideHits;
    for (auto _ : state) w.Step();
    double steps = double(state.iterations());
    state.counters["enters/step"] = double(w.enters - enters0) / steps;
    state.counters["exits/step"] = double(w.exits - exits0) / steps;
    state.counters["slides/step"] = double(w.slideHits - slides0) / steps;
}

void BM_StepGrid(benchmark::State& state) {
    RunSteps(state, Broadphase::Grid);
}
void BM_StepAllPairs(benchmark::State& state) {
    RunSteps(state, Broadphase::AllPairs);
}

// Keeps the time per step of each case: the median of the repetitions when there are several.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> msPerStep;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            // Both cases run in microseconds.
            if (median || single)
                msPerStep[run.run_name.function_name] = run.GetAdjustedRealTime() / 1e3;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    bool shortRun = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0) {
            shortRun = true;
        } else {
            args.push_back(argv[i]);
        }
    }
    for (auto* bench : {benchmark::RegisterBenchmark("BM_StepGrid", BM_StepGrid),
                        benchmark::RegisterBenchmark("BM_StepAllPairs", BM_StepAllPairs)}) {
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

    CheckResult check = Check(shortRun ? 150 : 1500);
    bool same =
        check.enters == check.refEnters && check.exits == check.refExits && check.positionsMatch;
    std::printf(
        "check over %d steps: grid %lld enters / %lld exits, all-pairs %lld enters / %lld exits, "
        "%lld slide hits, positions %s -> %s\n",
        check.steps, check.enters, check.exits, check.refEnters, check.refExits, check.slideHits,
        check.positionsMatch ? "identical" : "DIFFER", same ? "match" : "MISMATCH");
    if (!same || check.enters == 0 || check.exits == 0 || check.slideHits == 0) {
        std::printf("the workload must produce matching, non-zero enter/exit and slide counts\n");
        return 1;
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto grid = reporter.msPerStep.find("BM_StepGrid");
    auto all = reporter.msPerStep.find("BM_StepAllPairs");
    if (grid != reporter.msPerStep.end() && all != reporter.msPerStep.end() && grid->second > 0.0) {
        double ratio = all->second / grid->second;
        std::printf(
            "grid step %.4f ms (target under 0.05 ms: %s), all-pairs step %.4f ms: grid is "
            "%.1fx faster than the all-pairs reference (aim 60x: %s)\n",
            grid->second, grid->second < 0.05 ? "met" : "missed", all->second, ratio,
            ratio >= 60.0 ? "met" : "missed");
    }
    return 0;
}
