// Frames of the real game as a player sees it, at 1080 x 1920 in an offscreen context: the base
// of a finished game (the store the autoplay bot leaves after a whole run) and the level with the
// most to draw, picked from the build list. Simulation (World::Frame) and rendering (scene walk +
// draw) are measured apart; read them as ratios to the empty frame of the same run.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/render.hpp"
#include "engine/render/renderer_gl.hpp"
#include "engine/render/scene_draw_builder.hpp"
#include "engine/render/services/scene_services.hpp"
#include "engine/settings/settings.hpp"
#include "engine/ui/ui.hpp"
#include "engine/voxel/voxel.hpp"
#include "game/boot.hpp"

namespace floe {
namespace {

constexpr glm::ivec2 kSize{1080, 1920};
constexpr int kFramesPerSecond = 60;

struct Gl {
    std::unique_ptr<Platform> platform;
    Renderer renderer;
    bool ok = false;
    Gl() {
        PlatformConfig config;
        config.windowWidth = kSize.x;
        config.windowHeight = kSize.y;
        platform = CreatePlatform(PlatformKind::Offscreen);
        ok = platform && platform->Init(config) && renderer.Init();
    }
    static Gl& Get() {
        static Gl gl;
        return gl;
    }
};

// The store of a finished run: the bot plays the whole game once (a few seconds) in the real
// program, and its keys are kept in memory for every benchmark.
struct FinishedStore {
    std::vector<SettingEntry> entries;
    std::string error;
    FinishedStore() {
        const auto path = std::filesystem::temp_directory_path() /
                          ("floe-bench-finished-" + std::to_string(getpid()) + ".db");
        std::filesystem::remove(path);
        const std::string command = std::string("'") + FLOE_BINARY +
                                    "' --headless --autoplay --save '" + path.string() +
                                    "' > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            error = "the autoplay bot did not finish a run (" + command + ")";
        } else {
            SqliteSettingsStore store(path);
            entries = store.Entries();
        }
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(path.string() + suffix);
    }
    static FinishedStore& Get() {
        static FinishedStore store;
        return store;
    }
};

// A world booted on a copy of the finished store and played idle to `scene`, so that the
// arrival, the camera blend and start-up work are over.
struct Game {
    World world;
    SceneDrawBuilder builder;
    DrawList list;
    std::string error;

