#pragma once
// The program's hosts: headless driver, autoplay bot, screenshot tour, desktop window, browser.
#include <string>

namespace floe {

struct AppOptions {
    bool headless = false;
    bool autoplay = false;
    std::string script;
    std::string savePath;
    std::string tourDir;
    std::string reportDir;  // --autoplay --report DIR: the session's timeline.json and report.html
    std::string assets;
    int fps = 60;
    double minutes = 30;
    int levels = 5;
};

int RunApp(const AppOptions& options);
// The settings store for this run: --save PATH, else the default file (persistentByDefault),
// else memory; the browser always uses its localStorage.
void ChooseStore(const AppOptions& options, bool persistentByDefault);
// The bot that plays like a player (apps/floe/autoplay.cpp).
int RunAutoplay(const AppOptions& options);

}  // namespace floe
