/*
 * Starts a run from the parsed options: the random numbers are seeded and the asset root set
 * before one host is picked, and that host's return value becomes the exit code. The headless host
 * here sets up the log, settings store and screen insets, then lets a driver read commands from a
 * script or stdin and answer on stdout. The settings store is process-wide, so it has to be chosen
 * before anything reads it through CurrentSettings().
 */
#include "apps/floe/host.hpp"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "apps/floe/driver.hpp"
#include "apps/floe/host_gl.hpp"
#include "apps/floe/tour.hpp"
#include "engine/input/input.hpp"
#include "engine/settings/settings.hpp"
#include "game/boot.hpp"

namespace floe {

void ChooseStore(const AppOptions& o, bool persistentByDefault) {
    auto log = [](const std::string& line) { Log::Error(line); };
#ifndef FLOE_WEB
    if (!o.savePath.empty()) {
        SetCurrentSettings(
            std::make_unique<SqliteSettingsStore>(std::filesystem::path(o.savePath), log));
        return;
    }
    if (persistentByDefault) {
        SetCurrentSettings(std::make_unique<SqliteSettingsStore>(DefaultSettingsPath(), log));
        return;
    }
    SetCurrentSettings(std::make_unique<MemorySettingsStore>());
#else
    (void)o;
    (void)persistentByDefault;
    SetCurrentSettings(OpenPlatformSettings(log));
#endif
}

void ApplySafeAreaToScreen(const AppOptions& o) {
    const glm::vec4& s = o.safeArea;
    // The option holds top, right, bottom, left in x, y, z, w, while the screen wants {left, top}
    // and {right, bottom}. So 47,0,34,0 becomes {0,47} and {0,34}.
    Input::SetScreenSize(Input::screenSize(), {s.w, s.x}, {s.y, s.z});
}

namespace {

int RunHeadless(const AppOptions& o) {
    World world;
    Log::StartCapture();
    ChooseStore(o, false);
    ApplySafeAreaToScreen(o);
    DriverOptions dopts;
    dopts.framesPerSecond = o.fps;
    Driver driver(world, dopts);
    AttachScreenshots(driver, world);
    int code;
    if (!o.script.empty()) {
        std::ifstream in(o.script);
        if (!in) {
            std::fprintf(stderr, "floe: cannot read script %s\n", o.script.c_str());
            return 2;
        }
        code = driver.Run(in, std::cout);
    } else {
        code = driver.Run(std::cin, std::cout);
    }
    CurrentSettings().Flush();
    DetachScreenshots();
    return code;
}

// Every run draws other random levels past the last one, unless a seed makes it repeat.
void SeedRandom(const AppOptions& o) {
    std::uint32_t seed = o.seed.value_or(0);
    if (!o.seed) {
        const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
        // Folds the upper half of the tick count into the lower, so the cut to 32 bits still uses
        // both.
        seed = static_cast<std::uint32_t>(ticks ^ (ticks >> 32));
    }
    Random::Seed(seed);
    Log::Info("random seed " + std::to_string(seed) + " (--seed " + std::to_string(seed) +
              " repeats this run)");
}

}  // namespace

int RunApp(const AppOptions& o) {
    SeedRandom(o);
    if (!o.assets.empty()) SetAssetRoot(o.assets);
    // Autoplay wins over a tour, and a tour over plain headless; `guided` counts only together
    // with `autoplay`.
    if (o.autoplay) return o.guided ? RunGuided(o) : RunAutoplay(o);
    if (!o.tourDir.empty()) return RunTour(o);
    if (o.headless) return RunHeadless(o);
    return RunWindowed(o);
}

}  // namespace floe
