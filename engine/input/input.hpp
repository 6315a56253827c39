#pragma once
// Touch and pointer input of the frame: fingers (and the mouse as finger 0) in screen pixels,
// the primary pointer, the screen size with its safe area, and the routing of new touches to the
// UI before the world.
//
// Feeding: the platform host, the headless driver and tests call Input::InjectTouch between
// frames; the events are queued. Input::BeginFrame(world) applies the queue and routes touches,
// and must be called once per frame BEFORE world.Frame() (the world has no earlier hook than
// FixedUpdate). Components then read a stable state for the whole frame.
//
// Phases: a touch reads Began in the frame it appears, Moved or Stationary while it stays, and
// Ended (or Canceled) in exactly one frame before it disappears. A touch that begins and ends
// between two frames still reads Began in one frame and Ended in the next, so no tap is lost.
//
// Ownership: a touch that begins on a UI element taking pointer events (a Button, a Joystick
// zone, or a visible Image marked as a raycast target lying over them) is a UI touch
// (`overUi`); the others are world touches. The primary pointer counts every finger either way:
// a thumb on the joystick holds the pointer as much as a finger on the sea.
#include <vector>

#include "engine/core/core.hpp"

namespace floe {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger as this frame sees it. Positions in screen pixels, origin top-left, y down.
struct Touch {
    int id = 0;  // stable while the finger is down (the mouse is 0)
    TouchPhase phase = TouchPhase::Began;
    Vec2 position{0, 0};       // now
    Vec2 startPosition{0, 0};  // where it began
    Vec2 deltaPosition{0, 0};  // moved since the previous frame
    bool overUi = false;       // began on a UI element (not a world touch)
    // Down this frame (Began, Moved or Stationary).
    bool held() const {
        return phase == TouchPhase::Began || phase == TouchPhase::Moved ||
               phase == TouchPhase::Stationary;
    }
};

// Screen size in pixels and the insets of the safe area (notches, rounded corners, home bar).
struct ScreenInfo {
    Vec2 sizePixels{1080, 1920};
    Vec2 insetTopLeftPixels{0, 0};      // x = left inset, y = top inset
    Vec2 insetBottomRightPixels{0, 0};  // x = right inset, y = bottom inset
};

// Decides which touches the UI takes. The UI service installs one (RegisterUiComponents);
// without one every touch is a world touch.
class TouchRouter {
  public:
    virtual ~TouchRouter() = default;
    // Called by BeginFrame after the touches were updated, with every touch of the frame in
    // order of their start. Sets `overUi` on the Began touches it takes; keeps its own record
    // of which element owns which id and drives those elements (joystick, button events).
    virtual void Route(World& world, std::vector<Touch>& touches) = 0;
    // Input was reset: forget every owned touch and release the elements holding them.
    virtual void Reset() = 0;
};

struct Input {
    // Primary pointer: any finger or the mouse button is down this frame.
    static bool GetPointerHeld();
    // Position of the oldest finger down, else where the last one was lifted (pixels).
    static Vec2 pointerPosition();
    // Fingers of this frame, Ended/Canceled ones included (they vanish next frame).
    static int touchCount();
    static const std::vector<Touch>& touches();
    // The touch with this id this frame, or nullptr.
    static const Touch* FindTouch(int id);
    // Fingers down that began outside the UI.
    static int worldTouchCount();

    // Queues a finger event for the next BeginFrame. Stationary is taken as a Moved in place.
    // Unknown ids for Moved/Ended are ignored; a Began for an id already down moves it.
    // Non-finite positions are ignored.
    static void InjectTouch(int id, TouchPhase phase, Vec2 positionPixels);
    // Screen size in pixels (ignored unless both are > 0) and safe-area insets (clamped >= 0).
    static void SetScreenSize(Vec2 sizePixels, Vec2 insetTopLeftPixels = {0, 0},
                              Vec2 insetBottomRightPixels = {0, 0});
    static Vec2 screenSize();
    static const ScreenInfo& screen();
    // Safe area as min (top-left) and max (bottom-right) corners in pixels.
    static Vec2 safeAreaMin();
    static Vec2 safeAreaMax();

    // Applies the queued events and routes the touches; once per frame, before world.Frame().
    static void BeginFrame(World& world);
    // Back to no touches, nothing queued, the headless 1080x1920 screen (tests, scene restarts).
    // The router is kept, and told to release everything.
    static void Reset();

    // The UI router (not owned; nullptr removes it).
    static void SetTouchRouter(TouchRouter* router);
    static TouchRouter* touchRouter();
};

// Fixed finger ids the headless driver uses, far from real device ids.
inline constexpr int kDriverPointerTouchId = 1000;
inline constexpr int kDriverStickTouchId = 1001;

}  // namespace floe
