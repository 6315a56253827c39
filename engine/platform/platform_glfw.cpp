// Desktop: a resizable GLFW window with an OpenGL ES 3.0 context. The left mouse button is one
// finger (id 0), Escape toggles pause, the close button asks the host to quit.
#if defined(FLOE_GL) && !defined(FLOE_WEB)

#include "engine/platform/platform.hpp"

#define GLFW_INCLUDE_ES3
#include <GLFW/glfw3.h>

#include <string>

namespace floe {

namespace {

// One message for the whole process, because the GLFW error callback carries no user pointer that
// could lead back to a platform object. Each new error overwrites the one before, so Init reports
// the latest.
std::string& LastGlfwError() {
    static std::string message;
    return message;
}

void OnGlfwError(int code, const char* description) {
    LastGlfwError() =
        "GLFW error " + std::to_string(code) + ": " + (description ? description : "?");
}

// An open window is marked by a non-null window_; the queries and frame steps test it, so they do
// nothing or return neutral values before Init succeeds and after Shutdown.
class DesktopPlatform final : public Platform {
  public:
    ~DesktopPlatform() override { Shutdown(); }

    PlatformKind Kind() const override { return PlatformKind::Desktop; }

    bool Init(const PlatformConfig& config) override {
        config_ = config;
        // GLFW accepts an error callback before glfwInit, and it has to be set this early for the
        // message below to hold the reason of a failed start.
        glfwSetErrorCallback(OnGlfwError);
        if (!glfwInit()) {
            SetError("desktop: could not start GLFW (" + LastGlfwError() +
                     "); is a display available?");
            return false;
        }
        // Set only after a successful start, so that Shutdown calls glfwTerminate only when there
        // is something to end.
        glfwInitialised_ = true;
        const glm::ivec4 placement = Placement(config);
        // Native context creation first, EGL as the fallback; both give the same pixels on Mesa.
        for (int creationApi : {GLFW_NATIVE_CONTEXT_API, GLFW_EGL_CONTEXT_API}) {
            // Hints persist between window creations, so each attempt starts again from the
            // defaults and differs only in the context API.
            glfwDefaultWindowHints();
            glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
            glfwWindowHint(GLFW_CONTEXT_CREATION_API, creationApi);
            glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
            glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
            glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
            glfwWindowHint(GLFW_DEPTH_BITS, 24);
            // Shown only once it sits where it belongs, so it never jumps.
            glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
            window_ =
                glfwCreateWindow(placement.z, placement.w, config.title.c_str(), nullptr, nullptr);
            if (window_) break;
        }
        if (!window_) {
            SetError("desktop: could not create an OpenGL ES 3.0 context (" + LastGlfwError() +
                     ")");
            Shutdown();
            return false;
        }
        // A placement of 0,0 leaves the position to the window system; one non-zero coordinate is
        // enough to set both.
        if (placement.x != 0 || placement.y != 0)
            glfwSetWindowPos(window_, placement.x, placement.y);
        glfwSetWindowSizeLimits(window_, kMinWindowPixels, kMinWindowPixels, GLFW_DONT_CARE,
                                GLFW_DONT_CARE);
        if (!config.hiddenWindow) glfwShowWindow(window_);
        glfwMakeContextCurrent(window_);
        glfwSwapInterval(config.vsync ? 1 : 0);
        // The callbacks find their object through this pointer, so it is set before the first of
        // them is registered.
        glfwSetWindowUserPointer(window_, this);
        glfwSetMouseButtonCallback(window_, OnMouseButton);
        glfwSetCursorPosCallback(window_, OnCursorPos);
        glfwSetKeyCallback(window_, OnKey);
        glfwSetWindowCloseCallback(window_, OnClose);
        glfwSetWindowIconifyCallback(window_, OnIconify);
        glfwSetFramebufferSizeCallback(window_, OnFramebufferSize);
        // Taken last, so the time spent on opening the window and creating the context does not
        // count in NowSeconds.
        startSeconds_ = glfwGetTime();
        return true;
    }

    glm::ivec2 FramebufferSizePixels() const override {
        if (!window_) return {0, 0};
        int width = 0, height = 0;
        glfwGetFramebufferSize(window_, &width, &height);
        return {width, height};
    }

    float PixelRatio() const override {
        if (!window_) return 1.0f;
        int windowWidth = 0, windowHeight = 0;
        glfwGetWindowSize(window_, &windowWidth, &windowHeight);
        // Framebuffer pixels per window unit: a 2560 pixel wide framebuffer in a 1280 unit wide
        // window gives 2. A width of zero falls back to 1 instead of dividing by zero.
        return windowWidth > 0
                   ? static_cast<float>(FramebufferSizePixels().x) / static_cast<float>(windowWidth)
                   : 1.0f;
    }

