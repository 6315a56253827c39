// A level of three snow islands carved by the boat's cutter at the end of every second frame:
// the whole simulated frame (island measures, carve, re-mesh, blocks, tweens, everything else),
// against the same level's frame without a finger on the screen. See README.md beside this file.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/settings/settings.hpp"
#include "engine/voxel/voxel.hpp"
#include "game/boot.hpp"
#include "game/islands/SnowLand.hpp"

namespace {

using namespace floe;
using Clock = std::chrono::steady_clock;

constexpr float kDt = 1.f / 60;
// One pass: the boat crosses each island in rows for this many frames.
constexpr int kFramesPerIsland = 240;
constexpr int kIslands = 3;
constexpr int kPassFrames = kFramesPerIsland * kIslands;

struct Level {
    std::unique_ptr<World> world;
    Transform* player = nullptr;
    std::vector<SnowLand*> islands;
};

Level LoadLevel() {
    Log::SetEcho(false);  // the fixture has no HUD counters; their complaints are not the subject
    Level level;
    level.world = std::make_unique<World>();
    SetCurrentSettings(std::make_unique<MemorySettingsStore>());
    Input::Reset();
    SetAssetRoot(std::string(FLOE_SOURCE_DIR) + "/bench/islands/fixtures");
    std::string error;
    if (!PrepareWorld(*level.world, error)) {
        std::fprintf(stderr, "islands_bench: %s\n", error.c_str());
        return {};
    }
    ResetGameStatics();
    level.world->LoadScene("Level");
    level.world->ApplyPendingSceneLoad();
    if (level.world->failed()) {
        std::fprintf(stderr, "islands_bench: %s\n", level.world->failure().c_str());
        return {};
    }
    level.player = &level.world->FindByPath("/Player")->transform();
    for (int i = 0; i < kIslands; ++i)
        level.islands.push_back(
            level.world->FindByPath("/Level/Parts/Part0/Islands/Island" + std::to_string(i))
                ->GetComponent<SnowLand>());
    // Settle: the first frames build every island's meshes and take their reference sizes.
    for (int f = 0; f < 3; ++f) {
        Input::BeginFrame(*level.world);
        level.world->Frame(kDt);
    }
    return level;
}

// Boat position at frame f of a pass: rows 2.4 m apart across island f / kFramesPerIsland,
// 0.2 m per frame (12 m/s), so that every carve reaches fresh snow.
Vec3 BoatAt(const Level& level, int f) {
    int i = std::min(f / kFramesPerIsland, kIslands - 1);
    int g = f % kFramesPerIsland;
    constexpr int kPerRow = 60;
    int row = g / kPerRow, col = g % kPerRow;
    if (row % 2) col = kPerRow - 1 - col;
    Vec3 centre = level.islands[size_t(i)]->transform().position();
    return centre + Vec3(-6.f + 0.2f * float(col), 0, -3.6f + 2.4f * float(row));
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
double Percentile(std::vector<double> v, double fraction) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(fraction * double(v.size() - 1) + 0.5))];
}

struct PassTimes {
    std::vector<double> all, carving, other;  // milliseconds per frame
    double carvedPercent = 0;
};

// Plays one pass on a fresh level (loading is not timed). With the finger down the cutter
// carves at the end of every second frame; frames that changed some island's snow are the
// carving frames.
PassTimes PlayPass(bool touching) {
    Level level = LoadLevel();
    PassTimes t;
    if (!level.world) return t;
    if (touching) Input::InjectTouch(kDriverPointerTouchId, TouchPhase::Began, {540, 1400});
    std::vector<VoxelVolume*> volumes;
    for (SnowLand* s : level.islands) volumes.push_back(s->voxelGen.Get());
    auto snowVersion = [&] {
        std::uint64_t v = 0;
        for (VoxelVolume* vol : volumes)
            if (vol)
                for (const VoxelMeshPiece& p : vol->grid().Pieces()) v += p.version;
        return v;
    };
    for (int f = 0; f < kPassFrames; ++f) {
        level.player->SetPosition(BoatAt(level, f));
        std::uint64_t before = snowVersion();
        auto start = Clock::now();
        Input::BeginFrame(*level.world);
        level.world->Frame(kDt);
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        t.all.push_back(ms);
        (snowVersion() != before ? t.carving : t.other).push_back(ms);
    }
    for (SnowLand* s : level.islands) t.carvedPercent += s->meshDestroyPercent / kIslands;
    Input::Reset();
    return t;
}

