#include "apps/floe/host_gl.hpp"

#include <cstdio>
#include <memory>
#include <sstream>

#include "engine/audio/audio.hpp"
#include "engine/input/input.hpp"
#include "engine/settings/settings.hpp"
#include "game/boot.hpp"
#include "game/feel/GamePause.hpp"

#if defined(FLOE_GL)
#include "engine/platform/platform.hpp"
#include "engine/render/dynamic_resolution.hpp"
#include "engine/render/renderer_gl.hpp"
#include "engine/render/scene_draw_builder.hpp"
#include "engine/render/services/scene_services.hpp"
#endif

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace floe {

#if defined(FLOE_GL)

namespace {

TouchPhase PhaseOf(PointerPhase p) {
    switch (p) {
        case PointerPhase::Down:
            return TouchPhase::Began;
        case PointerPhase::Move:
            return TouchPhase::Moved;
        case PointerPhase::Up:
            return TouchPhase::Ended;
        default:
            return TouchPhase::Canceled;
    }
}

// Everything one running game needs on a GL host; lives for the whole page on the web.
struct GameHost {
    std::unique_ptr<Platform> platform;
    Renderer renderer;
    World world;
    SceneDrawBuilder builder;
    DrawList list;
    DynamicResolution resolution;
    float fixedRenderScale = 0.0f;   // > 0: this scale instead of the dynamic one (benchmarks)
    std::unique_ptr<Driver> driver;  // the browser's test hook and the tour drive it
    bool failed = false;

    bool Frame(const FrameInfo& f) {
        for (const HostEvent& e : f.events) {
            switch (e.kind) {
                case HostEventKind::Pointer:
                    Input::InjectTouch(e.pointer.id, PhaseOf(e.pointer.phase),
                                       e.pointer.positionPixels);
                    break;
                case HostEventKind::Hidden:
                    GamePause::SetHidden(true);
                    CurrentSettings().Flush();
                    break;
                case HostEventKind::Shown:
                    GamePause::SetHidden(false);
                    break;
                case HostEventKind::Paused:
                case HostEventKind::QuitRequested:
                    CurrentSettings().Flush();
                    break;
                case HostEventKind::ContextLost:
                    renderer.OnContextLost();
                    break;
                case HostEventKind::ContextRestored:
                    renderer.OnContextRestored();
                    break;
                default:
                    break;
            }
        }
        Input::SetScreenSize(Vec2(f.framebufferSizePixels));
        // Touches are routed even while paused, so the settings panel still answers.
        GamePause::HostFrame(world, static_cast<float>(f.deltaSeconds), f.paused);
        CurrentSettings().Flush();
        if (f.glReady && renderer.Ready()) {
            builder.Fill(world, list, f.framebufferSizePixels);
            list.timeSeconds = static_cast<float>(world.time());
            const float dynamic = resolution.Update(static_cast<float>(f.deltaSeconds));
            renderer.SetRenderScale(fixedRenderScale > 0.0f ? fixedRenderScale : dynamic);
            renderer.Draw(list, f.framebufferSizePixels);
        }
        if (world.failed()) {
            failed = true;
            CurrentSettings().Flush();
            return false;
        }
        return true;
    }
};

GameHost* g_host = nullptr;

}  // namespace

#if defined(__EMSCRIPTEN__)
// The page's test hook: window.floe.command("get /Path Comp.field") answers like the driver.
extern "C" EMSCRIPTEN_KEEPALIVE const char* floe_command(const char* line) {
    static std::string answer;
    if (!g_host || !g_host->driver) return "error: not running";
    DriverCommand c;
    std::string error;
    if (!ParseCommandLine(line ? line : "", c, error)) return (answer = "error: " + error).c_str();
    std::ostringstream out;
    g_host->driver->Execute(c, out);
    answer = out.str();
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer.c_str();
}

// The last frame's renderer counters, for the page's frame-cost benchmark.
extern "C" EMSCRIPTEN_KEEPALIVE const char* floe_render_stats() {
    static std::string answer;
    if (!g_host) return "{}";
    const RenderStats& s = g_host->renderer.Stats();
    answer = Json{{"drawCalls", s.drawCalls},
                  {"shadowDrawCalls", s.shadowDrawCalls},
                  {"triangles", s.triangles},
                  {"renderScale", s.renderScale}}
                 .dump();
    return answer.c_str();
}

// Holds the 3D scene at one scale (0 gives it back to dynamic resolution).
extern "C" EMSCRIPTEN_KEEPALIVE void floe_fix_render_scale(float scale) {
    if (g_host) g_host->fixedRenderScale = scale;
}
#endif

int RunWindowed(const AppOptions& o) {
#if defined(__EMSCRIPTEN__)
    auto platform = CreatePlatform(PlatformKind::Web);
#else
    auto platform = CreatePlatform(PlatformKind::Desktop);
#endif
    if (!platform) {
        std::fprintf(stderr, "floe: this build has no window support\n");
        return 2;
    }
    PlatformConfig cfg;
    cfg.title = "Floe";
    if (!platform->Init(cfg)) {
        std::fprintf(stderr, "floe: %s\n", platform->Error().c_str());
        return 1;
    }
    auto* host = new GameHost();  // kept for the page's lifetime on the web
    g_host = host;
    host->platform = std::move(platform);
    if (!host->renderer.Init()) {
        std::fprintf(stderr, "floe: %s\n", host->renderer.Error().c_str());
        return 1;
    }
    AddCameraAndUiExtensions(host->builder);
    Log::StartCapture();
    ChooseStore(o, true);
    host->driver = std::make_unique<Driver>(host->world, DriverOptions{});
    Audio::Init(AudioBackendKind::OpenAL);
    std::string error;
    if (!BootGame(host->world, error)) {
        std::fprintf(stderr, "floe: %s\n", error.c_str());
        return 1;
    }
    host->platform->Run([host](const FrameInfo& f) {
        Log::TakeCaptured();  // the window has no `log` command; keep the buffer small
        return host->Frame(f);
    });
#if defined(__EMSCRIPTEN__)
    return 0;  // the browser drives the frames from here on
#else
    CurrentSettings().Flush();
    int code = host->failed ? 1 : 0;
    Audio::Shutdown();
    host->platform->Shutdown();
    g_host = nullptr;
    delete host;
    return code;
#endif
}

namespace {
struct Offscreen {
    std::unique_ptr<Platform> platform;
    Renderer renderer;
    SceneDrawBuilder builder;
    DrawList list;
    bool tried = false;
    bool ready = false;
    std::string error;
};
Offscreen* g_offscreen = nullptr;

bool EnsureOffscreen(std::string& error) {
    if (!g_offscreen) g_offscreen = new Offscreen();
    Offscreen& o = *g_offscreen;
    if (o.tried) {
        error = o.error;
        return o.ready;
    }
    o.tried = true;
    o.platform = CreatePlatform(PlatformKind::Offscreen);
    PlatformConfig cfg;
    // The same pixel size as the input screen, so the HUD lays out as the touches see it.
    cfg.windowWidth = static_cast<int>(Input::screenSize().x);
    cfg.windowHeight = static_cast<int>(Input::screenSize().y);
    if (!o.platform || !o.platform->Init(cfg)) {
        o.error = o.platform ? o.platform->Error() : "no offscreen GL in this build";
        error = o.error;
        return false;
    }
    if (!o.renderer.Init()) {
        o.error = o.renderer.Error();
        error = o.error;
        return false;
    }
    AddCameraAndUiExtensions(o.builder);
    o.ready = true;
    return true;
}
}  // namespace

void AttachScreenshots(Driver& driver, World& world) {
    World* w = &world;
    driver.screenshot = [w](const std::string& file, std::string& error) {
        if (!EnsureOffscreen(error)) return false;
        Offscreen& o = *g_offscreen;
        glm::ivec2 size = o.platform->FramebufferSizePixels();
        bool ok = false;
        o.platform->RunFrame([&](const FrameInfo&) {
            o.builder.Fill(*w, o.list, size);
            o.list.timeSeconds = static_cast<float>(w->time());
            o.renderer.Draw(o.list, size);
            Image img = o.renderer.ReadPixels(size);
            ok = WritePng(file, img, &error);
            return true;
        });
        return ok;
    };
}

void DetachScreenshots() {
    if (!g_offscreen) return;
    if (g_offscreen->platform) g_offscreen->platform->Shutdown();
    delete g_offscreen;
    g_offscreen = nullptr;
}

#else  // no GL in this build

int RunWindowed(const AppOptions&) {
    std::fprintf(
        stderr,
        "floe: this is a headless build; use the desktop build for a window, or --headless\n");
    return 2;
}
void AttachScreenshots(Driver&, World&) {}
void DetachScreenshots() {}

#endif

}  // namespace floe
