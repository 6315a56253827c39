// Offscreen: an EGL surfaceless context (Mesa) that renders into a framebuffer object of the
// configured size. Needs no display, so screenshots work on any machine with Mesa's EGL.
#if defined(FLOE_GL) && !defined(FLOE_WEB)

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/platform/platform.hpp"

namespace floe {

namespace {

// Mesa hands every surfaceless platform the same display; it is terminated with its last user.
int& DisplayUsers() {
    // A function-local static shared by all offscreen platforms in the process. The count goes up
    // once per successful eglInitialize in Init and down once in Shutdown. It is a plain int
    // without locking, so creation and shutdown must not run on several threads at once.
    static int users = 0;
    return users;
}

// eglGetError also resets the stored error, so this must be called right after the failing call
// and only once per failure. The text is at most 20 characters, which fits the buffer.
std::string EglErrorText() {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "EGL error 0x%04x", static_cast<unsigned>(eglGetError()));
    return buffer;
}

class OffscreenPlatform final : public Platform {
  public:
    ~OffscreenPlatform() override { Shutdown(); }

    PlatformKind Kind() const override { return PlatformKind::Offscreen; }

    bool Init(const PlatformConfig& config) override {
        config_ = config;
        // Client extensions are queried without a display, and an EGL that does not support such a
        // query returns null, which counts as unsupported here.
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!clientExtensions || !std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            SetError("offscreen: EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
            return false;
        }
        // An extension entry point is not guaranteed to be exported by the EGL library, so it is
        // looked up at run time.
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) {
            SetError("offscreen: eglGetPlatformDisplayEXT is missing");
            return false;
        }
        display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor)) {
            SetError("offscreen: could not initialise the EGL display (" + EglErrorText() + ")");
            // This platform has not been counted as a user yet. Clearing the handle makes Shutdown
            // return at once, so the count of the others is not lowered.
            display_ = EGL_NO_DISPLAY;
            return false;
        }
        // From here on every failure goes through Shutdown, which gives this count back.
        ++DisplayUsers();
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
        EGLConfig eglConfig = nullptr;
        EGLint count = 0;
        eglChooseConfig(display_, configAttributes, &eglConfig, 1, &count);
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION,
                                            0, EGL_NONE};
        // If no config matched, a null config is passed, which asks for a context without one.
        // That is enough here, since drawing goes to a framebuffer object and no EGL surface is
        // ever created.
        context_ = eglCreateContext(display_, count > 0 ? eglConfig : EGLConfig{}, EGL_NO_CONTEXT,
                                    contextAttributes);
        if (context_ == EGL_NO_CONTEXT ||
            !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
            // The error text is built before Shutdown, whose own EGL calls would replace the error
            // code.
            SetError("offscreen: could not create an OpenGL ES 3.0 context (" + EglErrorText() +
                     ")");
            Shutdown();
            return false;
        }
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glGenRenderbuffers(2, renderbuffers_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, config.windowWidth, config.windowHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  renderbuffers_[0]);
        // Depth and stencil share one renderbuffer, attached to the combined attachment point.
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, config.windowWidth,
                              config.windowHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  renderbuffers_[1]);
        // A size the driver cannot allocate shows up here, hence the dimensions in the message.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            SetError("offscreen: the " + std::to_string(config.windowWidth) + "x" +
                     std::to_string(config.windowHeight) + " framebuffer is incomplete");
            Shutdown();
            return false;
        }
        return true;
    }

    glm::ivec2 FramebufferSizePixels() const override {
        return {config_.windowWidth, config_.windowHeight};
    }
    float PixelRatio() const override { return 1.0f; }
    bool GlReady() const override { return context_ != EGL_NO_CONTEXT; }
    void MakeCurrent() override {
        if (context_ == EGL_NO_CONTEXT) return;
        // The switch is skipped when the context is already current, but the framebuffer is bound
        // again regardless, because a renderer may have left another one bound.
        if (eglGetCurrentContext() != context_)
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    }
    // Time comes from the frame count, not from a real clock: with a fixed step of 0.02 seconds,
    // 50 frames later it reads 1.0 however long they took.
    double NowSeconds() const override { return nowSeconds_; }

    void Shutdown() override {
        // A cleared display means Init never got that far or Shutdown has already run, so the user
        // count drops at most once per successful eglInitialize.
        if (display_ == EGL_NO_DISPLAY) return;
        if (context_ != EGL_NO_CONTEXT) {
            if (framebuffer_) {
                glDeleteFramebuffers(1, &framebuffer_);
                glDeleteRenderbuffers(2, renderbuffers_);
                framebuffer_ = 0;
            }
            // EGL puts off destroying a context that is still current, so it is released first.
            if (eglGetCurrentContext() == context_)
                eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display_, context_);
            context_ = EGL_NO_CONTEXT;
        }
        // Terminating earlier would invalidate the contexts of other offscreen platforms on the
        // same display.
        if (--DisplayUsers() == 0) eglTerminate(display_);
        display_ = EGL_NO_DISPLAY;
    }

  protected:
    // The renderer draws into whatever framebuffer is bound; keep ours bound for every frame.
    // Several offscreen platforms may live in one process: each frame runs on its own context.
    void PumpEvents() override { MakeCurrent(); }
    // There is no surface to swap; the flush only hands the queued commands to the driver, and the
    // image stays in the framebuffer object.
    void Present() override {
        if (context_ != EGL_NO_CONTEXT) glFlush();
    }
    void AdvanceVirtualClock() override { nowSeconds_ += config_.fixedStepSeconds; }

  private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint framebuffer_ = 0;
    GLuint renderbuffers_[2] = {0, 0};
    double nowSeconds_ = 0.0;
};

}  // namespace

std::unique_ptr<Platform> CreateOffscreenPlatformImpl() {
    return std::make_unique<OffscreenPlatform>();
}

}  // namespace floe

#endif