    bool GlReady() const override { return window_ != nullptr; }
    void MakeCurrent() override {
        if (window_) glfwMakeContextCurrent(window_);
    }
    double NowSeconds() const override { return window_ ? glfwGetTime() - startSeconds_ : 0.0; }

    // Can run more than once: Init calls it after a failed window creation and the destructor
    // calls it again, and the cleared members turn the repeat into a no-op. The window goes before
    // the library that owns it.
    void Shutdown() override {
        if (window_) {
            glfwDestroyWindow(window_);
            window_ = nullptr;
        }
        if (glfwInitialised_) {
            glfwTerminate();
            glfwInitialised_ = false;
        }
    }

  protected:
    void PumpEvents() override {
        // GLFW runs the callbacks below from inside this call, so input and resize events are
        // queued here, on the thread that pumps.
        if (window_) glfwPollEvents();
    }
    void Present() override {
        if (window_) glfwSwapBuffers(window_);
    }

  private:
    // Small enough for any screen, large enough that the HUD still lays out.
    static constexpr int kMinWindowPixels = 240;

    // The configured size fitted into the primary monitor's work area (taskbars and docks
    // excluded), centred; a phone-shaped window must not open taller than the screen.
    static glm::ivec4 Placement(const PlatformConfig& config) {
        // The result packs the window position in x and y and its size in z and w. Without a
        // primary monitor the work area stays all zero and is passed on like that.
        const glm::ivec2 wanted{config.windowWidth, config.windowHeight};
        GLFWmonitor* monitor = glfwGetPrimaryMonitor();
        glm::ivec4 area{0};
        if (monitor) glfwGetMonitorWorkarea(monitor, &area.x, &area.y, &area.z, &area.w);
        return FitWindowToWorkArea(wanted, area, config.maxWorkAreaHeightFraction);
    }

    static DesktopPlatform* From(GLFWwindow* window) {
        return static_cast<DesktopPlatform*>(glfwGetWindowUserPointer(window));
    }

    // GLFW reports the cursor in window units while pointer events carry framebuffer pixels, so
    // with a ratio of 2 the position 100,50 becomes 200,100.
    glm::vec2 CursorPixels() const {
        double x = 0.0, y = 0.0;
        glfwGetCursorPos(window_, &x, &y);
        const float ratio = PixelRatio();
        return {static_cast<float>(x) * ratio, static_cast<float>(y) * ratio};
    }

    static void OnMouseButton(GLFWwindow* window, int button, int action, int) {
        auto* self = From(window);
        if (button != GLFW_MOUSE_BUTTON_LEFT) return;
        // mouseDown_ keeps the finger's events paired: a second press without a release, or a
        // release without a press, pushes nothing.
        if (action == GLFW_PRESS && !self->mouseDown_) {
            self->mouseDown_ = true;
            self->PushPointer(PointerPhase::Down, 0, self->CursorPixels());
        } else if (action == GLFW_RELEASE && self->mouseDown_) {
            self->mouseDown_ = false;
            self->PushPointer(PointerPhase::Up, 0, self->CursorPixels());
        }
    }

    static void OnCursorPos(GLFWwindow* window, double, double) {
        auto* self = From(window);
        // A finger that is not touching has no position, so hovering without the button is
        // dropped.
        if (self->mouseDown_) self->PushPointer(PointerPhase::Move, 0, self->CursorPixels());
    }

    static void OnKey(GLFWwindow* window, int key, int, int action, int) {
        auto* self = From(window);
        // Only the first press counts; the repeats GLFW sends while the key is held would
        // otherwise flip the pause state back and forth.
        if (key == GLFW_KEY_ESCAPE && action == GLFW_PRESS) self->SetPaused(!self->UserPaused());
    }

    static void OnClose(GLFWwindow* window) {
        // The host decides when to close: it flushes its data first, then stops the frame drive.
        glfwSetWindowShouldClose(window, GLFW_FALSE);
        From(window)->RequestQuit();
    }

    static void OnIconify(GLFWwindow* window, int iconified) {
        // GLFW calls this for both minimising and restoring, so the same line hides and shows.
        From(window)->SetHidden(iconified == GLFW_TRUE);
    }

    static void OnFramebufferSize(GLFWwindow* window, int width, int height) {
        HostEvent event{HostEventKind::Resized};
        event.sizePixels = {width, height};
        From(window)->PushEvent(event);
    }

    GLFWwindow* window_ = nullptr;
    bool glfwInitialised_ = false;
    bool mouseDown_ = false;
    double startSeconds_ = 0.0;
};

}  // namespace

std::unique_ptr<Platform> CreateDesktopPlatformImpl() {
    return std::make_unique<DesktopPlatform>();
}

}  // namespace floe

#endif
