#pragma once
// The host the engine runs on: window or canvas, GL context, events, clock and the frame drive.
// Host code (apps/) picks an implementation; everything above it sees only this interface.

#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace floe {

enum class PlatformKind {
    Headless,   // no window, no GL, virtual clock
    Desktop,    // GLFW window with an OpenGL ES 3.0 context, mouse as one finger
    Web,        // emscripten canvas with WebGL 2, touch, requestAnimationFrame
    Offscreen,  // EGL surfaceless context rendering into an offscreen framebuffer, virtual clock
};

// Name for messages: "headless", "desktop", "web", "offscreen".
std::string_view PlatformKindName(PlatformKind kind);

struct PlatformConfig {
    std::string title = "Floe";
    int windowWidth = 540;  // logical px: desktop window size, offscreen framebuffer size
    int windowHeight = 960;
    float maxPixelRatio =
        2.0f;  // web: devicePixelRatio is capped here to keep the fill rate playable
    double maxFrameSeconds =
        0.1;  // frame deltas are capped here so a stall never jumps the simulation
    double fixedStepSeconds = 1.0 / 60.0;  // headless/offscreen: virtual clock step per frame
    bool vsync = true;
    bool hiddenWindow = false;  // desktop: create the window invisible (tests, screenshots)
    std::string canvasSelector = "#canvas";  // web: the canvas element
    // Desktop: the window never gets taller than this share of the monitor's work area (the
    // size above is shrunk, keeping its shape) and opens centred on it.
    float maxWorkAreaHeightFraction = 0.9f;
    // Desktop, headless and offscreen: insets (logical px; top, right, bottom, left) that stand
    // in for a phone's notch and home bar. The browser measures its own and ignores these.
    glm::vec4 safeAreaInsets{0.0f};
};

// Where a desktop window of `wantedSize` goes in a monitor's work area (x, y, width, height):
// shrunk to at most `maxHeightFraction` of the area's height and to its width, keeping the
// shape, and centred. An empty work area leaves the size as asked, at 0, 0.
glm::ivec4 FitWindowToWorkArea(glm::ivec2 wantedSize, glm::ivec4 workArea, float maxHeightFraction);

enum class PointerPhase { Down, Move, Up, Cancel };

// One finger (or the mouse). Positions in framebuffer pixels, origin top-left, y down.
struct PointerEvent {
    PointerPhase phase = PointerPhase::Down;
    int32_t id = 0;  // stable while the finger is down; the mouse is always id 0
    glm::vec2 positionPixels{0.0f};
};

enum class HostEventKind {
    Pointer,          // `pointer` is set
    Hidden,           // the window/page went out of sight (the platform pauses itself)
    Shown,            // back in sight
    Paused,           // pause started (Escape on desktop, SetPaused, or hidden)
    Resumed,          // pause ended
    Resized,          // `sizePixels` is the new framebuffer size
    ContextLost,      // GL objects are gone; do not issue GL calls until ContextRestored
    ContextRestored,  // a fresh context is current; re-create every GL object
    QuitRequested,    // close button or RequestQuit(); the host flushes its data and stops
};

struct HostEvent {
    HostEventKind kind = HostEventKind::Pointer;
    PointerEvent pointer{};
    glm::ivec2 sizePixels{0};
};

// What one frame sees. `events` is valid only during the callback.
struct FrameInfo {
    uint64_t frameIndex = 0;
    double nowSeconds = 0.0;    // monotonic host time (virtual on headless and offscreen)
    double deltaSeconds = 0.0;  // since the previous frame, capped; 0 while paused
    std::span<const HostEvent> events;
    glm::ivec2 framebufferSizePixels{0};
    bool paused = false;
    bool glReady = false;  // a GL context is current and not lost
};

// Returns false to stop the frame drive (same as RequestQuit()).
using FrameCallback = std::function<bool(const FrameInfo&)>;

class Platform {
  public:
    virtual ~Platform() = default;

    virtual PlatformKind Kind() const = 0;
    // Opens the window/context. False on failure; Error() then holds one line naming what failed.
    virtual bool Init(const PlatformConfig& config) = 0;
    const std::string& Error() const { return error_; }

    // Framebuffer size in pixels (the window's client area times the pixel ratio).
    virtual glm::ivec2 FramebufferSizePixels() const = 0;
    // Framebuffer pixels per logical (CSS/window) pixel.
    virtual float PixelRatio() const = 0;
    // Parts of the framebuffer hidden by notches and home bars, in pixels: top, right, bottom,
    // left. Off the browser these are the configured insets (zero unless a test sets them).
    virtual glm::vec4 SafeAreaInsetsPixels() const;
    // True when a GL context exists and is current (false on headless and while lost).
    virtual bool GlReady() const = 0;
    // Makes this platform's GL context current on the calling thread (RunFrame does it too); for
    // processes that hold more than one context. No-op without GL.
    virtual void MakeCurrent() {}
    // Monotonic seconds since Init (virtual on headless and offscreen).
    virtual double NowSeconds() const = 0;

    // Whether the host offers to install the game as an app right now (a browser that supports
    // home-screen web apps; never on the desktop or headless).
    virtual bool InstallOffered() const { return false; }
    // Shows the host's install prompt; false when none is offered. An offer answers one prompt.
    virtual bool PromptInstall() { return false; }

    // One frame: pumps events, computes the delta, calls the callback, presents.
    // Returns false once quit was requested.
    virtual bool RunFrame(const FrameCallback& callback);
    // Drives frames until quit. On the web this returns at once and the browser drives the frames.
    virtual void Run(FrameCallback callback);
    // Releases the window and context. Safe to call twice.
    virtual void Shutdown() = 0;

    void RequestQuit();
    bool QuitRequested() const { return quitRequested_; }
    // User pause (Escape on desktop). The platform also pauses itself while hidden.
    void SetPaused(bool paused);
    bool Paused() const { return userPaused_ || hidden_; }
    bool UserPaused() const { return userPaused_; }

    // Queues an event for the next frame, as if the host had produced it (tests, the headless
    // driver).
    void InjectEvent(const HostEvent& event);

  protected:
    // Implementations: read native events into the queue (calls Push*).
    virtual void PumpEvents() = 0;
    // Implementations: show the finished frame (swap buffers).
    virtual void Present() {}
    virtual double FrameClockSeconds() { return NowSeconds(); }
    virtual void AdvanceVirtualClock() {}

    void PushEvent(const HostEvent& event) { queue_.push_back(event); }
    void PushPointer(PointerPhase phase, int32_t id, glm::vec2 positionPixels);
    void SetHidden(bool hidden);
    void SetError(std::string message) { error_ = std::move(message); }
    // One warning line per missing feature, never repeated.
    void WarnOnce(std::string_view feature, std::string_view message);

    PlatformConfig config_{};

  private:
    std::string error_;
    std::vector<HostEvent> queue_;
    std::vector<HostEvent> delivered_;
    std::vector<std::string> warned_;
    uint64_t frameIndex_ = 0;
    double lastFrameSeconds_ = -1.0;
    bool userPaused_ = false;
    bool hidden_ = false;
    bool quitRequested_ = false;
};

// Creates an implementation, or null when this build does not contain it
// (desktop and offscreen need a GL build; web only exists in the web build).
std::unique_ptr<Platform> CreatePlatform(PlatformKind kind);

}  // namespace floe
