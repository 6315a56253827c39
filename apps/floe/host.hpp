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
    std::string assets;
    int fps = 60;
    double minutes = 30;
};

int RunApp(const AppOptions& options);

}  // namespace floe
