#pragma once
// The program's hosts: headless driver, autoplay bot, screenshot tour, desktop window, browser.
#include <glm/vec4.hpp>
#include <string>

namespace floe {

struct AppOptions {
    bool headless = false;
    bool autoplay = false;
    std::string script;
    std::string savePath;
    std::string tourDir;
    std::string assets;
    int fps = 60;
    double minutes = 30;
    glm::vec4 safeArea{0.0f};  // --safe-area T,R,B,L: stand-in notch insets, logical px
};

// Headless runs: the --safe-area insets straight into the input's screen (pixels = logical px).
void ApplySafeAreaToScreen(const AppOptions& options);

int RunApp(const AppOptions& options);
// The settings store for this run: --save PATH, else the default file (persistentByDefault),
// else memory; the browser always uses its localStorage.
void ChooseStore(const AppOptions& options, bool persistentByDefault);
// The bot that plays like a player (apps/floe/autoplay.cpp).
int RunAutoplay(const AppOptions& options);

}  // namespace floe
