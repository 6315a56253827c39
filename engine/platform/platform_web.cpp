// Browser: a WebGL 2 context on the page's canvas. requestAnimationFrame drives the frames, the
// html5 touch callbacks deliver every finger with its own id, and the canvas backing store follows
// the CSS size times devicePixelRatio (capped). While the game runs in sight the screen is kept
// awake; the page's install offer is passed through.
#if defined(FLOE_WEB)

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/platform/platform.hpp"

namespace floe {

// Writes the CSS-pixel insets (top, right, bottom, left) the page measured into out[0..3].
// clang-format off
EM_JS(void, floe_safe_area_insets, (float* out), {
  const insets = typeof Module.safeAreaInsets === 'function' ? Module.safeAreaInsets() : [0, 0, 0, 0];
  for (let i = 0; i < 4; ++i) HEAPF32[(out >> 2) + i] = insets[i] || 0;
});
// The hook is optional: a page that does not define it simply gets no call.
EM_JS(void, floe_page_first_frame, (), {
  if (typeof Module.onFloeFirstFrame === 'function') Module.onFloeFirstFrame();
});
// Any truthy answer from the page becomes 1; a page without the hook counts as offering nothing.
EM_JS(int, floe_page_install_offered, (), {
  return typeof Module.installOffered === 'function' && Module.installOffered() ? 1 : 0;
});
EM_JS(int, floe_page_prompt_install, (), {
  return typeof Module.promptInstall === 'function' && Module.promptInstall() ? 1 : 0;
});
// Holds or lets go of the screen wake lock; 0 when the browser has none. The browser drops the
// lock by itself when the page is hidden, so a shown page asks again.
EM_JS(int, floe_screen_wake_lock, (int wanted), {
  const lock = Module.floeWakeLock || (Module.floeWakeLock = { held: null, asking: false, wanted: false });
  lock.wanted = wanted !== 0;
  if (!navigator.wakeLock) return 0;
  if (lock.wanted && !lock.held && !lock.asking) {
    // The request is answered later, so this flag keeps further calls from asking a second time
    // while the first is pending.
    lock.asking = true;
    // The wish may have changed by the time the browser answers. A lock granted after the game
    // stopped wanting it is released at once instead of being stored.
    navigator.wakeLock.request('screen').then((sentinel) => {
      lock.asking = false;
      if (!lock.wanted) { sentinel.release(); return; }
      lock.held = sentinel;
      sentinel.addEventListener('release', () => { if (lock.held === sentinel) lock.held = null; });
    }).catch((e) => {
      lock.asking = false;
      console.warn('screen wake lock refused: ' + (e.message || e) + '; the screen may dim while playing');
    });
  } else if (!lock.wanted && lock.held) {
    const held = lock.held;
    // Cleared before the release, so a new request can start right away and the release listener,
    // which compares against its own sentinel, leaves a newer lock alone.
    lock.held = null;
    held.release().catch(() => {});
  }
  return 1;
});
// clang-format on

namespace {

// The browser drives this platform: Run only starts the animation loop, and input, size,
// visibility and context changes arrive through static callbacks that get the object back from
// userData.
class WebPlatform final : public Platform {
  public:
    ~WebPlatform() override { Shutdown(); }

    PlatformKind Kind() const override { return PlatformKind::Web; }

