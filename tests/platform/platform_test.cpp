#include "engine/platform/platform.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace floe {
namespace {

std::unique_ptr<Platform> Headless(PlatformConfig config = {}) {
    auto platform = CreatePlatform(PlatformKind::Headless);
    EXPECT_TRUE(platform->Init(config));
    return platform;
}

TEST(HeadlessPlatformTest, VirtualClockStepsByTheFixedStepWithoutGl) {
    PlatformConfig config;
    config.fixedStepSeconds = 0.25;
    auto platform = Headless(config);
    EXPECT_FALSE(platform->GlReady());
    std::vector<double> now, delta;
    for (int i = 0; i < 4; ++i) {
        platform->RunFrame([&](const FrameInfo& frame) {
            now.push_back(frame.nowSeconds);
            delta.push_back(frame.deltaSeconds);
            EXPECT_FALSE(frame.glReady);
            EXPECT_EQ(frame.frameIndex, static_cast<uint64_t>(i));
            return true;
        });
    }
    EXPECT_EQ(now, (std::vector<double>{0.0, 0.25, 0.5, 0.75}));
    // The first frame has no predecessor; later deltas are the step, capped at maxFrameSeconds.
    EXPECT_EQ(delta, (std::vector<double>{0.0, 0.1, 0.1, 0.1}));
}

TEST(HeadlessPlatformTest, PauseAndHiddenStopTimeAndReportTheirEdgesOnce) {
    auto platform = Headless();
    std::vector<HostEventKind> kinds;
    std::vector<double> deltas;
    auto frame = [&] {
        platform->RunFrame([&](const FrameInfo& info) {
            for (const HostEvent& e : info.events) kinds.push_back(e.kind);
            deltas.push_back(info.deltaSeconds);
            return true;
        });
    };
    frame();
    frame();
    platform->SetPaused(true);
    frame();
    platform->InjectEvent({HostEventKind::Hidden});  // already paused: no second Paused
    frame();
    platform->SetPaused(false);  // still hidden: stays paused
    frame();
    platform->InjectEvent({HostEventKind::Shown});
    frame();
    EXPECT_EQ(kinds, (std::vector<HostEventKind>{HostEventKind::Paused, HostEventKind::Hidden,
                                                 HostEventKind::Shown, HostEventKind::Resumed}));
    EXPECT_GT(deltas[1], 0.0);
    EXPECT_EQ(deltas[2], 0.0);
    EXPECT_EQ(deltas[3], 0.0);
    EXPECT_EQ(deltas[4], 0.0);
    EXPECT_GT(deltas[5], 0.0);
}

TEST(HeadlessPlatformTest, InjectedPointersArriveOnceInOrderAndQuitStopsTheDrive) {
    auto platform = Headless();
    HostEvent down{HostEventKind::Pointer};
    down.pointer = {PointerPhase::Down, 1, {10.0f, 20.0f}};
    HostEvent second{HostEventKind::Pointer};
    second.pointer = {PointerPhase::Down, 2, {300.0f, 400.0f}};
    platform->InjectEvent(down);
    platform->InjectEvent(second);
    std::vector<int32_t> ids;
    int frames = 0;
    platform->Run([&](const FrameInfo& info) {
        for (const HostEvent& e : info.events)
            if (e.kind == HostEventKind::Pointer) ids.push_back(e.pointer.id);
        return ++frames < 3;
    });
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(platform->QuitRequested());
    EXPECT_FALSE(platform->RunFrame(nullptr));
}

TEST(PlatformFactoryTest, BuildsWithoutGlHaveNoWindowedPlatforms) {
    EXPECT_NE(CreatePlatform(PlatformKind::Headless), nullptr);
    EXPECT_EQ(CreatePlatform(PlatformKind::Web), nullptr);
#if !defined(FLOE_GL)
    EXPECT_EQ(CreatePlatform(PlatformKind::Desktop), nullptr);
    EXPECT_EQ(CreatePlatform(PlatformKind::Offscreen), nullptr);
#endif
}

// A phone-shaped window on laptops, big monitors and screens with a taskbar: never taller than
// 90 % of the work area, the same shape, centred in the area.
TEST(DesktopWindowTest, FitsTheWorkAreaInPortraitAndCentred) {
    struct Case {
        glm::ivec4 area;  // x, y, width, height
        glm::ivec4 window;
    } cases[] = {
        {{0, 0, 1280, 800}, {437, 40, 405, 720}},        // a laptop: shrunk
        {{0, 0, 1920, 1080}, {690, 60, 540, 960}},       // room enough: as asked
        {{0, 30, 1366, 738}, {496, 67, 373, 664}},       // a taskbar at the top
        {{1920, 0, 2560, 1440}, {2930, 240, 540, 960}},  // the second monitor
        {{0, 0, 400, 2000}, {0, 644, 400, 711}},         // a narrow screen: the width decides
        {{0, 0, 0, 0}, {0, 0, 540, 960}},                // no work area known
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area.z);
        EXPECT_EQ(FitWindowToWorkArea({540, 960}, c.area, 0.9f), c.window);
    }
}

}  // namespace
}  // namespace floe
