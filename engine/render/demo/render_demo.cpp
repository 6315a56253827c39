// Draws the demo scene. Desktop: a window (or --screenshot FILE.png offscreen, no display needed).
// Web: the page's canvas, with a small test hook for the browser tests.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/platform/platform.hpp"
#include "engine/render/demo/demo_scene.hpp"
#include "engine/render/render.hpp"

#if defined(FLOE_WEB)
#include <emscripten/emscripten.h>
#endif

namespace {

// The state shared by main, the frame callback and the exported web functions, which reach it
// through g_app.
struct App {
    std::unique_ptr<floe::Platform> platform;
    floe::Renderer renderer;
    floe::demo::DemoScene scene;
    // Kept between frames: it saves reallocating, and floe_demo_red_box_css reads the camera and
    // viewport of the last filled frame from it.
    floe::DrawList list;
    int framesDrawn = 0;
    int contextRestores = 0;
    int pointerEvents = 0;
    bool paused = false;
    double lastDeltaSeconds = 0.0;
    double heldSceneSeconds = -1.0;  // >= 0: the scene's clock stands still (pixel checks)
    std::string screenshotPath;
};

App* g_app = nullptr;

// Handles one frame. It returns false when a quit was requested or the screenshot has been
// written, and true otherwise, even if nothing was drawn.
bool Frame(App& app, const floe::FrameInfo& frame) {
    // Events come before the readiness check below, so a lost or restored context is handled even
    // in frames that cannot draw.
    for (const floe::HostEvent& event : frame.events) {
        if (event.kind == floe::HostEventKind::ContextLost) app.renderer.OnContextLost();
        // Counts only the restores that the renderer reports as successful.
        if (event.kind == floe::HostEventKind::ContextRestored && app.renderer.OnContextRestored())
            ++app.contextRestores;
        if (event.kind == floe::HostEventKind::Pointer) ++app.pointerEvents;
        if (event.kind == floe::HostEventKind::QuitRequested) return false;
    }
    app.paused = frame.paused;
    app.lastDeltaSeconds = frame.deltaSeconds;
    // Without a usable context the frame is skipped but the loop goes on, so drawing can resume
    // after a restore. Skipped frames do not count in framesDrawn.
    if (!frame.glReady || !app.renderer.Ready()) return true;
    // A held time of 0 is a real hold; only negative values follow the clock.
    const double sceneSeconds =
        app.heldSceneSeconds >= 0.0 ? app.heldSceneSeconds : frame.nowSeconds;
    app.scene.Fill(app.list, frame.framebufferSizePixels, static_cast<float>(sceneSeconds));
    app.renderer.Draw(app.list, frame.framebufferSizePixels);
    ++app.framesDrawn;
    if (!app.screenshotPath.empty()) {
        const floe::Image image = app.renderer.ReadPixels(frame.framebufferSizePixels);
        std::string error;
        if (!floe::WritePng(app.screenshotPath, image, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            // Returning false here would let main finish with 0, so the failed write ends the
            // process with an error code.
            std::exit(1);
        }
        const floe::RenderStats& stats = app.renderer.Stats();
        std::printf("wrote %s (%dx%d): %d draw calls, %lld triangles\n", app.screenshotPath.c_str(),
                    image.width, image.height, stats.drawCalls,
                    static_cast<long long>(stats.triangles));
        // One picture is enough, so screenshot mode stops after the first frame drawn.
        return false;
    }
    return true;
}

}  // namespace

#if defined(FLOE_WEB)
extern "C" {
EMSCRIPTEN_KEEPALIVE int floe_demo_frames() {
    return g_app ? g_app->framesDrawn : 0;
}
EMSCRIPTEN_KEEPALIVE int floe_demo_restores() {
    return g_app ? g_app->contextRestores : 0;
}
EMSCRIPTEN_KEEPALIVE int floe_demo_pointer_events() {
    return g_app ? g_app->pointerEvents : 0;
}
EMSCRIPTEN_KEEPALIVE int floe_demo_paused() {
    return g_app && g_app->paused ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE double floe_demo_last_delta() {
    return g_app ? g_app->lastDeltaSeconds : 0.0;
}
// Holds the animation (the orbiting snow) at a time so that a screenshot shows a known frame;
// a negative time lets it run again.
EMSCRIPTEN_KEEPALIVE void floe_demo_hold_time(double seconds) {
    if (g_app) g_app->heldSceneSeconds = seconds;
}
EMSCRIPTEN_KEEPALIVE int floe_demo_draw_calls() {
    return g_app ? g_app->renderer.Stats().drawCalls : 0;
}
// Where the red box's centre shows, in CSS pixels (axis 0 = x, 1 = y); -1 before the first frame.
EMSCRIPTEN_KEEPALIVE float floe_demo_red_box_css(int axis) {
    // Until a frame has been drawn, the list holds only default camera and viewport values.
    if (!g_app || g_app->framesDrawn == 0) return -1.0f;
    const auto pixels = floe::WorldToScreenPixels(g_app->list.camera, g_app->list.viewportPixels,
                                                  g_app->scene.RedBoxCentreWorld());
    if (!pixels) return -1.0f;
    // Framebuffer pixels become CSS pixels: 300 at a pixel ratio of 2 is 150. Any axis other than
    // 0 gives y.
    return (axis == 0 ? pixels->x : pixels->y) / g_app->platform->PixelRatio();
}
}
#endif

int main(int argc, char** argv) {
    // On the heap because the web build never deletes it: the exported functions can still read it
    // after main has returned.
    g_app = new App();
    App& app = *g_app;
    floe::PlatformConfig config;
    config.title = "Floe renderer demo";
    floe::PlatformKind kind = floe::PlatformKind::Desktop;
#if defined(FLOE_WEB)
    kind = floe::PlatformKind::Web;
#endif
    // Options apply from left to right and later ones win: --size must follow --screenshot to
    // replace its 1080x1920. With --window after --screenshot the picture is still written, but
    // from a desktop window. An option without its values is ignored.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            app.screenshotPath = argv[++i];
            kind = floe::PlatformKind::Offscreen;
            config.windowWidth = 1080;
            config.windowHeight = 1920;
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 2 < argc) {
            config.windowWidth = std::atoi(argv[++i]);
            config.windowHeight = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--window") == 0) {
            kind = floe::PlatformKind::Desktop;
        }
    }
    app.platform = floe::CreatePlatform(kind);
    if (!app.platform || !app.platform->Init(config)) {
        std::fprintf(
            stderr, "error: %s\n",
            app.platform ? app.platform->Error().c_str() : "this build has no GL platform");
        return 1;
    }
    // The renderer comes after the platform because its GL objects need the context that the
    // platform sets up.
    if (!app.renderer.Init()) return 1;  // the renderer has logged its one error line
    app.platform->Run([&app](const floe::FrameInfo& frame) { return Frame(app, frame); });
#if !defined(FLOE_WEB)
    app.platform->Shutdown();
    delete g_app;
#endif
    return 0;
}
