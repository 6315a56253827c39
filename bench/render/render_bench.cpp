// Renderer benchmarks. Read them as ratios to the reference of the same group, measured in the
// same run: GL frames against an empty frame at the same size, CPU work against building the
// demo scene's draw list.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/platform/platform.hpp"
#include "engine/render/demo/demo_scene.hpp"
#include "engine/render/render.hpp"

#if defined(FLOE_GL)
#include <GLES3/gl3.h>
#endif

namespace floe {
namespace {

// --- CPU ---------------------------------------------------------------------------------------

void BM_CpuReference_FillDemoDrawList(benchmark::State& state) {
  demo::DemoScene scene;
  DrawList list;
  for (auto _ : state) {
    scene.Fill(list, {1080, 1920}, 0.0f);
    benchmark::DoNotOptimize(list.meshes.data());
  }
}
BENCHMARK(BM_CpuReference_FillDemoDrawList);

void BM_CpuSceneWalk(benchmark::State& state) {
  World world;
  for (int i = 0; i < state.range(0); ++i) {
    auto* renderer = world.CreateGameObject("Box")->AddComponent<MeshRenderer>();
    renderer->gameObject().transform().SetPosition({static_cast<float>(i % 30), 0.0f, static_cast<float>(i / 30)});
    renderer->primitive = i % 2 ? PrimitiveKind::Box : PrimitiveKind::RoundedBox;
  }
  SceneDrawBuilder builder;
  DrawList list;
  for (auto _ : state) {
    builder.Fill(world, list, {1080, 1920});
    benchmark::DoNotOptimize(list.meshes.data());
  }
  state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_CpuSceneWalk)->Arg(100)->Arg(1000);

void BM_CpuLayoutLabel(benchmark::State& state) {
  static const auto font = LoadFontAtlas(DefaultFontPath(), 40.0f, nullptr);
  if (!font) {
    state.SkipWithError("font missing");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(LayoutText(*font, "Level 12  -  1250 coins", 48.0f, TextAlign::Center).quads.data());
}
BENCHMARK(BM_CpuLayoutLabel);

void BM_CpuRoundedBoxMesh(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MakeRoundedBox({1, 0.5f, 1}, 0.2f, 4).vertices.data());
}
BENCHMARK(BM_CpuRoundedBoxMesh);

// --- GL (offscreen EGL context, Mesa's software rasteriser on these machines) ------------------

#if defined(FLOE_GL)
struct GlContext {
  std::unique_ptr<Platform> platform;
  Renderer renderer;
  bool ok = false;
  GlContext() {
    PlatformConfig config;
    config.windowWidth = 1080;
    config.windowHeight = 1920;
    platform = CreatePlatform(PlatformKind::Offscreen);
    ok = platform && platform->Init(config) && renderer.Init();
  }
  static GlContext& Get() {
    static GlContext context;
    return context;
  }
  // Draws one frame and waits for the GPU, so the time is the whole frame.
  void Frame(const DrawList& list) {
    platform->RunFrame([&](const FrameInfo& frame) {
      renderer.Draw(list, frame.framebufferSizePixels);
      glFinish();
      return true;
    });
  }
};

void Report(benchmark::State& state, const RenderStats& stats) {
  state.counters["drawCalls"] = stats.drawCalls;
  state.counters["triangles"] = static_cast<double>(stats.triangles);
  state.counters["uploadBytes"] = static_cast<double>(stats.meshBytesUploaded);
}

void BM_GlReference_EmptyFrame(benchmark::State& state) {
  GlContext& gl = GlContext::Get();
  if (!gl.ok) return state.SkipWithError("no GL context");
  DrawList list;
  list.viewportPixels = {1080, 1920};
  for (auto _ : state) gl.Frame(list);
  Report(state, gl.renderer.Stats());
}
BENCHMARK(BM_GlReference_EmptyFrame)->Unit(benchmark::kMillisecond);

void BM_GlDemoFrame(benchmark::State& state) {
  GlContext& gl = GlContext::Get();
  if (!gl.ok) return state.SkipWithError("no GL context");
  demo::DemoScene scene;
  DrawList list;
  scene.Fill(list, {1080, 1920}, 0.0f, static_cast<int>(state.range(0)));
  gl.Frame(list);
  for (auto _ : state) gl.Frame(list);
  Report(state, gl.renderer.Stats());
  state.counters["instances"] = static_cast<double>(list.meshes.size());
}
BENCHMARK(BM_GlDemoFrame)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond);

// A carve: one piece of the scene changes each frame and is uploaded again.
void BM_GlFrameWithOneChangedMesh(benchmark::State& state) {
  GlContext& gl = GlContext::Get();
  if (!gl.ok) return state.SkipWithError("no GL context");
  demo::DemoScene scene;
  DrawList list;
  int segments = 3;
  for (auto _ : state) {
    state.PauseTiming();
    scene.ChangeIsland(3 + (segments++ % 2));
    scene.Fill(list, {1080, 1920}, 0.0f);
    state.ResumeTiming();
    gl.Frame(list);
  }
  Report(state, gl.renderer.Stats());
}
BENCHMARK(BM_GlFrameWithOneChangedMesh)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace floe

BENCHMARK_MAIN();
