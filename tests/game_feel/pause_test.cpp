#include "engine/platform/platform.hpp"
#include "tests/game_feel/feel_fixture.hpp"

using namespace floe;
using namespace floe::test;

namespace {

using PauseTest = FeelTest;

// What a host does each frame: pass hidden/shown to the pause, then step through it.
void HostStep(Platform& platform, World& world) {
    platform.RunFrame([&](const FrameInfo& f) {
        for (const HostEvent& e : f.events) {
            if (e.kind == HostEventKind::Hidden) GamePause::SetHidden(true);
            if (e.kind == HostEventKind::Shown) GamePause::SetHidden(false);
        }
        GamePause::HostFrame(world, static_cast<float>(f.deltaSeconds), f.paused);
        return true;
    });
}

TEST_F(PauseTest, HidingThePagePausesGameTimeAndShowingResumesWithoutAJump) {
    auto platform = CreatePlatform(PlatformKind::Headless);
    ASSERT_TRUE(platform && platform->Init(PlatformConfig{}));
    for (int i = 0; i < 60; ++i) HostStep(*platform, *world);
    Feedback::Emit(&Feedback::OnPortFilling, true);
    const double before = world->time();
    const uint64_t framesBefore = world->frameCount();
    ASSERT_GT(before, 0.9);

    platform->InjectEvent({HostEventKind::Hidden});
    for (int i = 0; i < 600; ++i) HostStep(*platform, *world);  // ten seconds away
    EXPECT_TRUE(GamePause::IsHidden());
    EXPECT_TRUE(Audio::suspended());
    EXPECT_FALSE(Audio::IsLoopAudible("portFill"));
    EXPECT_DOUBLE_EQ(world->time(), before);
    EXPECT_EQ(world->frameCount(), framesBefore);

    platform->InjectEvent({HostEventKind::Shown});
    HostStep(*platform, *world);
    EXPECT_FALSE(GamePause::IsPaused());
    EXPECT_TRUE(Audio::IsLoopAudible("portFill"));
    EXPECT_NEAR(world->time() - before, 1 / 60.0, 1e-6);  // one ordinary step, not ten seconds

    // A host whose clock ran on while hidden (a real browser) hands over a long delta: the
    // engine caps it to one short step.
    GamePause::SetHidden(true);
    GamePause::HostFrame(*world, 0.016f);
    GamePause::SetHidden(false);
    const double t = world->time();
    GamePause::HostFrame(*world, 30.0f);
    EXPECT_LE(world->time() - t, world->maximumDeltaTime() + 1e-6);
}

TEST_F(PauseTest, ThePlayersPauseHoldsLoopsButLetsTheUiAnswer) {
    Feedback::Emit(&Feedback::OnCarving, true);
    Feedback::Emit(&Feedback::OnPortFilling, true);
    Heard();
    GamePause::SetPaused(true);
    EXPECT_EQ(Heard(), (Words{"LoopStop:carve", "LoopStop:portFill"}));
    Seconds(2);  // the carve hold would have run out, but game time stands still
    EXPECT_TRUE(Audio::IsLoopWanted("carve"));
    EXPECT_TRUE(Audio::IsMusicAudible());
    Tap(kGear);  // buttons still work
    EXPECT_TRUE(panel->isOpen());
    EXPECT_EQ(Heard(), Words{"Play:tap"});
    GamePause::SetPaused(false);
    EXPECT_EQ(Heard(), (Words{"LoopStart:carve", "LoopStart:portFill"}));
}

}  // namespace
