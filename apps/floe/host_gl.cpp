#include "apps/floe/host_gl.hpp"

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>

#include "engine/audio/audio.hpp"
#include "engine/input/input.hpp"
#include "engine/settings/settings.hpp"
#include "game/boot.hpp"
#include "game/feel/AppInstall.hpp"
#include "game/feel/GamePause.hpp"

#if defined(FLOE_GL)
#include "engine/platform/platform.hpp"
#include "engine/render/render.hpp"
#endif

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace floe {

#if defined(FLOE_GL)

namespace {

#if defined(__EMSCRIPTEN__)
// The page learns when each scene is first on screen (the load benchmark reads it) and when the
// game stopped for good (it then shows why instead of a frozen frame).
// clang-format off
EM_JS(void, floe_page_scene_drawn, (const char* name), {
  if (typeof Module.onFloeSceneDrawn === 'function') Module.onFloeSceneDrawn(UTF8ToString(name));
});
EM_JS(void, floe_page_failed, (const char* message), {
  if (typeof Module.onFloeFailed === 'function') Module.onFloeFailed(UTF8ToString(message));
});
// clang-format on
#endif

void ReportFailure(const std::string& message) {
    std::fprintf(stderr, "floe: %s\n", message.c_str());
#if defined(__EMSCRIPTEN__)
    floe_page_failed(message.c_str());
#endif
}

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
    std::unique_ptr<Driver> driver;             // the browser's test hook and the tour drive it
    std::optional<glm::vec4> safeAreaOverride;  // set by the driver's `safe-area`, pixels
    std::string drawnScene;                     // the scene of the last frame drawn
    int framesDrawn = 0;
    bool audioStarted = false;
    bool clipsToMake = false;
    bool failed = false;

    // In the browser sound starts once the first frame is on screen, and its clips are made a
    // few at a time over the next frames: all at once they would hold one frame for a few
    // hundred milliseconds (and stretch the splash), and nothing is heard before a touch anyway.
    void StartSoundGradually() {
        if (framesDrawn == 0) return;
        if (!audioStarted) {
            audioStarted = true;
            clipsToMake = Audio::Init(AudioBackendKind::OpenAL, AudioClips::Gradually);
        } else if (clipsToMake) {
            clipsToMake = Audio::MakeClips();
        }
    }

    // The page learns when each scene is first on screen.
    void AfterDraw() {
        ++framesDrawn;
        const std::string& scene = world.activeScene().name();
        if (scene == drawnScene) return;
        drawnScene = scene;
#if defined(__EMSCRIPTEN__)
        floe_page_scene_drawn(scene.c_str());
#endif
    }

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
        StartSoundGradually();
        // The HUD lays out inside the notch and home-bar insets the platform reports.
        const glm::vec4 insets = safeAreaOverride.value_or(platform->SafeAreaInsetsPixels());
        Input::SetScreenSize(Vec2(f.framebufferSizePixels), {insets.w, insets.x},
                             {insets.y, insets.z});
        // Touches are routed even while paused, so the settings panel still answers.
        GamePause::HostFrame(world, static_cast<float>(f.deltaSeconds), f.paused);
        CurrentSettings().Flush();
        if (f.glReady && renderer.Ready()) {
            builder.Fill(world, list, f.framebufferSizePixels);
            list.timeSeconds = static_cast<float>(world.time());
            renderer.Draw(list, f.framebufferSizePixels);
            AfterDraw();
        }
        if (world.failed()) {
            failed = true;
            CurrentSettings().Flush();
            ReportFailure(world.failure());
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
    // Static so that the returned pointer outlives the call. The next command overwrites the text,
    // so the caller must copy it before then.
    static std::string answer;
    if (!g_host || !g_host->driver) return "error: not running";
    DriverCommand c;
    std::string error;
    if (!ParseCommandLine(line ? line : "", c, error)) return (answer = "error: " + error).c_str();
    std::ostringstream out;
    g_host->driver->Execute(c, out);
    answer = out.str();
    // Execute writes its answer as a line; the page gets the text without the final newline.
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer.c_str();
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
    cfg.safeAreaInsets = o.safeArea;
    if (!platform->Init(cfg)) {
        ReportFailure(platform->Error());
        return 1;
    }
    auto* host = new GameHost();  // kept for the page's lifetime on the web
    g_host = host;
    host->platform = std::move(platform);
    if (!host->renderer.Init()) {
        ReportFailure(host->renderer.Error());
        return 1;
    }
    AddCameraAndUiExtensions(host->builder, host->renderer.Font());
    Log::StartCapture();
    ChooseStore(o, true);
    host->driver = std::make_unique<Driver>(host->world, DriverOptions{});
    host->driver->hostSafeArea = [host](Vec4 insets) { host->safeAreaOverride = insets; };
#if defined(__EMSCRIPTEN__)
    Platform* page = host->platform.get();
    AppInstall::SetHost([page] { return page->InstallOffered(); },
                        [page] { return page->PromptInstall(); });
#else
    Audio::Init(AudioBackendKind::OpenAL);
    host->audioStarted = true;
#endif
    std::string error;
    if (!BootGame(host->world, error)) {
        ReportFailure(error);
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
    glm::ivec2 size{0};
    // Set on the first attempt, whether or not it works. Later screenshots then get the stored
    // result and error text instead of trying to create the context again.
    bool tried = false;
    bool ready = false;
    std::string error;
};
Offscreen* g_offscreen = nullptr;

bool EnsureOffscreen(std::string& error) {
    // The same pixel size as the input screen, so the HUD lays out as the touches see it; a run
    // that changes the screen (the driver's `screen`, the tour) gets a fresh context.
    const glm::ivec2 size{static_cast<int>(Input::screenSize().x),
                          static_cast<int>(Input::screenSize().y)};
    if (g_offscreen && g_offscreen->ready && g_offscreen->size != size) {
        g_offscreen->platform->MakeCurrent();
        delete g_offscreen;
        g_offscreen = nullptr;
    }
    if (!g_offscreen) g_offscreen = new Offscreen();
    Offscreen& o = *g_offscreen;
    if (o.tried) {
        error = o.error;
        return o.ready;
    }
    o.tried = true;
    o.platform = CreatePlatform(PlatformKind::Offscreen);
    PlatformConfig cfg;
    o.size = size;
    cfg.windowWidth = size.x;
    cfg.windowHeight = size.y;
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
    AddCameraAndUiExtensions(o.builder, o.renderer.Font());
    o.ready = true;
    return true;
}
}  // namespace

void AttachScreenshots(Driver& driver, World& world) {
    // The hook keeps a plain pointer, so the world must outlive every use of driver.screenshot.
    World* w = &world;
    driver.screenshot = [w](const std::string& file, std::string& error) {
        if (!EnsureOffscreen(error)) return false;
        Offscreen& o = *g_offscreen;
        glm::ivec2 size = o.platform->FramebufferSizePixels();
        // Stays false unless the frame callback runs and the PNG is written, so a frame that never
        // happens counts as a failed screenshot.
        bool ok = false;
        o.platform->RunFrame([&](const FrameInfo&) {
            o.builder.Fill(*w, o.list, size);
            o.list.timeSeconds = static_cast<float>(w->time());
            o.renderer.Draw(o.list, size);
            // Pixels are read back inside the same frame callback, straight after drawing, while
            // the context and its framebuffer are still in use for this picture.
            Image img = o.renderer.ReadPixels(size);
            ok = WritePng(file, img, &error);
            return true;
        });
        return ok;
    };
}

void DetachScreenshots() {
    if (!g_offscreen) return;
    // The platform may be null if its creation failed, yet the Offscreen object still has to be
    // freed. Clearing the pointer afterwards makes a second call harmless and lets a later
    // screenshot start afresh.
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
