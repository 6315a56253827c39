// The frame loop's cost per component: 10,000 objects, each with one component whose frame step
// does a trivial amount of work, against a bare loop of virtual calls over separately allocated
// objects doing the same work (the reference, measured in the same run).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/core.hpp"

namespace {

constexpr int kObjects = 10000;

class Spinner : public floe::Component {
  public:
    FLOE_COMPONENT(Spinner)
    float angle = 0;
    void Update() override { angle += 0.5f; }
};

struct Base {
    virtual ~Base() = default;
    virtual void Update() = 0;
};
struct Plain : Base {
    float angle = 0;
    void Update() override { angle += 0.5f; }
};

void BM_VirtualCallReference(benchmark::State& state) {
    std::vector<std::unique_ptr<Base>> objects;
    // Interleave other allocations so the objects do not sit packed together.
    std::vector<std::unique_ptr<char[]>> padding;
    for (int i = 0; i < kObjects; ++i) {
        objects.push_back(std::make_unique<Plain>());
        padding.push_back(std::make_unique<char[]>(64 + (i % 7) * 16));
    }
    for (auto _ : state) {
        for (auto& o : objects) o->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["ns_per_call"] = benchmark::Counter(
        static_cast<double>(kObjects),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FrameLoop(benchmark::State& state) {
    floe::World world;
    floe::Log::SetEcho(false);
    for (int i = 0; i < kObjects; ++i) world.CreateGameObject("Spinner")->AddComponent<Spinner>();
    world.Frame(1 / 60.f);  // starts run here, not in the measured frames
    for (auto _ : state) {
        world.Frame(1 / 60.f);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["ns_per_component"] = benchmark::Counter(
        static_cast<double>(kObjects),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A frame where every rule of the lifecycle is busy: objects activated and deactivated, new ones
// starting, some destroyed at the end of the frame, a routine waiting on each tenth object.
class Busy : public floe::Component {
  public:
    FLOE_COMPONENT(Busy)
    float angle = 0;
    void Update() override { angle += 0.5f; }
    floe::Routine Wait() {
        for (;;) co_await floe::WaitForSeconds(0.5);
    }
};

void BM_FrameLoopWithChurn(benchmark::State& state) {
    floe::World world;
    floe::Log::SetEcho(false);
    std::vector<floe::GameObject*> objects;
    for (int i = 0; i < kObjects; ++i) {
        auto* go = world.CreateGameObject("Busy");
        auto* b = go->AddComponent<Busy>();
        if (i % 10 == 0) b->StartRoutine(b->Wait());
        objects.push_back(go);
    }
    world.Frame(1 / 60.f);
    std::mt19937 rng(3);
    for (auto _ : state) {
        for (int k = 0; k < 20; ++k) {
            auto* go = objects[rng() % objects.size()];
            go->SetActive(!go->activeSelf());
        }
        for (int k = 0; k < 5; ++k) {
            size_t i = rng() % objects.size();
            world.Destroy(objects[i]);
            objects[i] = world.CreateGameObject("Busy");
            objects[i]->AddComponent<Busy>();
        }
        world.Frame(1 / 60.f);
    }
    state.counters["ns_per_component"] = benchmark::Counter(
        static_cast<double>(kObjects),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Other work on the machine shows up as outliers; the median of five resists them.
BENCHMARK(BM_VirtualCallReference)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameLoop)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameLoopWithChurn)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// Runs the benchmarks, then prints the per-component costs as a ratio to the reference.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    struct Reporter : benchmark::ConsoleReporter {
        std::map<std::string, double> perItem;
        void ReportRuns(const std::vector<Run>& runs) override {
            ConsoleReporter::ReportRuns(runs);
            for (const Run& r : runs) {
                if (r.error_occurred || r.run_type != Run::RT_Aggregate ||
                    r.aggregate_name != "median")
                    continue;
                double ns = r.GetAdjustedRealTime() / kObjects;
                if (r.time_unit == benchmark::kMicrosecond) ns *= 1e3;
                if (r.time_unit == benchmark::kMillisecond) ns *= 1e6;
                perItem[r.run_name.function_name] = ns;
            }
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ref = reporter.perItem["BM_VirtualCallReference"];
    double loop = reporter.perItem["BM_FrameLoop"];
    double churn = reporter.perItem["BM_FrameLoopWithChurn"];
    if (ref > 0 && loop > 0)
        std::printf(
            "per component per frame (medians): frame loop %.2f ns, with churn %.2f ns, bare "
            "virtual calls %.2f ns; the frame loop costs %.2fx the reference (%.2fx with churn); "
            "with churn the step takes %.2fx the steady one (aim at most 1.5: %s)\n",
            loop, churn, ref, loop / ref, churn / ref, churn / loop,
            churn <= 1.5 * loop ? "met" : "missed");
    benchmark::Shutdown();
    return 0;
}