    explicit Game(const std::string& scene) {
        const FinishedStore& finished = FinishedStore::Get();
        if (!finished.error.empty()) {
            error = finished.error;
            return;
        }
        Log::StartCapture(true);
        auto store = std::make_unique<MemorySettingsStore>();
        for (const SettingEntry& entry : finished.entries) store->Set(entry.key, entry.value);
        SetCurrentSettings(std::move(store));
        ResetGameStatics();
        Input::Reset();
        Input::SetScreenSize(Vec2(kSize));
        AddCameraAndUiExtensions(builder);
        if (!BootGame(world, error)) return;
        // The splash hands over to the base by itself.
        for (int i = 0; i < 10 * kFramesPerSecond && world.activeScene().name() != "S_Base"; ++i)
            Step();
        if (scene != "S_Base") {
            world.LoadScene(scene);
            world.ApplyPendingSceneLoad();
        }
        for (int i = 0; i < 6 * kFramesPerSecond; ++i) Step();
        if (world.failed()) error = world.failure();
        if (world.activeScene().name() != scene) error = "scene " + scene + " did not load";
        for (const Log::Line& line : Log::TakeCaptured())
            if (line.level == Log::Level::Error && error.empty()) error = line.text;
    }
    void Step() {
        Input::BeginFrame(world);
        world.Frame(1.0f / kFramesPerSecond);
    }
};

// The levels of the build list (after the splash and the base).
const std::vector<std::string>& Levels() {
    static const std::vector<std::string> names = [] {
        World probe;
        std::string error;
        std::vector<std::string> out;
        if (!PrepareWorld(probe, error)) return out;
        const auto& scenes = probe.buildList();
        for (size_t i = 2; i < scenes.size(); ++i) out.push_back(scenes[i].name);
        return out;
    }();
    return names;
}

// The level with the most to draw before anything is merged: mesh renderers and island pieces
// (one per voxel chunk with a surface), so the pick does not follow the renderer's own merging
// and levels added to the build list are weighed too.
const std::string& LargestLevel() {
    static const std::string name = [] {
        std::string best;
        size_t bestCount = 0;
        for (const std::string& level : Levels()) {
            Game game(level);
            if (!game.error.empty()) continue;
            size_t count = game.world.FindObjectsOfType<MeshRenderer>().size();
            for (VoxelVolume* volume : game.world.FindObjectsOfType<VoxelVolume>())
                count += volume->Pieces().size();
            if (count > bestCount) {
                bestCount = count;
                best = level;
            }
        }
        return best;
    }();
    return name;
}

const std::string& SceneOf(const char* which) {
    static const std::string base = "S_Base";
    return std::string(which) == "finished_base" ? base : LargestLevel();
}

void BM_Reference_EmptyGlFrame(benchmark::State& state) {
    Gl& gl = Gl::Get();
    if (!gl.ok) return state.SkipWithError("no GL context");
    DrawList list;
    for (auto _ : state) {
        gl.platform->RunFrame([&](const FrameInfo& f) {
            gl.renderer.Draw(list, f.framebufferSizePixels);
            glFinish();
            return true;
        });
    }
}
BENCHMARK(BM_Reference_EmptyGlFrame)->Unit(benchmark::kMillisecond);

void Simulation(benchmark::State& state, const char* which) {
    Game game(SceneOf(which));
    if (!game.error.empty()) return state.SkipWithError(game.error.c_str());
    for (auto _ : state) game.Step();
    Log::TakeCaptured();
    state.SetLabel(SceneOf(which));
}

void Render(benchmark::State& state, const char* which, bool batching) {
    Gl& gl = Gl::Get();
    if (!gl.ok) return state.SkipWithError("no GL context");
    Game game(SceneOf(which));
    if (!game.error.empty()) return state.SkipWithError(game.error.c_str());
    game.builder.batching = batching;
    auto frame = [&] {
        gl.platform->RunFrame([&](const FrameInfo& f) {
            game.builder.Fill(game.world, game.list, f.framebufferSizePixels);
            gl.renderer.Draw(game.list, f.framebufferSizePixels);
            glFinish();
            return true;
        });
    };
    // The game's builder has seen many frames by now; a fresh one merges after a few.
    for (int i = 0; i < 8; ++i) frame();
    for (auto _ : state) frame();
    const RenderStats& stats = gl.renderer.Stats();
    state.counters["drawCalls"] = stats.drawCalls;
    state.counters["shadowDrawCalls"] = stats.shadowDrawCalls;
    state.counters["triangles"] = static_cast<double>(stats.triangles);
    state.counters["meshes"] = static_cast<double>(game.list.meshes.size());
    state.SetLabel(SceneOf(which));
}

// The player drives circles round the finished base (or carves its way round a level, a finger
// held): groups leave, join and rebuild, blocks fly and islands re-mesh as they would in play.
// Counters are per frame, averaged, and the most draw calls of any frame with that frame's
// split by pass.
void PlayScene(benchmark::State& state, const std::string& scene, bool carve) {
    Gl& gl = Gl::Get();
    if (!gl.ok) return state.SkipWithError("no GL context");
    Game game(scene);
    if (!game.error.empty()) return state.SkipWithError(game.error.c_str());
    float angle = 0.0f;
    int64_t frames = 0, drawCalls = 0, uploaded = 0, rebuilt = 0;
    RenderStats most;
    std::string error;
    // The game's builder has seen many frames by now; a fresh one merges after a few.
    for (int i = 0; i < 8; ++i)
        gl.platform->RunFrame([&](const FrameInfo& f) {
            game.builder.Fill(game.world, game.list, f.framebufferSizePixels);
            gl.renderer.Draw(game.list, f.framebufferSizePixels);
            return true;
        });
    for (auto _ : state) {
        // Drive for three seconds, stand for one.
        const bool driving = frames % 240 < 180;
        angle += 0.02f;
        HoldJoystick(game.world, driving ? std::sin(angle) : 0.0f, driving ? std::cos(angle) : 0.0f,
                     error);
        HoldPointer(game.world, carve);
        game.Step();
        gl.platform->RunFrame([&](const FrameInfo& f) {
            game.builder.Fill(game.world, game.list, f.framebufferSizePixels);
            gl.renderer.Draw(game.list, f.framebufferSizePixels);
            glFinish();
            return true;
        });
        const RenderStats& stats = gl.renderer.Stats();
        ++frames;
        drawCalls += stats.drawCalls;
        if (stats.drawCalls > most.drawCalls) most = stats;
        uploaded += stats.meshBytesUploaded;
        rebuilt += game.builder.BatchStats().groupsRebuilt;
    }
    const double n = static_cast<double>(std::max<int64_t>(frames, 1));
    state.counters["drawCalls"] = static_cast<double>(drawCalls) / n;
    state.counters["mostDrawCalls"] = most.drawCalls;
    // The busiest frame: shadow map, lit opaque meshes, the flat silhouette pass, and the rest
    // (water, transparent meshes, particles, world sprites and text, UI).
    state.counters["most_shadow"] = most.shadowDrawCalls;
    state.counters["most_opaque"] = most.opaqueDrawCalls;
    state.counters["most_silhouette"] = most.silhouetteDrawCalls;
    state.counters["most_other"] =
        most.drawCalls - most.shadowDrawCalls - most.opaqueDrawCalls - most.silhouetteDrawCalls;
    state.counters["meshBytesUploaded"] = static_cast<double>(uploaded) / n;
    state.counters["groupsRebuilt"] = static_cast<double>(rebuilt) / n;
    state.SetLabel(scene);
}

void Play(benchmark::State& state, const char* which, bool carve) {
    PlayScene(state, SceneOf(which), carve);
}
BENCHMARK_CAPTURE(Play, driving_finished_base, "finished_base", false)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(4.0);
BENCHMARK_CAPTURE(Play, carving_largest_level, "largest_level", true)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(4.0);

BENCHMARK_CAPTURE(Simulation, finished_base, "finished_base")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Simulation, largest_level, "largest_level")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Render, finished_base, "finished_base", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Render, largest_level, "largest_level", true)->Unit(benchmark::kMillisecond);
// References: every renderer drawn alone (no merging).
BENCHMARK_CAPTURE(Render, finished_base_unbatched, "finished_base", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Render, largest_level_unbatched, "largest_level", false)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace floe

// Carving in every level of the build list, after the benchmarks above: `Play/carving/Level_N`.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const std::string& level : floe::Levels())
        benchmark::RegisterBenchmark(
            ("Play/carving/" + level).c_str(),
            [level](benchmark::State& state) { floe::PlayScene(state, level, true); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(4.0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
