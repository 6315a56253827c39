#pragma once
// Inside the UI service: the layout state of one element on the way down from its canvas.
#include "engine/ui/ui.hpp"

namespace floe::ui {

// Maps an element's layout space (y up, pixels) to the screen's layout space: offset + scale * p.
struct LayoutFrame {
    Vec2 offset{0, 0};
    Vec2 scale{1, 1};
    Vec2 Apply(Vec2 p) const;
};

struct LayoutNode {
    bool valid = false;              // under a canvas
    const Canvas* canvas = nullptr;  // the nearest canvas above (or on) the element
    float scaleFactor = 1;           // the canvas' pixels per reference pixel
    LayoutRect rect;                 // the element's rectangle, in its parent's layout space
    Vec2 pivot{0.5f, 0.5f};
    LayoutFrame frame;      // the element's own layout space to the screen
    LayoutRect parentRect;  // what it was laid out in
    LayoutFrame parentFrame;
    float rotationDegrees = 0;  // clockwise on screen, summed down the hierarchy
};

LayoutNode CanvasNode(const Canvas& canvas);
LayoutNode ChildNode(const LayoutNode& parent, const Transform& child);
// Walks up to the nearest canvas; invalid when there is none.
LayoutNode NodeOf(const Transform& t);
// Screen rectangle of a node (top-left origin); empty when invalid.
ScreenRect ToScreen(const LayoutNode& n);

}  // namespace floe::ui
