// The screenshot tour: the autoplay bot plays the first loop while key moments are saved as
// pictures, each also checked on phone screens for labels that leave the safe area or are too
// small to read.
#include "apps/floe/tour.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "apps/floe/autoplay.hpp"
#include "apps/floe/host_gl.hpp"
#include "engine/input/input.hpp"
#include "engine/settings/settings.hpp"
#include "engine/ui/ui.hpp"
#include "game/guidance/Celebrations.hpp"
#include "game/guidance/NextGoal.hpp"
#include "game/tutorial/TutorialController.hpp"
#include "game/ui/InGamePanel.hpp"
#include "game/ui/UIController.hpp"

namespace floe {

#if !defined(FLOE_GL)
int RunTour(const AppOptions&) {
    std::fprintf(stderr, "floe: --tour needs the desktop build (a GL context)\n");
    return 2;
}
#else
namespace {

struct TourScreen {
    const char* name;
    Vec2 pixels;
    Vec4 insetsPixels;  // top, right, bottom, left
};
// The default headless screen (360x640 at ratio 3), a notched 390x844 phone and the same phone
// in landscape (both at ratio 2).
const TourScreen kTourScreens[] = {
    {"360x640", {1080, 1920}, {0, 0, 0, 0}},
    {"phone-notch", {780, 1688}, {94, 0, 68, 0}},
    {"landscape", {1688, 780}, {0, 94, 42, 94}},
};

// Labels that leave the safe area (boards painted in the world aside) or are too small to read.
std::vector<std::string> LabelProblems(World& world) {
    std::vector<std::string> problems;
    const ScreenRect area{Input::safeAreaMin(), Input::safeAreaMax()};
    const float legible = LegibleLineHeightPixels(Input::screenSize());
    for (const ScreenLabel& l : LabelsOnScreen(world)) {
        char buf[256];
        const bool keepsInside = !l.world || (l.text->billboard && l.text->keepOnScreen);
        const ScreenRect& r = l.rect;
        if (keepsInside && (r.min.x < area.min.x - 0.5f || r.min.y < area.min.y - 0.5f ||
                            r.max.x > area.max.x + 0.5f || r.max.y > area.max.y + 0.5f)) {
            std::snprintf(buf, sizeof buf, "\"%s\" at [%.0f, %.0f .. %.0f, %.0f] leaves the screen",
                          l.shown.c_str(), r.min.x, r.min.y, r.max.x, r.max.y);
            problems.emplace_back(buf);
        }
        if (l.lineHeightPixels < legible - 0.5f) {
            std::snprintf(buf, sizeof buf, "\"%s\" is %.1f px tall, under %.1f", l.shown.c_str(),
                          l.lineHeightPixels, legible);
            problems.emplace_back(buf);
        }
    }
    return problems;
}

}  // namespace

int RunTour(const AppOptions& o) {
    World world;
    Log::StartCapture(true);
    SetCurrentSettings(std::make_unique<MemorySettingsStore>());
    ApplySafeAreaToScreen(o);
    Driver driver(world, {});
    AttachScreenshots(driver, world);
    std::string dir = o.tourDir;
    int shot = 0;
    auto take = [&](const std::string& name) {
        std::string error;
        char file[512];
        std::snprintf(file, sizeof file, "%s/%02d-%s.png", dir.c_str(), ++shot, name.c_str());
        if (!driver.screenshot(file, error))
            std::fprintf(stderr, "floe: screenshot: %s\n", error.c_str());
        else
            std::printf("tour: %s\n", file);
    };
    std::filesystem::create_directories(dir);
    BotOptions b;
    b.maxGameSeconds = o.minutes * 60;
    b.levelsWanted = 1;
    std::vector<std::string> taken;
    // Every moment is also checked on phone screens: no label may leave the screen or the
    // notch's safe area, or be too small to read.
    const ScreenInfo standard = Input::screen();
    int badLabels = 0;
    // A phone turned or swapped: the screen's size changes, and the next frame lays out what
    // the scripts place in pixels (the hint's edge arrow, say). That frame takes no game time.
    auto use = [&world](const TourScreen& screen) {
        const Vec4& i = screen.insetsPixels;
        Input::SetScreenSize(screen.pixels, {i.w, i.x}, {i.y, i.z});
        Input::BeginFrame(world);
        world.Frame(0);
    };
    auto useStandard = [&world, &standard] {
        Input::SetScreenSize(standard.sizePixels, standard.insetTopLeftPixels,
                             standard.insetBottomRightPixels);
        Input::BeginFrame(world);
        world.Frame(0);
    };
    auto checkLabels = [&](const std::string& moment) {
        for (const TourScreen& screen : kTourScreens) {
            use(screen);
            for (const std::string& problem : LabelProblems(world))
                ++badLabels,
                    std::printf("tour: %s, %s: %s\n", moment.c_str(), screen.name, problem.c_str());
        }
        useStandard();
    };
    auto once = [&](const std::string& name) {
        if (std::find(taken.begin(), taken.end(), name) != taken.end()) return;
        taken.push_back(name);
        take(name);
        checkLabels(name);
        // The moment the first tutorial hint points away, on a notched phone and in landscape.
        // The thumb lifts first: a stick held on one screen would sit oddly on another.
        if (name == "building-finished") {
            std::string ignored;
            HoldJoystick(world, 0, 0, ignored);
            driver.StepFrame();
        }
        if (name == "building-finished")
            for (const TourScreen& screen : kTourScreens) {
                if (screen.pixels == standard.sizePixels) continue;
                use(screen);
                taken.push_back(screen.name);
                take(screen.name);
                useStandard();
            }
    };
    // Key moments; some are taken a little later so the effect is on screen.
    std::string pending;
    double pendingAt = 0;
    b.onMilestone = [&](const std::string& m) {
        if (m == "boot")
            once("splash");
        else if (m == "scene S_Base")
            pending = "base", pendingAt = world.time() + 0.6;
        else if (m == "paying a site")
            pending = "paying-a-site", pendingAt = world.time() + 0.8;
        else if (m.rfind("site built", 0) == 0)
            pending = "building-finished", pendingAt = world.time() + 0.5;
        else if (m == "carving")
            pending = "carving", pendingAt = world.time() + 3.0;
        else if (m == "upgrade panel open")
            pending = "upgrade-panel", pendingAt = world.time() + 0.35;
        else if (m == "ship leaving")
            pending = "ship-leaving", pendingAt = world.time() + 1.2;
        else if (m.rfind("tutorial step 4", 0) == 0)
            pending = "level-building-finished", pendingAt = world.time();
    };
    auto panelOpen = [] {
        InGamePanel* p =
            UIController::instance ? UIController::instance->inGamePanel.Get() : nullptr;
        return p && p->upgradePanel && p->upgradePanel->gameObject().activeInHierarchy();
    };
    // The celebrations' banner and the hint that takes over from the tutorial, a moment after
    // they appear (the banner pops in).
    double bannerSince = -1, hintSince = -1;
    b.onFrame = [&]() {
        Celebrations* party = Celebrations::instance.Get();
        std::string banner = party ? party->bannerShowing : std::string();
        if (banner.empty())
            bannerSince = -1;
        else if (bannerSince < 0)
            bannerSince = world.time();
        if (!banner.empty() && world.time() - bannerSince > 0.7)
            once(banner == "level" ? "level-complete" : "tutorial-complete");
        bool hint =
            NextGoal::instance && NextGoal::instance->showing && TutorialController::instance &&
            TutorialController::instance->activeTutorialIndex >= TutorialController::kStepCount &&
            banner.empty();
        if (!hint)
            hintSince = -1;
        else if (hintSince < 0)
            hintSince = world.time();
        if (hint && world.time() - hintSince > 1.0) once("next-goal-hint");
        // The panel shot only counts while the panel is still open (the bot may just pass by).
        if (pending == "upgrade-panel" && !panelOpen()) pending.clear();
        if (!pending.empty() && world.time() >= pendingAt) {
            std::string name = pending;
            pending.clear();
            once(name);
        }
    };
    // splash, base, paying, built (+ notched phone, landscape), carving, level building,
    // upgrade panel, ship, level complete, tutorial complete, next-goal hint
    const size_t wanted = 13;
    b.stopWhen = [&]() { return taken.size() >= wanted && pending.empty(); };
    PlayBot(world, driver, b, std::cout);
    int code = taken.size() >= wanted && badLabels == 0 ? 0 : 1;
    DetachScreenshots();
    return code;
}
#endif

}  // namespace floe
