// Frames of the real game scenes: simulation (World::Frame) and rendering (scene walk + draw)
// measured apart, at 1080 x 1920 in an offscreen context. Read them as ratios to the empty
// frame of the same run.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/input/input.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/renderer_gl.hpp"
#include "engine/render/scene_draw_builder.hpp"
#include "engine/render/services/scene_services.hpp"
#include "engine/settings/settings.hpp"
#include "game/boot.hpp"

namespace floe {
namespace {

constexpr glm::ivec2 kSize{1080, 1920};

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

// A world with one scene loaded and a few seconds played, so that start-up work is done.
struct Game {
    World world;
    SceneDrawBuilder builder;
    DrawList list;
    std::string error;
    explicit Game(const char* scene) {
        Log::StartCapture(true);
        SetCurrentSettings(std::make_unique<MemorySettingsStore>());
        if (!PrepareWorld(world, error)) return;
        AddCameraAndUiExtensions(builder);
        Input::Reset();
        Input::SetScreenSize(Vec2(kSize));
        world.LoadScene(scene);
        world.ApplyPendingSceneLoad();
        for (int i = 0; i < 180; ++i) Step();
        if (world.failed()) error = world.failure();
        if (world.activeScene().name() != scene)
            error = std::string("scene ") + scene + " did not load";
        for (const Log::Line& line : Log::TakeCaptured())
            if (line.level == Log::Level::Error && error.empty()) error = line.text;
    }
    void Step() {
        Input::BeginFrame(world);
        world.Frame(1.0f / 60.0f);
    }
};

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

void Simulation(benchmark::State& state, const char* scene) {
    Game game(scene);
    if (!game.error.empty()) return state.SkipWithError(game.error.c_str());
    for (auto _ : state) game.Step();
    Log::TakeCaptured();
}

void Render(benchmark::State& state, const char* scene) {
    Gl& gl = Gl::Get();
    if (!gl.ok) return state.SkipWithError("no GL context");
    Game game(scene);
    if (!game.error.empty()) return state.SkipWithError(game.error.c_str());
    for (auto _ : state) {
        gl.platform->RunFrame([&](const FrameInfo& f) {
            game.builder.Fill(game.world, game.list, f.framebufferSizePixels);
            gl.renderer.Draw(game.list, f.framebufferSizePixels);
            glFinish();
            return true;
        });
    }
    state.counters["drawCalls"] = gl.renderer.Stats().drawCalls;
    state.counters["triangles"] = static_cast<double>(gl.renderer.Stats().triangles);
    state.counters["meshes"] = static_cast<double>(game.list.meshes.size());
}

BENCHMARK_CAPTURE(Simulation, base, "S_Base")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Simulation, largest_level, "Level_4")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Render, base, "S_Base")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Render, largest_level, "Level_4")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace floe

BENCHMARK_MAIN();
