#pragma once
// What the screen shows, and nothing else: the labels on it (their texts and rectangles), the
// images of the overlay (their shapes and rectangles), the arrows drawn in the world (projected
// onto the screen), where the sled is drawn and whether the joystick is up. The guided bot sees
// the game only through this.
#include <optional>
#include <string>
#include <vector>

#include "engine/data/data.hpp"
#include "engine/ui/ui.hpp"

namespace floe {

struct SeenLabel {
    std::string text;
    ScreenRect rect;          // pixels, origin top-left
    bool inWorld = false;     // floats in the world (else it is part of the overlay)
    Vec2 groundPixels{0, 0};  // in the world: the spot on the ground under it (what its marker
                              // stands on)
};

struct ScreenImage {
    std::string shape;  // "coin", "arrow", "roundedRect", ... ("" for a plain rectangle)
    ScreenRect rect;
    Color color;
    Vec2 direction{0, -1};  // where its top points on screen (unit; y down)
};

struct ScreenArrow {
    Vec2 atPixels{0, 0};
    Vec2 direction{0, -1};  // unit, on screen (y down)
    Color color;
};

struct ScreenView {
    Vec2 size{0, 0};
    std::vector<SeenLabel> labels;
    std::vector<ScreenImage> images;
    std::vector<ScreenArrow> worldArrows;  // arrows lying in the world (on the sled, ...)
    std::optional<Vec2> sled;              // where the sled is drawn
    // Where one fixed spot of the ground near the middle of the picture is drawn: how the
    // picture scrolls as the sled moves (what a player sees of the snow and the water sliding
    // by). The spot is a corner of a coarse lattice, so it stays put while in view; when the view
    // has moved on to another corner, groundMarkId changes and the two spots do not compare.
    std::optional<Vec2> groundMark;
    std::pair<int, int> groundMarkId{0, 0};
    bool joystickShown = false;

    // The overlay's labels whose text is exactly `text`.
    const SeenLabel* FindLabel(const std::string& text) const;
};

class ScreenReader {
  public:
    static ScreenView Read(World& world);
};

}  // namespace floe
