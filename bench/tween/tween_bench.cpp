// 10,000 running tweens of a position (2 s, OutQuad), updated at 60 Hz on one core, in three forms:
//   BM_Floe   the engine's TweenSystem moving 10,000 Transforms
//   BM_Naive  a reference: one heap object per tween with a virtual update, a life check of
//             its target and a callback, moving the same kind of Transforms
//   BM_NaiveUsual  the usual naive reference: one heap object per tween, a virtual update, the
//             ease by function pointer and a std::function writing the position
//   BM_TransformWrites  only the writes of the same moves, positions precomputed, made through
//             Transform::SetPosition from a list of Transforms: what a tween system that
//             holds Transform pointers pays before it tweens anything (the engine's pass
//             writes the transforms' flat slots instead)
//   BM_Floor  a flat loop over arrays of vectors that moves no Transform at all
//   BM_FloorSoA  the same with one array per component, so it vectorises (the floor)
// Each timed iteration is one 60 Hz update of all tweens; tweens are re-made (untimed) before
// they would end, so every measured update has 10,000 running tweens. Before timing, the
// engine and the reference run side by side and must leave every object at the same place.
// The summary prints nanoseconds per tween per update and the ratios.
//
//   tween_bench            full run
//   tween_bench --short    quick run for CI

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/common/median_reporter.hpp"
#include "engine/tween/tween.hpp"

namespace {

using namespace floe;

constexpr int kTweens = 10000;
constexpr float kSeconds = 2;
constexpr double kFrame = 1.0 / 60;
constexpr int kUpdatesPerRun = 119;  // the 120th would complete them

std::vector<Vec3> Ends() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-50, 50);
    std::vector<Vec3> ends(kTweens);
    for (Vec3& e : ends) e = {d(rng), d(rng), d(rng)};
    return ends;
}

struct Scene {
    World world;
    std::vector<Transform*> transforms;
    std::vector<Vec3> ends = Ends();
    long completions = 0;
    Scene() {
        for (int i = 0; i < kTweens; ++i)
            transforms.push_back(&world.CreateGameObject("T")->transform());
    }
    void Reset() {
        for (Transform* t : transforms) t->SetPosition({0, 0, 0});
    }
};

// --- the engine ------------------------------------------------------------------------------

struct FloeRun {
    Scene scene;
    TweenSystem& system = scene.world.System<TweenSystem>();
    double now = 0;
    void Make() {
        scene.Reset();
        for (int i = 0; i < kTweens; ++i) {
            TweenSystem::Params s;
            s.kind = TweenSystem::Kind::Move;
            s.owner = s.transform = scene.transforms[i];
            s.end = Vec4(scene.ends[i], 0);
            s.seconds = kSeconds;
            s.madeAtSeconds = now;
            system.Start(std::move(s)).OnComplete([this] { ++scene.completions; });
        }
    }
    void Update() {
        now += kFrame;
        system.Step(now);
    }
    void Finish() {
        now += kSeconds;
        system.Step(now);
    }
};

// --- the reference ---------------------------------------------------------------------------

float NaiveEase(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::OutQuad:
            return t * (2 - t);
        default:
            return EaseValue(ease, t);
    }
}

class NaiveTween {
  public:
    virtual ~NaiveTween() = default;
    // False once finished (or its target is gone).
    virtual bool Update(float dt) = 0;
    std::function<void()> onComplete;
};

class NaiveMove final : public NaiveTween {
  public:
    NaiveMove(Transform& t, Vec3 end, float seconds) : target_(&t), to_(end), seconds_(seconds) {}
    bool Update(float dt) override {
        Transform* t = target_.Get();
        if (!t) return false;
        if (!started_) {
            from_ = t->position();
            started_ = true;
        }
        elapsed_ += dt;
        float p = elapsed_ >= seconds_ ? 1 : elapsed_ / seconds_;
        t->SetPosition(p >= 1 ? to_ : from_ + (to_ - from_) * NaiveEase(ease_, p));
        if (p < 1) return true;
        if (onComplete) onComplete();
        return false;
    }

  private:
    Ref<Transform> target_;
    Vec3 from_{0}, to_;
    float seconds_, elapsed_ = 0;
    Ease ease_ = Ease::OutQuad;
    bool started_ = false;
};

// Both references keep one heap object per tween and drop each once its update says it ended.
template <class TweenBase>
struct HeapTweenRun {
    Scene scene;
    std::vector<std::unique_ptr<TweenBase>> tweens;
    void Update() {
        size_t out = 0;
        for (size_t i = 0; i < tweens.size(); ++i)
            if (tweens[i]->Update(static_cast<float>(kFrame))) tweens[out++] = std::move(tweens[i]);
        tweens.resize(out);
    }
    void Finish() {
        while (!tweens.empty()) Update();
    }
};

