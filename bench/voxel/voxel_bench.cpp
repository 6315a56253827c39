// The reference workload of the voxel engine: a 129 x 41 x 129 island, extracted once, then
// carved by 300 spheres on a spiral over its top, along two spiral paths. The references: a
// flying-edges extraction of the whole grid, and a full re-extraction after every carve. See
// README.md beside this file.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/common/median_reporter.hpp"
#include "bench/voxel/flying_edges.hpp"
#include "engine/voxel/voxel_grid.hpp"

namespace {

using floe::VoxelCarve;
using floe::VoxelGrid;
using Clock = std::chrono::steady_clock;

constexpr int kCarves = 300;

double Field(double x, double y, double z) {
    double d = std::max(std::hypot((x - 64) / 56, (z - 64) / 56) * 56 - 56 +
                            6 * std::sin(0.11 * x) * std::cos(0.13 * z),
                        y - (20 + 3 * std::sin(0.07 * x + 0.05 * z)));
    d = std::max(d, 2 - y);
    return std::clamp(d, -8.0, 8.0);
}

// The grid with its field filled and meshes built, made once.
const VoxelGrid& InitialGrid() {
    static const VoxelGrid grid = [] {
        VoxelGrid g({129, 41, 129});
        g.FillFromDistance([](glm::vec3 p) { return Field(p.x, p.y, p.z); });
        g.RebuildAllMeshes();
        return g;
    }();
    return grid;
}

// A sphere of radius 6 on a spiral around the island's centre, at angle a and distance r.
VoxelCarve SpiralCarve(double a, double r) {
    VoxelCarve carve;
    carve.centre = glm::vec3(float(64 + r * std::cos(a)), 20.0f, float(64 + r * std::sin(a)));
    carve.radius = 6;
    return carve;
}
// Carve k of this bench's own path (a tight spiral).
VoxelCarve CarveNumber(int k) {
    return SpiralCarve(0.35 * k, 4 + 0.16 * k);
}
// Carve k of the path the workload is usually quoted with, out to 46 units.
VoxelCarve ReferencePathCarve(int k) {
    return SpiralCarve(0.12 * k, 4 + 42.0 * k / (kCarves - 1));
}
// Triangles quoted for the reference path after its 300 carves.
constexpr std::size_t kQuotedReferencePathTriangles = 63948;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t i =
        std::min(values.size() - 1, std::size_t(fraction * double(values.size() - 1) + 0.5));
    return values[i];
}

void SetGridCounters(benchmark::State& state, const VoxelGrid& grid) {
    std::size_t triangles = grid.TriangleIndexCount() / 3;
    state.counters["triangles"] = double(triangles);
    state.counters["bytes_per_sample"] = double(grid.FieldBytes()) / double(grid.SampleCount());
    state.counters["mesh_bytes_per_triangle"] =
        triangles ? double(grid.MeshBytes()) / double(triangles) : 0.0;
}

// Each iteration extracts a fresh copy of the field that has no meshes yet, as a level's first
// extraction does; making the copy and dropping it afterwards are not timed.
void ExtractAll(benchmark::State& state, int threads) {
    const VoxelGrid& meshed = InitialGrid();
    VoxelGrid field(meshed.SampleCounts());
    field.AssignSamples(meshed.Samples());
    std::size_t pieces = 0;
    for (auto _ : state) {
        VoxelGrid grid = field;
        auto start = Clock::now();
        grid.RebuildAllMeshes(threads);
        auto end = Clock::now();
        benchmark::DoNotOptimize(grid.Pieces().data());
        state.SetIterationTime(Seconds(start, end));
        pieces = grid.Pieces().size();
    }
    SetGridCounters(state, meshed);
    state.counters["pieces"] = double(pieces);
}

void VoxelInitialExtract(benchmark::State& state) {
    ExtractAll(state, 1);
}
// Other work on the machine shows up as outliers; the median of five resists them.
BENCHMARK(VoxelInitialExtract)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The reference of the initial extraction: flying edges over the same grid, one thread.
void VoxelFlyingEdgesExtract(benchmark::State& state) {
    const VoxelGrid& grid = InitialGrid();
    bench::FlyingEdges extractor;
    bench::FlyingEdges::Mesh mesh;
    for (auto _ : state) {
        extractor.Extract(grid, mesh);
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    state.counters["triangles"] = double(mesh.indices.size() / 3);
    state.counters["vertices"] = double(mesh.positions.size());
}
BENCHMARK(VoxelFlyingEdgesExtract)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void VoxelInitialExtractThreads(benchmark::State& state) {
    ExtractAll(state, int(state.range(0)));
}
BENCHMARK(VoxelInitialExtractThreads)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);

// Mean seconds of one carve + re-mesh, measured by VoxelCarveRemesh (0 until it has run).
double g_carveMeanSeconds = 0;

// The whole workload on a fresh copy of the grid: per-carve times, their total, chunks rebuilt.
struct CarvePass {
    std::vector<double> perCarve;
    double total = 0;
    long rebuilt = 0;
    VoxelGrid grid;
};
using CarvePath = VoxelCarve (*)(int);
void RunCarvePass(CarvePass& pass, CarvePath path = &CarveNumber) {
    pass.grid = InitialGrid();
    pass.total = 0;
    pass.perCarve.clear();
    pass.rebuilt = 0;
    for (int k = 0; k < kCarves; ++k) {
        VoxelCarve carve = path(k);
        auto start = Clock::now();
        floe::VoxelCarveResult result = pass.grid.Carve(carve);
        auto end = Clock::now();
        benchmark::DoNotOptimize(result);
        pass.rebuilt += result.chunksRebuilt;
        pass.perCarve.push_back(Seconds(start, end));
        pass.total += pass.perCarve.back();
    }
}