    bool Init(const PlatformConfig& config) override {
        config_ = config;
        // UpdateCanvasSize reads both config_ and selector_, so they are stored first. Sizing the
        // canvas before the context exists lets its drawing buffer start at the right size.
        selector_ = config.canvasSelector;
        UpdateCanvasSize();

        EmscriptenWebGLContextAttributes attributes;
        emscripten_webgl_init_context_attributes(&attributes);
        // WebGL 2 is the browser's counterpart of OpenGL ES 3.0, which the other GL platforms ask
        // for.
        attributes.majorVersion = 2;
        attributes.minorVersion = 0;
        // Without an alpha channel, alpha values the renderer leaves in the canvas cannot let the
        // page show through.
        attributes.alpha = EM_FALSE;
        attributes.depth = EM_TRUE;
        attributes.antialias = EM_TRUE;
        // The canvas content is not kept once the browser has shown it, so every frame has to draw
        // the whole picture.
        attributes.preserveDrawingBuffer = EM_FALSE;
        attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
        context_ = emscripten_webgl_create_context(selector_.c_str(), &attributes);
        // Handles of valid contexts are positive and error codes are not. The other methods use
        // the same test, so a failed context is neither made current nor destroyed.
        if (context_ <= 0) {
            SetError("web: could not create a WebGL 2 context on " + selector_);
            return false;
        }
        emscripten_webgl_make_context_current(context_);
        glReady_ = true;

        const char* target = selector_.c_str();
        // Missing features (no touch screen, no visibility events) cost a warning, never the game.
        if (emscripten_set_touchstart_callback(target, this, EM_TRUE, OnTouch) !=
                EMSCRIPTEN_RESULT_SUCCESS ||
            emscripten_set_touchmove_callback(target, this, EM_TRUE, OnTouch) !=
                EMSCRIPTEN_RESULT_SUCCESS ||
            emscripten_set_touchend_callback(target, this, EM_TRUE, OnTouch) !=
                EMSCRIPTEN_RESULT_SUCCESS ||
            emscripten_set_touchcancel_callback(target, this, EM_TRUE, OnTouch) !=
                EMSCRIPTEN_RESULT_SUCCESS)
            WarnOnce("touch", "no touch events on this page; only the mouse works");
        // The press must start on the canvas, but moves and the release are heard on the whole
        // window. Otherwise a drag that leaves the canvas would miss its release and mouseDown_
        // would stay set.
        if (emscripten_set_mousedown_callback(target, this, EM_TRUE, OnMouse) !=
                EMSCRIPTEN_RESULT_SUCCESS ||
            emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE,
                                              OnMouse) != EMSCRIPTEN_RESULT_SUCCESS ||
            emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE,
                                            OnMouse) != EMSCRIPTEN_RESULT_SUCCESS)
            WarnOnce("mouse", "no mouse events on this page");
        if (emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibility) !=
            EMSCRIPTEN_RESULT_SUCCESS)
            WarnOnce("visibility",
                     "no page visibility events; the game will not pause when the tab is hidden");
        if (emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE,
                                           OnResize) != EMSCRIPTEN_RESULT_SUCCESS)
            WarnOnce("resize", "no resize events; the canvas keeps its first size");
        if (emscripten_set_webglcontextlost_callback(target, this, EM_TRUE, OnContextLost) !=
                EMSCRIPTEN_RESULT_SUCCESS ||
            emscripten_set_webglcontextrestored_callback(
                target, this, EM_TRUE, OnContextRestored) != EMSCRIPTEN_RESULT_SUCCESS)
            WarnOnce("context-loss",
                     "no WebGL context loss events; a lost context will not come back");

        EmscriptenVisibilityChangeEvent visibility;
        // A page opened in a background tab is hidden from the start and sends no change event for
        // it, so the state is read once here. Run then sees pageHidden_ and does not ask for the
        // wake lock.
        if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS &&
            visibility.hidden) {
            pageHidden_ = true;
            SetHidden(true);
        }
        startMilliseconds_ = emscripten_get_now();
        return true;
    }

    glm::ivec2 FramebufferSizePixels() const override { return sizePixels_; }
    float PixelRatio() const override { return pixelRatio_; }
    glm::vec4 SafeAreaInsetsPixels() const override {
        // The zeros are the result if the page gives no insets. Values arrive in CSS pixels and
        // are scaled like the canvas: a top inset of 47 at a ratio of 2 becomes 94.
        float insets[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        floe_safe_area_insets(insets);
        return glm::vec4(insets[0], insets[1], insets[2], insets[3]) * pixelRatio_;
    }
    bool GlReady() const override { return glReady_; }
    void MakeCurrent() override {
        if (context_ > 0) emscripten_webgl_make_context_current(context_);
    }
    double NowSeconds() const override {
        return (emscripten_get_now() - startMilliseconds_) / 1000.0;
    }

    bool InstallOffered() const override { return floe_page_install_offered() != 0; }
    bool PromptInstall() override { return floe_page_prompt_install() != 0; }

    // Returns right after scheduling the loop, before the first frame has run. The callback is
    // therefore kept in a member, and anything it captures must outlive this call.
    void Run(FrameCallback callback) override {
        callback_ = std::move(callback);
        // Set before KeepScreenAwake, which decides from running_ and pageHidden_.
        running_ = true;
        KeepScreenAwake();
        emscripten_request_animation_frame_loop(OnAnimationFrame, this);
    }

    void Shutdown() override {
        // Cleared first, so that the next call lets go of the wake lock. A second Shutdown finds
        // context_ at 0 and destroys nothing.
        running_ = false;
        KeepScreenAwake();
        if (context_ > 0) {
            emscripten_webgl_destroy_context(context_);
            context_ = 0;
            glReady_ = false;
        }
    }

  protected:
    // Nothing to poll: the browser calls the event handlers itself, between frames.
    void PumpEvents() override {}

  private:
    static EM_BOOL OnAnimationFrame(double, void* userData) {
        auto* self = static_cast<WebPlatform*>(userData);
        // Skipped while the context is lost, but the frame below still runs, so the host keeps
        // processing events and can see the context return.
        if (self->glReady_) emscripten_webgl_make_context_current(self->context_);
        const bool keepGoing = self->RunFrame(self->callback_);
        // Reported once and only after a frame has run, so the page hears of it no earlier than
        // the first RunFrame returns.
        if (!self->firstFrameShown_) {
            self->firstFrameShown_ = true;
            floe_page_first_frame();
        }
        if (!keepGoing) {
            self->running_ = false;
            self->KeepScreenAwake();
        }
        // Returning false ends the animation loop; nothing here starts it again except another
        // Run.
        return keepGoing ? EM_TRUE : EM_FALSE;
    }

    // The lock is wanted while the frames run and the page is in sight.
    void KeepScreenAwake() {
        if (floe_screen_wake_lock(running_ && !pageHidden_ ? 1 : 0) == 0)
            WarnOnce("wake-lock",
                     "no screen wake lock in this browser; the screen may dim while playing");
    }

    void UpdateCanvasSize() {
        double cssWidth = 0.0, cssHeight = 0.0;
        emscripten_get_element_css_size(selector_.c_str(), &cssWidth, &cssHeight);
        // An element that is missing or not laid out has no CSS size, so the configured window
        // size stands in and the canvas never gets a zero size from the page.
        if (cssWidth <= 0.0 || cssHeight <= 0.0) {
            cssWidth = config_.windowWidth;
            cssHeight = config_.windowHeight;
        }
        // The inner max keeps the upper bound at 1 or more, since std::clamp is undefined when the
        // bounds cross. With a cap of 2, a device ratio of 3 gives 2, and a 390x844 canvas gets
        // 780x1688 pixels.
        pixelRatio_ = std::clamp(static_cast<float>(emscripten_get_device_pixel_ratio()), 1.0f,
                                 std::max(1.0f, config_.maxPixelRatio));
        const glm::ivec2 size{static_cast<int>(std::lround(cssWidth * pixelRatio_)),
                              static_cast<int>(std::lround(cssHeight * pixelRatio_))};
        // Updated even when the pixel size stays the same, because ToPixels divides by it.
        cssSize_ = {static_cast<float>(cssWidth), static_cast<float>(cssHeight)};
        // Setting a canvas size clears its content even if the numbers are equal, so this happens
        // only on a real change. sizePixels_ starts at zero, so the first call in Init normally
        // pushes a Resized event too.
        if (size != sizePixels_) {
            sizePixels_ = size;
            emscripten_set_canvas_element_size(selector_.c_str(), size.x, size.y);
            HostEvent event{HostEventKind::Resized};
            event.sizePixels = size;
            PushEvent(event);
        }
    }

    // Scales by the real quotient of backing store and CSS size, not by pixelRatio_, so rounding
    // of the canvas size is included: in a canvas 390 wide with 780 pixels, x 100 maps to 200.
    // Before a CSS size is known the ratio is used.
    glm::vec2 ToPixels(long cssX, long cssY) const {
        const float sx =
            cssSize_.x > 0.0f ? static_cast<float>(sizePixels_.x) / cssSize_.x : pixelRatio_;
        const float sy =
            cssSize_.y > 0.0f ? static_cast<float>(sizePixels_.y) / cssSize_.y : pixelRatio_;
        return {static_cast<float>(cssX) * sx, static_cast<float>(cssY) * sy};
    }

    static EM_BOOL OnTouch(int eventType, const EmscriptenTouchEvent* event, void* userData) {
        auto* self = static_cast<WebPlatform*>(userData);
        PointerPhase phase = PointerPhase::Move;
        switch (eventType) {
            case EMSCRIPTEN_EVENT_TOUCHSTART:
                phase = PointerPhase::Down;
                break;
            case EMSCRIPTEN_EVENT_TOUCHEND:
                phase = PointerPhase::Up;
                break;
            case EMSCRIPTEN_EVENT_TOUCHCANCEL:
                phase = PointerPhase::Cancel;
                break;
            default:
                break;
        }
        for (int i = 0; i < event->numTouches; ++i) {
            const EmscriptenTouchPoint& touch = event->touches[i];
            // The list also holds fingers that took no part in this event; without this test a
            // finger resting on the screen would get the phase of another one.
            if (!touch.isChanged) continue;
            // Finger ids from the browser can be large; mouse keeps id 0, fingers start at 1.
            const int32_t id = static_cast<int32_t>((touch.identifier & 0x3fffffff) + 1);
            // The mask keeps 30 bits before 1 is added, so browser identifier 0 becomes pointer 1
            // and the largest possible id, 0x40000000, still fits in int32_t.
            self->PushPointer(phase, id, self->ToPixels(touch.targetX, touch.targetY));
        }
        return EM_TRUE;  // no synthetic mouse events, no scrolling
    }

    static EM_BOOL OnMouse(int eventType, const EmscriptenMouseEvent* event, void* userData) {
        auto* self = static_cast<WebPlatform*>(userData);
        // Presses and releases of other buttons go back to the browser. Moves pass whatever their
        // button field says, as that field describes no button change for them.
        if (event->button != 0 && eventType != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
        const glm::vec2 position = self->ToPixels(event->targetX, event->targetY);
        if (eventType == EMSCRIPTEN_EVENT_MOUSEDOWN && !self->mouseDown_) {
            self->mouseDown_ = true;
            self->PushPointer(PointerPhase::Down, 0, position);
        } else if (eventType == EMSCRIPTEN_EVENT_MOUSEUP && self->mouseDown_) {
            self->mouseDown_ = false;
            self->PushPointer(PointerPhase::Up, 0, position);
        } else if (eventType == EMSCRIPTEN_EVENT_MOUSEMOVE && self->mouseDown_) {
            self->PushPointer(PointerPhase::Move, 0, position);
        } else {
            // Hovering and unpaired presses or releases are not consumed, so the page keeps its
            // default handling of them.
            return EM_FALSE;
        }
        return EM_TRUE;
    }

    static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* userData) {
        auto* self = static_cast<WebPlatform*>(userData);
        // Stored before KeepScreenAwake reads it. When the page comes back into sight, that call
        // requests a new lock in place of the one the browser dropped.
        self->pageHidden_ = event->hidden != 0;
        self->SetHidden(self->pageHidden_);
        self->KeepScreenAwake();
        return EM_FALSE;
    }

    static EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* userData) {
        static_cast<WebPlatform*>(userData)->UpdateCanvasSize();
        return EM_FALSE;
    }

    static EM_BOOL OnContextLost(int, const void*, void* userData) {
        auto* self = static_cast<WebPlatform*>(userData);
        // Cleared before the event is queued, so whoever handles it already sees GlReady return
        // false.
        self->glReady_ = false;
        self->PushEvent({HostEventKind::ContextLost});
        return EM_TRUE;  // preventDefault: lets the browser restore the context later
    }

    static EM_BOOL OnContextRestored(int, const void*, void* userData) {
        auto* self = static_cast<WebPlatform*>(userData);
        // The handle stays the same, but textures, buffers and shaders made before the loss are
        // gone. The context is current and marked ready before the event goes out, so its handler
        // can create them again.
        emscripten_webgl_make_context_current(self->context_);
        self->glReady_ = true;
        self->PushEvent({HostEventKind::ContextRestored});
        return EM_TRUE;
    }

    std::string selector_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    FrameCallback callback_;
    glm::ivec2 sizePixels_{0};
    glm::vec2 cssSize_{0.0f};
    float pixelRatio_ = 1.0f;
    double startMilliseconds_ = 0.0;
    bool glReady_ = false;
    bool mouseDown_ = false;
    bool running_ = false;     // the frame drive is on
    bool pageHidden_ = false;  // the page is out of sight
    bool firstFrameShown_ = false;
};

}  // namespace

std::unique_ptr<Platform> CreateWebPlatformImpl() {
    return std::make_unique<WebPlatform>();
}

}  // namespace floe

#endif
