// Renderer benchmarks. Read them as ratios to the reference of the same group, measured in the
// same run: GL frames against an empty frame at the same size, CPU work against building the
// demo scene's draw list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_transform.hpp>
#include <memory>

#include "engine/platform/platform.hpp"
#include "engine/render/demo/demo_scene.hpp"
#include "engine/render/mesh_batcher.hpp"
#include "engine/render/render.hpp"
#include "engine/render/renderer_gl.hpp"
#include "engine/render/scene_draw_builder.hpp"
#include "engine/render/text.hpp"
#include "engine/render/voxel_mesh_cache.hpp"
#include "engine/voxel/voxel.hpp"

#if defined(FLOE_GL)
#include <GLES3/gl3.h>
#endif

namespace floe {
namespace {

// --- CPU ---------------------------------------------------------------------------------------

void BM_CpuReference_FillDemoDrawList(benchmark::State& state) {
    // The scene and the list live outside the timed loop, so an iteration pays for refilling an
    // existing list, not for building the scene or growing the list from nothing.
    demo::DemoScene scene;
    DrawList list;
    for (auto _ : state) {
        scene.Fill(list, {1080, 1920}, 0.0f);
        benchmark::DoNotOptimize(list.meshes.data());
    }
}
BENCHMARK(BM_CpuReference_FillDemoDrawList);

// First argument is the number of renderers, second switches batching. World, builder and list are
// set up before the loop, which leaves the repeated Fill as the timed work.
void BM_CpuSceneWalk(benchmark::State& state) {
    World world;
    for (int i = 0; i < state.range(0); ++i) {
        auto* renderer = world.CreateGameObject("Box")->AddComponent<MeshRenderer>();
        // Lays the boxes out in rows of 30 along x, with integer division giving the row: i = 65
        // lands at x = 5, z = 2. No two share a position.
        renderer->gameObject().transform().SetPosition(
            {static_cast<float>(i % 30), 0.0f, static_cast<float>(i / 30)});
        renderer->primitive = i % 2 ? PrimitiveKind::Box : PrimitiveKind::RoundedBox;
    }
    SceneDrawBuilder builder;
    builder.batching = state.range(1) != 0;
    DrawList list;
    // Past the first fills the batcher has merged what holds still: the walk of every frame.
    for (int i = 0; i < 4; ++i) builder.Fill(world, list, {1080, 1920});
    for (auto _ : state) {
        builder.Fill(world, list, {1080, 1920});
        benchmark::DoNotOptimize(list.meshes.data());
    }
    state.counters["objects"] = static_cast<double>(state.range(0));
    state.counters["instances"] = static_cast<double>(list.meshes.size());
}
// The product gives four runs: 100 and 1000 renderers, each with batching off (0) and on (1).
BENCHMARK(BM_CpuSceneWalk)->ArgsProduct({{100, 1000}, {0, 1}})->ArgNames({"renderers", "batching"});

// Merging a ground region of 500 boxes and 500 rounded boxes: what a region costs when
// something in it moves or a site's building appears.
void BM_CpuMergeRegion(benchmark::State& state) {
    const Mesh box = MakeBox(glm::vec3(0.5f));
    const Mesh rounded = MakeRoundedBox(glm::vec3(0.5f), 0.1f, 1);
    int64_t vertices = 0;
    for (auto _ : state) {
        // A fresh mesh per iteration, so the growth of its buffers is part of the measured cost,
        // and parts do not pile up from one iteration to the next.
        Mesh out;
        for (int i = 0; i < 1000; ++i)
            AppendMeshPart(out, i % 2 ? box : rounded,
                           glm::translate(glm::mat4(1.0f), {float(i % 30), 0.0f, float(i / 30)}),
                           {200, 180, 160, 255});
        vertices = static_cast<int64_t>(out.vertices.size());
        benchmark::DoNotOptimize(out.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_CpuMergeRegion)->Unit(benchmark::kMillisecond);

void BM_CpuLayoutLabel(benchmark::State& state) {
    // Static because the library may enter this function several times while it settles on an
    // iteration count; the atlas is loaded on the first entry and loading stays out of the timed
    // loop.
    static const auto font = LoadFontAtlas(DefaultFontPath(), 40.0f, nullptr);
    if (!font) {
        state.SkipWithError("font missing");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(
            LayoutText(*font, "Level 12  -  1250 coins", 48.0f, TextAlign::Center).quads.data());
}
BENCHMARK(BM_CpuLayoutLabel);

void BM_CpuRoundedBoxMesh(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeRoundedBox({1, 0.5f, 1}, 0.2f, 4).vertices.data());
}
BENCHMARK(BM_CpuRoundedBoxMesh);

// --- GL (offscreen EGL context, Mesa's software rasteriser on these machines) ------------------

#if defined(FLOE_GL)
struct GlContext {
    // Declared before the renderer on purpose: members are destroyed in reverse order, so the
    // renderer goes while the platform still exists.
    std::unique_ptr<Platform> platform;
    Renderer renderer;
    bool ok = false;
    GlContext() {
        PlatformConfig config;
        config.windowWidth = 1080;
        config.windowHeight = 1920;
        platform = CreatePlatform(PlatformKind::Offscreen);
        // The order matters and && keeps it: the renderer is initialised after the platform has
        // been created and initialised, and a failure at any step leaves ok false.
        ok = platform && platform->Init(config) && renderer.Init();
    }
    static GlContext& Get() {
        // One context shared by the GL benchmarks, built on first use. A failed start is
        // remembered too, and those benchmarks then skip with an error instead of trying again.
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

// The stats are those of the last frame drawn, not an average over the run.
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
    // An untimed first frame takes the initial mesh uploads, so the loop measures redrawing an
    // unchanged list.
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
        // Alternates between two values so that consecutive frames differ: segments 3 gives 3 + 1
        // = 4, then segments 4 gives 3 + 0 = 3. The change and the refill happen with the timer
        // paused.
        scene.ChangeIsland(3 + (segments++ % 2));
        scene.Fill(list, {1080, 1920}, 0.0f);
        state.ResumeTiming();
        gl.Frame(list);
    }
    Report(state, gl.renderer.Stats());
}
BENCHMARK(BM_GlFrameWithOneChangedMesh)->Unit(benchmark::kMillisecond);

// A voxel island carved every frame: only the rebuilt pieces go to the GPU again. Arg 1 draws
// each piece as a mesh of its own (the reference); arg 0 the cache's one mesh per island.
void BM_GlVoxelCarveFrame(benchmark::State& state) {
    GlContext& gl = GlContext::Get();
    if (!gl.ok) return state.SkipWithError("no GL context");
    VoxelGrid grid({96, 40, 96});
    // A flat disc, negative inside: the max intersects a cylinder of radius 40 round (48, 48) with
    // a slab 8 either side of y = 20. At the centre it is max(-40, -8) = -8; at y = 30 above it,
    // max(-40, 2) = 2, outside.
    grid.FillFromDistance([](glm::vec3 p) {
        const glm::vec2 d = glm::vec2(p.x - 48.0f, p.z - 48.0f);
        return std::max(glm::length(d) - 40.0f, std::abs(p.y - 20.0f) - 8.0f);
    });
    grid.RebuildAllMeshes();
    const bool alone = state.range(0) == 1;
    VoxelMeshCache cache;
    // What the reference mode remembers of a chunk between frames, so that an unchanged piece
    // keeps its mesh id and version.
    struct Piece {
        glm::ivec3 chunk;
        uint64_t version;
        MeshId id;
        Mesh mesh;
    };
    std::vector<Piece> pieces;
    demo::DemoScene scene;
    DrawList list;
    // Scales by 0.1 first, then shifts, which puts the grid's centre (48, 20, 48) at the world
    // origin: 4.8 - 4.8 = 0 and 2 - 2 = 0.
    const glm::mat4 gridToWorld =
        glm::scale(glm::translate(glm::mat4(1.0f), {-4.8f, -2.0f, -4.8f}), glm::vec3(0.1f));
    const glm::vec4 colour{0.95f, 0.97f, 1.0f, 1.0f};
    auto fill = [&] {
        scene.Fill(list, {1080, 1920}, 0.0f);
        // Drops the demo's own meshes and keeps whatever else Fill put in the list, so the island
        // is the one thing drawn as meshes.
        list.meshes.clear();
        if (!alone) {
            cache.Append(grid, gridToWorld, colour, MeshDefaultFlags, list);
            return;
        }
        // Rebuilt from the grid's current pieces: a matching version moves the old entry across, a
        // new or changed one gets a new id and mesh, and chunks the grid no longer lists fall
        // away.
        std::vector<Piece> next;
        for (const VoxelMeshPiece& piece : grid.Pieces()) {
            auto it = std::find_if(pieces.begin(), pieces.end(),
                                   [&](const Piece& p) { return p.chunk == piece.chunk; });
            if (it != pieces.end() && it->version == piece.version)
                next.push_back(std::move(*it));
            else
                next.push_back(
                    {piece.chunk, piece.version, NewMeshId(), MeshFromVoxelPiece(piece)});
        }
        // Must come before the loop below, which stores pointers into this vector. They hold until
        // the next fill replaces it, so a list has to be drawn before then.
        pieces = std::move(next);
        for (const Piece& p : pieces) {
            MeshInstance instance;
            instance.meshId = p.id;
            instance.meshVersion = p.version;
            instance.mesh = &p.mesh;
            instance.model = gridToWorld;
            instance.colour = colour;
            list.meshes.push_back(instance);
        }
    };
    // Uploads the whole island once before timing, so the totals below count carving alone.
    fill();
    gl.Frame(list);
    int64_t uploaded = 0, uploads = 0, carves = 0;
    float angle = 0.0f;
    for (auto _ : state) {
        VoxelCarve carve;
        // Circles the disc's top face (y = 28) at radius 25, starting at (73, 28, 48). A step of
        // 0.15 radians moves the centre about 3.75 voxels, and a lap takes about 42 carves.
        carve.centre = {48.0f + 25.0f * std::cos(angle), 28.0f, 48.0f + 25.0f * std::sin(angle)};
        carve.radius = 3.0f;
        carve.depth = 4.0f;
        angle += 0.15f;
        // Carving, refilling the list and drawing are all inside the timed part.
        grid.Carve(carve);
        fill();
        gl.Frame(list);
        // Added up after each frame because the renderer's stats are read per frame; Report below
        // shows the last frame alone.
        uploaded += gl.renderer.Stats().meshBytesUploaded;
        uploads += gl.renderer.Stats().meshUploads;
        ++carves;
    }
    Report(state, gl.renderer.Stats());
    // The max avoids dividing by zero when the loop ran no iteration.
    state.counters["uploadBytesPerCarve"] =
        static_cast<double>(uploaded) / static_cast<double>(std::max<int64_t>(carves, 1));
    state.counters["piecesPerCarve"] =
        static_cast<double>(uploads) / static_cast<double>(std::max<int64_t>(carves, 1));
    state.counters["pieces"] = static_cast<double>(grid.Pieces().size());
    state.counters["allPiecesBytes"] = static_cast<double>(grid.MeshBytes());
}
BENCHMARK(BM_GlVoxelCarveFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace floe

// Stands outside the namespaces because it defines the program's main; the benchmarks have
// registered themselves during static initialisation by then.
BENCHMARK_MAIN();
