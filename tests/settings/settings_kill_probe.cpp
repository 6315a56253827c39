// Writes a known set of values to a store, prints "saved", then keeps writing until it is killed.
//
//   settings_kill_probe PATH each-write|each-flush|batches COUNT
//
// Values before "saved": "int/<i>" = 3i - 7, "float/<i>" = i / 8, "text/<i>" = "it's <i>" for
// i < COUNT. After "saved": "after/<j>" = j for j = 0, 1, 2, ... In each-flush mode the probe
// calls Flush() where the engine would end a frame: before "saved", then every 10 writes. In
// batches mode (committed each write) every "after/<j>" comes in one batch with "pair/<j>" = -j.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/settings/settings.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PATH each-write|each-flush|batches COUNT\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[2];
    if (mode != "each-write" && mode != "each-flush" && mode != "batches") {
        std::fprintf(stderr, "unknown mode %s\n", argv[2]);
        return 2;
    }
    const int count = std::atoi(argv[3]);
    const bool batched = mode == "each-flush";
    floe::SqliteSettingsStore store(
        argv[1], {}, {batched ? floe::SettingsCommit::EachFlush : floe::SettingsCommit::EachWrite});
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        store.SetInt("int/" + n, 3 * i - 7);
        store.SetFloat("float/" + n, static_cast<float>(i) / 8.0f);
        store.SetText("text/" + n, "it's " + n);
    }
    if (batched) store.Flush();
    std::printf("saved\n");
    std::fflush(stdout);

    // Bounded, so a test that forgets to kill the probe never leaves it running.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int j = 0; std::chrono::steady_clock::now() < deadline; ++j) {
        const std::string n = std::to_string(j);
        if (mode == "batches") {
            const floe::SettingEntry pair[] = {{"after/" + n, j}, {"pair/" + n, -j}};
            store.SetBatch(pair);
            continue;
        }
        store.SetInt("after/" + n, j);
        if (batched && j % 10 == 9) store.Flush();
    }
    return 1;
}
