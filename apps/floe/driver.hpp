#pragma once
// The headless driver: commands, one per line, that tests, bots and people use to run the game
// without a window. Every command answers with exactly one line: a JSON value, "ok", or
// "error: <command>: <why>". The run goes on after an error, except after a fatal error in the
// game's data, which ends it.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/data.hpp"
#include "engine/ui/ui.hpp"

namespace floe {

struct DriverCommand {
    std::string name;
    std::vector<std::string> args;  // whitespace-separated; "double quotes" keep spaces
    std::string rest;               // everything after the second argument (for set's VALUE)
};

// Splits a line into a command; false with `error` set on unbalanced quotes. Blank lines and
// lines starting with '#' give an empty name.
bool ParseCommandLine(std::string_view line, DriverCommand& out, std::string& error);
// A value written by a person: JSON if it parses, otherwise the text itself.
Json ParseLooseValue(std::string_view text);
// A random seed written as a whole decimal number from 0 to 4294967295; false for anything else.
bool ParseSeed(std::string_view text, std::uint32_t& seed);

struct DriverOptions {
    int framesPerSecond = 60;
};

// Reads the --safe-area option, "T,R,B,L": four numbers, 0 or more; false on anything else.
bool ParseSafeArea(std::string_view text, Vec4& out);

// The labels drawn now: the HUD's, and the world labels placed against the main camera on the
// input's screen, measured with the game's font.
std::vector<ScreenLabel> LabelsOnScreen(World& world);

class Driver {
  public:
    Driver(World& world, DriverOptions options);
    // Runs commands until `quit`, the end of input or a fatal data error in the game; returns
    // the exit code (0, or 1 after a fatal error).
    int Run(std::istream& in, std::ostream& out);
    // One command and its one answer line; false after `quit` or a fatal error (whose message
    // is then the answer).
    bool Execute(const DriverCommand& command, std::ostream& out);
    // Advances the virtual clock by one frame (also used by the bots).
    void StepFrame();
    float frameSeconds() const { return 1.0f / static_cast<float>(options_.framesPerSecond); }
    // Optional hook to take a screenshot (set by a host that has a GL context).
    std::function<bool(const std::string& file, std::string& error)> screenshot;
    // Set by a host whose window decides the screen: `safe-area` goes through it (the host
    // applies the insets every frame, pixels: top, right, bottom, left) and `screen` is refused.
    std::function<void(Vec4 insetsPixels)> hostSafeArea;
    bool booted() const { return booted_; }

    // One line per command, "usage: what it does", in the order `help` lists them.
    static std::vector<std::string> HelpLines();

  private:
    // A command: its name, how many arguments it takes (maxArgs -1: any number), its usage
    // and what it does, and its handler, which sees only commands of the right shape.
    struct Command {
        const char* name;
        int minArgs;
        int maxArgs;
        const char* usage;
        const char* help;
        std::string (Driver::*handle)(const DriverCommand&);
    };
    static const std::vector<Command>& Commands();
    std::string Handle(const DriverCommand& c);

    std::string Quit(const DriverCommand& c);
    std::string Help(const DriverCommand& c);
    std::string Save(const DriverCommand& c);
    std::string Store(const DriverCommand& c);
    std::string Seed(const DriverCommand& c);
    std::string Boot(const DriverCommand& c);
    std::string Load(const DriverCommand& c);
    std::string SceneInfo(const DriverCommand& c);
    std::string Advance(const DriverCommand& c);
    std::string Goto(const DriverCommand& c);
    std::string Find(const DriverCommand& c);
    std::string Get(const DriverCommand& c);
    std::string Set(const DriverCommand& c);
    std::string Call(const DriverCommand& c);
    std::string LogLines(const DriverCommand& c);
    std::string Screenshot(const DriverCommand& c);
    // In driver_input.cpp: touches and screen rectangles.
    std::string Stick(const DriverCommand& c);
    std::string Touch(const DriverCommand& c);
    std::string Rect(const DriverCommand& c);
    // In driver_screen.cpp: the screen's size, its safe area and the labels drawn on it.
    std::string Screen(const DriverCommand& c);
    std::string SafeArea(const DriverCommand& c);
    std::string Labels(const DriverCommand& c);

    World& world_;
    DriverOptions options_;
    bool booted_ = false;
    bool quit_ = false;
};

// "error: <command>: <why>", the answer of a command that failed.
std::string DriverError(const DriverCommand& c, const std::string& why);

}  // namespace floe
