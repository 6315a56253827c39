#pragma once
// The program's hosts: headless driver, autoplay bot, screenshot tour, desktop window, browser.
#include <cstdint>
#include <glm/vec4.hpp>
#include <optional>
#include <string>

namespace floe {

struct AppOptions {
    bool headless = false;
    bool autoplay = false;
    bool guided = false;          // --autoplay --guided: the bot that reads only the screen
    double maxStallSeconds = 60;  // the guided run fails with a longer stretch without a milestone
    std::string script;
    std::string savePath;
    std::string tourDir;
    std::string reportDir;  // --autoplay --report DIR: the session's timeline.json and report.html
    std::string assets;
    int fps = 60;
    double minutes = 30;
    // Seeds the random numbers, so that a run repeats; without it they are seeded from the clock.
    std::optional<std::uint32_t> seed;
    glm::vec4 safeArea{0.0f};  // --safe-area T,R,B,L: stand-in notch insets, logical px
    int levels = 5;
};

// Headless runs: the --safe-area insets straight into the input's screen (pixels = logical px).
void ApplySafeAreaToScreen(const AppOptions& options);

int RunApp(const AppOptions& options);
// The settings store for this run: --save PATH, else the default file (persistentByDefault),
// else memory; the browser always uses its localStorage.
void ChooseStore(const AppOptions& options, bool persistentByDefault);
// The bot that plays like a player (apps/floe/autoplay.cpp).
int RunAutoplay(const AppOptions& options);
// The bot that knows only what the screen shows (apps/floe/guided_bot.cpp).
int RunGuided(const AppOptions& options);

}  // namespace floe