struct NaiveRun : HeapTweenRun<NaiveTween> {
    void Make() {
        scene.Reset();
        for (int i = 0; i < kTweens; ++i) {
            auto t = std::make_unique<NaiveMove>(*scene.transforms[i], scene.ends[i], kSeconds);
            t->onComplete = [this] { ++scene.completions; };
            tweens.push_back(std::move(t));
        }
    }
};

// --- the usual naive reference ---------------------------------------------------------------

// How tweens are commonly written: one heap object per tween, a virtual update, the ease as a
// function pointer and a std::function that writes the value.
float OutQuadEase(float t) {
    return t * (2 - t);
}

class UsualTween {
  public:
    virtual ~UsualTween() = default;
    virtual bool Update(float dt) = 0;  // false once finished
    std::function<void()> onComplete;
};

class UsualMove final : public UsualTween {
  public:
    UsualMove(Vec3 from, Vec3 to, float seconds, float (*ease)(float),
              std::function<void(const Vec3&)> set)
        : from_(from), to_(to), seconds_(seconds), ease_(ease), set_(std::move(set)) {}
    bool Update(float dt) override {
        elapsed_ += dt;
        float p = elapsed_ >= seconds_ ? 1 : elapsed_ / seconds_;
        set_(from_ + (to_ - from_) * ease_(p));
        if (p < 1) return true;
        if (onComplete) onComplete();
        return false;
    }

  private:
    Vec3 from_, to_;
    float seconds_, elapsed_ = 0;
    float (*ease_)(float);
    std::function<void(const Vec3&)> set_;
};

struct UsualRun : HeapTweenRun<UsualTween> {
    void Make() {
        scene.Reset();
        for (int i = 0; i < kTweens; ++i) {
            Transform* t = scene.transforms[i];
            auto tween =
                std::make_unique<UsualMove>(t->position(), scene.ends[i], kSeconds, &OutQuadEase,
                                            [t](const Vec3& p) { t->SetPosition(p); });
            tween->onComplete = [this] { ++scene.completions; };
            tweens.push_back(std::move(tween));
        }
    }
};

// --- the Transform writes alone ---------------------------------------------------------------

struct WritesRun {
    Scene scene;
    std::vector<Vec3> positions[2];
    int frame = 0;
    void Make() {
        positions[0] = scene.ends;
        positions[1].assign(kTweens, Vec3(0));
    }
    void Update() {
        const std::vector<Vec3>& p = positions[++frame & 1];
        for (int i = 0; i < kTweens; ++i) scene.transforms[i]->SetPosition(p[i]);
    }
    void Finish() {}
};

// --- the floor -------------------------------------------------------------------------------

struct FloorRun {
    std::vector<Vec3> from, to, position;
    std::vector<float> elapsed;
    void Make() {
        to = Ends();
        from.assign(kTweens, Vec3(0));
        position.assign(kTweens, Vec3(0));
        elapsed.assign(kTweens, 0);
    }
    void Update() {
        const float dt = static_cast<float>(kFrame), inv = 1 / kSeconds;
        for (size_t i = 0; i < elapsed.size(); ++i) {
            float p = (elapsed[i] += dt) * inv;
            float e = p * (2 - p);
            position[i] = from[i] + (to[i] - from[i]) * e;
        }
        benchmark::DoNotOptimize(position.data());
    }
    void Finish() {}
};

// The same loop with every component in an array of its own, so it vectorises: the floor for
// any tween pass.
struct FloorSoARun {
    std::vector<float> fromX, fromY, fromZ, toX, toY, toZ, x, y, z, elapsed;
    void Make() {
        std::vector<Vec3> ends = Ends();
        auto fill = [](std::vector<float>& v, float value) { v.assign(kTweens, value); };
        for (auto* v : {&fromX, &fromY, &fromZ, &x, &y, &z, &elapsed}) fill(*v, 0);
        toX.resize(kTweens);
        toY.resize(kTweens);
        toZ.resize(kTweens);
        for (int i = 0; i < kTweens; ++i) {
            toX[i] = ends[i].x;
            toY[i] = ends[i].y;
            toZ[i] = ends[i].z;
        }
    }
    void Update() {
        const float dt = static_cast<float>(kFrame), inv = 1 / kSeconds;
        for (size_t i = 0; i < elapsed.size(); ++i) {
            float p = (elapsed[i] += dt) * inv;
            float e = p * (2 - p);
            x[i] = fromX[i] + (toX[i] - fromX[i]) * e;
            y[i] = fromY[i] + (toY[i] - fromY[i]) * e;
            z[i] = fromZ[i] + (toZ[i] - fromZ[i]) * e;
        }
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::DoNotOptimize(z.data());
    }
    void Finish() {}
};