PassTimes& IdleReference() {
    static PassTimes idle;
    return idle;
}
double& FullExtractReferenceMs() {
    static double ms = 0;
    return ms;
}

// Reference: rebuilding every mesh piece of one of the level's islands from scratch, what each
// carve would cost without re-meshing only the touched pieces.
void IslandFullExtract(benchmark::State& state) {
    Level level = LoadLevel();
    if (!level.world) {
        state.SkipWithError("the fixture level did not load");
        return;
    }
    VoxelGrid grid = level.islands[0]->voxelGen->grid();
    std::vector<double> ms;
    for (auto _ : state) {
        auto start = Clock::now();
        grid.RebuildAllMeshes();
        benchmark::DoNotOptimize(grid.Pieces().data());
        double t = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(t / 1000);
        ms.push_back(t);
    }
    FullExtractReferenceMs() = Median(ms);
    state.counters["median_ms"] = Median(ms);
    state.counters["triangles"] = double(grid.TriangleIndexCount() / 3);
}

// Reference: the same level and boat path, no finger on the screen.
void IslandsFrameIdle(benchmark::State& state) {
    PassTimes sum;
    for (auto _ : state) {
        PassTimes t = PlayPass(false);
        sum.all.insert(sum.all.end(), t.all.begin(), t.all.end());
        double total = 0;
        for (double ms : t.all) total += ms;
        state.SetIterationTime(total / 1000);
    }
    IdleReference() = sum;
    state.counters["median_ms"] = Median(sum.all);
    state.counters["p95_ms"] = Percentile(sum.all, 0.95);
    state.counters["frames"] = double(sum.all.size());
}

void IslandsFrameCarving(benchmark::State& state) {
    PassTimes sum;
    for (auto _ : state) {
        PassTimes t = PlayPass(true);
        double total = 0;
        for (double ms : t.all) total += ms;
        state.SetIterationTime(total / 1000);
        sum.all.insert(sum.all.end(), t.all.begin(), t.all.end());
        sum.carving.insert(sum.carving.end(), t.carving.begin(), t.carving.end());
        sum.other.insert(sum.other.end(), t.other.begin(), t.other.end());
        sum.carvedPercent = t.carvedPercent;
    }
    double median = Median(sum.all);
    double carveFrame = Median(sum.carving);
    double otherFrame = Median(sum.other);
    state.counters["median_ms"] = median;
    state.counters["p95_ms"] = Percentile(sum.all, 0.95);
    state.counters["carve_frame_median_ms"] = carveFrame;
    state.counters["other_frame_median_ms"] = otherFrame;
    // What the carve (modifier, re-mesh of the touched pieces) adds to a carving frame.
    state.counters["carve_share"] =
        carveFrame > 0 ? std::max(0.0, carveFrame - otherFrame) / carveFrame : 0;
    state.counters["carving_frames"] = double(sum.carving.size());
    state.counters["carved_percent"] = sum.carvedPercent;
    double idle = Median(IdleReference().all);
    if (idle > 0) state.counters["median_vs_idle"] = median / idle;
    double extract = FullExtractReferenceMs();
    if (extract > 0) state.counters["carve_frame_vs_full_extract"] = carveFrame / extract;
}

BENCHMARK(IslandFullExtract)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(IslandsFrameIdle)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(IslandsFrameCarving)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
