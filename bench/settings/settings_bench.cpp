// Cost of a settings write: committed one by one, or batched and committed once per frame.
//
// Every case makes 1000 SetInt calls over eight keys, the shape of a pay-in loop that saves the
// wallet and a site's payment on each transfer. The memory store is the reference; the summary
// after the table gives each case as a multiple of it, and the per-write commit as a multiple of
// the per-frame one. The files live in the system's temporary folder.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "engine/settings/settings.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kWrites = 1000;
const std::array<std::string, 8> kKeys = {"moneyCount",
                                          "Wood_CountInCargo",
                                          "siteAconstructionHaveItems",
                                          "siteBconstructionHaveItems",
                                          "levelIndex",
                                          "activeTutorialIndex",
                                          "Speed",
                                          "Grinder"};

fs::path BenchFolder() {
    static const fs::path folder =
        fs::temp_directory_path() / ("floe-settings-bench-" + std::to_string(getpid()));
    return folder;
}

fs::path FreshFile(const std::string& name) {
    fs::create_directories(BenchFolder());
    const fs::path path = BenchFolder() / (name + ".db");
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
    return path;
}

void SetPerWriteCounter(benchmark::State& state) {
    state.counters["per_write"] = benchmark::Counter(
        kWrites, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// writesPerFrame == 0: no Flush() calls (the store commits on its own or never needs to).
void RunWrites(benchmark::State& state, floe::SettingsStore& store, int writesPerFrame) {
    std::int32_t value = 0;
    for (auto _ : state) {
        for (int i = 0; i < kWrites; ++i) {
            store.SetInt(kKeys[static_cast<std::size_t>(i) % kKeys.size()], ++value);
            if (writesPerFrame > 0 && (i + 1) % writesPerFrame == 0) store.Flush();
        }
        store.Flush();
    }
    SetPerWriteCounter(state);
}

void BM_Memory(benchmark::State& state) {
    floe::MemorySettingsStore store;
    RunWrites(state, store, 0);
}
BENCHMARK(BM_Memory)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SqliteCommitEachWrite(benchmark::State& state) {
    floe::SqliteSettingsStore store(FreshFile("each-write"), {},
                                    {floe::SettingsCommit::EachWrite, false});
    RunWrites(state, store, 0);
}
BENCHMARK(BM_SqliteCommitEachWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SqliteCommitEachWriteSynced(benchmark::State& state) {
    floe::SqliteSettingsStore store(FreshFile("each-write-synced"), {},
                                    {floe::SettingsCommit::EachWrite, true});
    RunWrites(state, store, 0);
}
BENCHMARK(BM_SqliteCommitEachWriteSynced)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Argument: writes per frame (4: a busy pay-in frame; 1000: the whole loop in one frame).
void BM_SqliteCommitEachFrame(benchmark::State& state) {
    floe::SqliteSettingsStore store(FreshFile("each-frame"), {},
                                    {floe::SettingsCommit::EachFlush, false});
    RunWrites(state, store, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_SqliteCommitEachFrame)
    ->Arg(4)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_SqliteCommitEachFrameSynced(benchmark::State& state) {
    floe::SqliteSettingsStore store(FreshFile("each-frame-synced"), {},
                                    {floe::SettingsCommit::EachFlush, true});
    RunWrites(state, store, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_SqliteCommitEachFrameSynced)
    ->Arg(4)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Prints the table as usual, then every case as a multiple of the reference and of the
// per-frame commit, all measured in this run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            std::string name = run.benchmark_name();
            if (const std::size_t suffix = name.find("/real_time"); suffix != std::string::npos)
                name.erase(suffix);
            secondsPerLoop_[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto reference = secondsPerLoop_.find("BM_Memory");
        const auto perFrame = secondsPerLoop_.find("BM_SqliteCommitEachFrame/4");
        if (reference == secondsPerLoop_.end()) return;
        std::printf("\nper write, as a multiple of the memory store (%.3f us per write):\n",
                    reference->second / kWrites * 1e6);
        for (const auto& [name, seconds] : secondsPerLoop_) {
            std::printf("  %-36s %9.3f us  x%-10.1f", name.c_str(), seconds / kWrites * 1e6,
                        seconds / reference->second);
            if (perFrame != secondsPerLoop_.end())
                std::printf("  x%.2f of CommitEachFrame/4", seconds / perFrame->second);
            std::printf("\n");
        }
    }

  private:
    std::map<std::string, double> secondsPerLoop_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(BenchFolder(), ec);
    return 0;
}
