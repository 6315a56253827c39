#include "apps/floe/host.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>

#include "apps/floe/driver.hpp"
#include "engine/settings/settings.hpp"
#include "game/boot.hpp"

namespace floe {

namespace {

void ChooseStore(const AppOptions& o, bool persistentByDefault) {
    auto log = [](const std::string& line) { Log::Error(line); };
#ifndef FLOE_WEB
    if (!o.savePath.empty()) {
        SetCurrentSettings(std::make_unique<SqliteSettingsStore>(std::filesystem::path(o.savePath), log));
        return;
    }
    if (persistentByDefault) {
        SetCurrentSettings(std::make_unique<SqliteSettingsStore>(DefaultSettingsPath(), log));
        return;
    }
#else
    (void)o;
    (void)persistentByDefault;
    (void)log;
#endif
    SetCurrentSettings(std::make_unique<MemorySettingsStore>());
}

int RunHeadless(const AppOptions& o) {
    World world;
    Log::StartCapture();
    ChooseStore(o, false);
    DriverOptions dopts;
    dopts.framesPerSecond = o.fps;
    Driver driver(world, dopts);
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
    return code;
}

}  // namespace

int RunApp(const AppOptions& o) {
    if (!o.assets.empty()) SetAssetRoot(o.assets);
    if (o.headless && !o.autoplay) return RunHeadless(o);
    std::fprintf(stderr, "floe: this mode is not built yet in this build\n");
    return 2;
}

}  // namespace floe
