// floe: the game. Without options it opens a window; --headless runs the command driver.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "apps/floe/driver.hpp"
#include "apps/floe/host.hpp"
#include "engine/settings/settings.hpp"

namespace {

void Usage() {
    std::fprintf(
        stderr,
        "usage: floe [--save PATH] [--fps N]            play in a window\n"
        "       floe --headless [--script FILE] [--fps N] [--save PATH]\n"
        "                                               run driver commands (stdin or FILE)\n"
        "       floe --headless --autoplay [--save PATH] [--minutes M] [--levels N]\n"
        "                                  [--report DIR]  play like a player; DIR gets\n"
        "                                               timeline.json and report.html\n"
        "       floe --headless --autoplay --guided [--minutes M] [--max-stall S]\n"
        "                                  [--report DIR]  play reading only the screen\n"
        "       floe --tour DIR                         screenshots of key moments\n"
        "every mode also takes --seed N (0 to 4294967295): the same random numbers every run,\n"
        "and --safe-area T,R,B,L: notch and home-bar insets to lay the HUD out inside\n");
}

}  // namespace

int main(int argc, char** argv) {
    floe::AppOptions opts;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the argument after the current option and moves `i` onto it, so the loop does not
        // read the value as an option of its own. For `--fps 30 --headless`, `i` goes from 1 to 2
        // here and the loop goes on at 3. When nothing follows, the program ends with status 2, so
        // callers never get a null pointer.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "floe: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        // Options may come in any order, and a repeated one overwrites the earlier value. Which
        // mode wins when several are given is settled later, in RunApp.
        if (arg == "--headless")
            opts.headless = true;
        else if (arg == "--script")
            opts.script = value("--script");
        else if (arg == "--save")
            opts.savePath = value("--save");
        else if (arg == "--fps")
            opts.fps = std::atoi(value("--fps"));
        else if (arg == "--autoplay")
            opts.autoplay = true;
        else if (arg == "--guided")
            opts.guided = true;
        else if (arg == "--max-stall")
            opts.maxStallSeconds = std::atof(value("--max-stall"));
        else if (arg == "--minutes")
            opts.minutes = std::atof(value("--minutes"));
        else if (arg == "--levels")
            opts.levels = std::atoi(value("--levels"));
        else if (arg == "--report")
            opts.reportDir = value("--report");
        else if (arg == "--tour")
            opts.tourDir = value("--tour");
        else if (arg == "--assets")
            opts.assets = value("--assets");
        else if (arg == "--seed") {
            // Parsed into a local first, so opts.seed is filled only by a valid number. An empty
            // seed means seeding from the clock, which keeps `--seed 0` different from no seed at
            // all.
            std::uint32_t seed = 0;
            const char* text = value("--seed");
            if (!floe::ParseSeed(text, seed)) {
                std::fprintf(stderr, "floe: --seed needs a whole number from 0 to 4294967295\n");
                return 2;
            }
            opts.seed = seed;
        } else if (arg == "--safe-area") {
            if (!floe::ParseSafeArea(value("--safe-area"), opts.safeArea)) {
                std::fprintf(stderr, "floe: --safe-area needs T,R,B,L (pixels, 0 or more)\n");
                return 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            // Help ends the run at once with status 0, so arguments after it are not looked at.
            // Bad arguments end with status 2, before any host has started.
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "floe: unknown option %s\n", arg.c_str());
            Usage();
            return 2;
        }
    }
    return floe::RunApp(opts);
}