template <class Run>
void Measure(benchmark::State& state) {
    Run run;
    run.Make();
    int updates = 0;
    for (auto _ : state) {
        if (updates == kUpdatesPerRun) {
            state.PauseTiming();
            run.Finish();
            run.Make();
            updates = 0;
            state.ResumeTiming();
        }
        run.Update();
        ++updates;
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
    state.counters["ns/tween/update"] = benchmark::Counter(
        static_cast<double>(kTweens),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Same moves through the engine and both references: every object must end up at the same
// place at every frame checked, and each must call every completion once.
bool Check() {
    FloeRun floe;
    NaiveRun naive;
    UsualRun usual;
    floe.Make();
    naive.Make();
    usual.Make();
    for (int frame = 1; frame <= 130; ++frame) {
        floe.Update();
        naive.Update();
        usual.Update();
        if (frame % 10 != 0) continue;
        for (int i = 0; i < kTweens; ++i) {
            Vec3 p = floe.scene.transforms[i]->position();
            for (const Scene* other : {&naive.scene, &usual.scene}) {
                Vec3 d = p - other->transforms[i]->position();
                if (glm::dot(d, d) > 1e-6f) {
                    std::printf("check: object %d differs at frame %d\n", i, frame);
                    return false;
                }
            }
        }
    }
    bool ok = floe.scene.completions == kTweens && naive.scene.completions == kTweens &&
              usual.scene.completions == kTweens && floe.system.RunningCount() == 0;
    std::printf("check: %d objects agree over 130 frames; completions %ld / %ld / %ld -> %s\n",
                kTweens, floe.scene.completions, naive.scene.completions, usual.scene.completions,
                ok ? "match" : "MISMATCH");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bool shortRun = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0)
            shortRun = true;
        else
            args.push_back(argv[i]);
    }
    if (!Check()) return 1;
    for (auto [name, fn] :
         {std::pair{"BM_Floe", &Measure<FloeRun>}, std::pair{"BM_Naive", &Measure<NaiveRun>},
          std::pair{"BM_NaiveUsual", &Measure<UsualRun>},
          std::pair{"BM_TransformWrites", &Measure<WritesRun>},
          std::pair{"BM_Floor", &Measure<FloorRun>},
          std::pair{"BM_FloorSoA", &Measure<FloorSoARun>}}) {
        auto* bench =
            benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kNanosecond)->UseRealTime();
        if (shortRun) {
            bench->MinTime(0.05);
        } else {
            // Other work on the machine shows up as outliers; the median of five resists them.
            bench->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);
        }
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::map<std::string, double> r;  // nanoseconds per tween per update
    for (const auto& [name, ns] : reporter.time) r[name] = ns / kTweens;
    bool all = r["BM_Floe"] > 0;
    for (const char* name :
         {"BM_Naive", "BM_NaiveUsual", "BM_TransformWrites", "BM_Floor", "BM_FloorSoA"})
        all = all && r.count(name);
    if (all) {
        std::printf(
            "per tween per update: engine %.2f ns; references: naive %.2f ns, usual naive %.2f ns, "
            "Transform writes alone %.2f ns, flat floor %.2f ns, structure-of-arrays floor %.2f "
            "ns\n"
            "engine is %.2fx faster than the naive reference and %.2fx faster than the usual one; "
            "it takes %.2fx the Transform writes alone, %.2fx the flat floor and %.2fx the "
            "structure-of-arrays floor (aim at most 2: %s)\n",
            r["BM_Floe"], r["BM_Naive"], r["BM_NaiveUsual"], r["BM_TransformWrites"], r["BM_Floor"],
            r["BM_FloorSoA"], r["BM_Naive"] / r["BM_Floe"], r["BM_NaiveUsual"] / r["BM_Floe"],
            r["BM_Floe"] / r["BM_TransformWrites"], r["BM_Floe"] / r["BM_Floor"],
            r["BM_Floe"] / r["BM_FloorSoA"],
            r["BM_Floe"] <= 2 * r["BM_FloorSoA"] ? "met" : "missed");
    }
    return 0;
}
