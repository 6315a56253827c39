#pragma once
// The headless driver: commands, one per line, that tests, bots and people use to run the game
// without a window. Every command answers with exactly one line: a JSON value, "ok", or
// "error: <command>: <why>" (the run goes on after an error).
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
    // Runs commands until `quit` or the end of input; returns the exit code (0, or 1 after a
    // fatal data error in the game).
    int Run(std::istream& in, std::ostream& out);
    // One command; false after `quit`.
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

  private:
    std::string Handle(const DriverCommand& c, bool& keepGoing);
    std::string HandleInput(const DriverCommand& c);
    std::string HandleScreen(const DriverCommand& c);
    World& world_;
    DriverOptions options_;
    bool booted_ = false;
};

}  // namespace floe