// One iteration is the whole workload: 300 carves, each with its re-mesh.
void CarveRemesh(benchmark::State& state, CarvePath path) {
    CarvePass pass;
    for (auto _ : state) {
        RunCarvePass(pass, path);
        state.SetIterationTime(pass.total);
    }
    const std::vector<double>& perCarve = pass.perCarve;
    const long rebuilt = pass.rebuilt;
    const VoxelGrid& grid = pass.grid;
    SetGridCounters(state, grid);
    double mean = 0;
    for (double s : perCarve) mean += s;
    mean /= double(std::max<std::size_t>(perCarve.size(), 1));
    if (path == &CarveNumber) g_carveMeanSeconds = mean;
    state.counters["mean_ms"] = mean * 1e3;
    state.counters["median_ms"] = Percentile(perCarve, 0.5) * 1e3;
    state.counters["p95_ms"] = Percentile(perCarve, 0.95) * 1e3;
    state.counters["chunks_per_carve"] =
        double(rebuilt) / double(std::max<std::size_t>(perCarve.size(), 1));
}
void VoxelCarveRemesh(benchmark::State& state) {
    CarveRemesh(state, &CarveNumber);
}
BENCHMARK(VoxelCarveRemesh)->UseManualTime()->Unit(benchmark::kMillisecond);
void VoxelCarveRemeshReferencePath(benchmark::State& state) {
    CarveRemesh(state, &ReferencePathCarve);
}
BENCHMARK(VoxelCarveRemeshReferencePath)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reference: one carve followed by a full re-extraction of every chunk (with the same
// extractor). Each iteration is one carve of the workload, in order, starting again after the
// 300th. The ratio divides its mean by VoxelCarveRemesh's mean from the same run (or, when that
// benchmark was filtered out, by one pass of it run here).
void VoxelNaiveReextract(benchmark::State& state) {
    VoxelGrid naive = InitialGrid();
    double naiveTotal = 0;
    long carves = 0;
    int k = 0;
    for (auto _ : state) {
        if (k == kCarves) {
            naive = InitialGrid();
            k = 0;
        }
        VoxelCarve carve = CarveNumber(k++);
        auto start = Clock::now();
        naive.CarveSamplesOnly(carve);
        naive.RebuildAllMeshes();
        auto end = Clock::now();
        benchmark::DoNotOptimize(naive.Pieces().data());
        state.SetIterationTime(Seconds(start, end));
        naiveTotal += Seconds(start, end);
        ++carves;
    }
    SetGridCounters(state, naive);
    if (g_carveMeanSeconds <= 0) {
        CarvePass pass;
        RunCarvePass(pass);
        g_carveMeanSeconds = pass.total / kCarves;
    }
    double naiveMean = naiveTotal / double(std::max(carves, 1L));
    state.counters["naive_ms"] = naiveMean * 1e3;
    state.counters["speedup_vs_naive"] = naiveMean / g_carveMeanSeconds;
}
BENCHMARK(VoxelNaiveReextract)->UseManualTime()->Unit(benchmark::kMillisecond);

// Before timing: the initial meshes and the incremental ones after each path's 300 carves must
// hold exactly the triangles a flying-edges extraction of the same samples finds.
bool Check() {
    bench::FlyingEdges extractor;
    bench::FlyingEdges::Mesh mesh;
    auto check = [&](const char* what, const VoxelGrid& grid) {
        extractor.Extract(grid, mesh);
        std::size_t ours = grid.TriangleIndexCount() / 3, reference = mesh.indices.size() / 3;
        std::printf("check, %s: %zu triangles, flying edges %zu -> %s\n", what, ours, reference,
                    ours == reference ? "match" : "MISMATCH");
        return ours == reference;
    };
    bool ok = check("initial extraction", InitialGrid());
    CarvePass own, reference;
    RunCarvePass(own, &CarveNumber);
    ok = check("after this bench's 300 carves", own.grid) && ok;
    RunCarvePass(reference, &ReferencePathCarve);
    ok = check("after the reference path's 300 carves", reference.grid) && ok;
    std::size_t triangles = reference.grid.TriangleIndexCount() / 3;
    std::printf("reference path: %zu triangles after 300 carves, quoted %zu (%+.2f %%)\n",
                triangles, kQuotedReferencePathTriangles,
                100.0 * (double(triangles) - double(kQuotedReferencePathTriangles)) /
                    double(kQuotedReferencePathTriangles));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!Check()) return 1;
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& ms = reporter.time;  // milliseconds
    if (ms.count("VoxelInitialExtract") && ms.count("VoxelFlyingEdgesExtract"))
        std::printf(
            "initial extraction %.3f ms, flying edges %.3f ms: %.2fx its time (aim at "
            "most 0.5: %s)\n",
            ms["VoxelInitialExtract"], ms["VoxelFlyingEdgesExtract"],
            ms["VoxelInitialExtract"] / ms["VoxelFlyingEdgesExtract"],
            ms["VoxelInitialExtract"] <= 0.5 * ms["VoxelFlyingEdgesExtract"] ? "met" : "missed");
    return 0;
}
