/*
 * Checks coroutines owned by a component: when each part runs, and what stops them. StartRoutine
 * runs the body up to its first wait, and world.Frame then resumes it when that wait is over.
 * Stopping a routine, switching off its object or destroying it all end it for good. Invoke, the
 * delayed single call, is held to the same game time and the same lifetime.
 */
#include <gtest/gtest.h>

#include "engine/core/core.hpp"

using namespace floe;

namespace {

class Counter : public Component {
  public:
    FLOE_COMPONENT(Counter)
    int ticks = 0;
    std::vector<uint64_t> frames;
    // The wait before the loop uses up frame 1. Each round then records at the end of an even
    // frame and lets an odd one pass, which gives 2, 4, 6, 8.
    Routine EverySecondFrame() {
        co_await WaitForEndOfFrame{};
        for (;;) {
            co_await WaitForEndOfFrame{};
            frames.push_back(world().frameCount());
            co_await WaitForEndOfFrame{};
        }
    }
    Routine Ticker(double seconds) {
        ++ticks;  // first part runs inside StartRoutine
        for (;;) {
            co_await WaitForSeconds(seconds);
            ++ticks;
        }
    }
    // The handle is passed by pointer because it exists only once StartRoutine has returned, and
    // the first wait gives the caller time to store it. Stopping does not cut the body short: it
    // runs on to its next wait, so exactly one tick is counted.
    Routine StopsItself(RoutineHandle* self) {
        co_await WaitForNextFrame{};
        StopRoutine(*self);
        ++ticks;
        co_await WaitForNextFrame{};
        ++ticks;  // never reached
    }
    void Poke() { ++ticks; }
};

TEST(Routines, EndOfFrameLoopRunsEverySecondFrame) {
    World world;
    Counter* c = world.CreateGameObject("C")->AddComponent<Counter>();
    c->StartRoutine(c->EverySecondFrame());
    for (int i = 0; i < 8; ++i) world.Frame(1 / 60.f);
    EXPECT_EQ(c->frames, (std::vector<uint64_t>{2, 4, 6, 8}));
}

TEST(Routines, FirstPartRunsAtOnceAndWaitsCountTime) {
    World world;
    Counter* c = world.CreateGameObject("C")->AddComponent<Counter>();
    RoutineHandle h = c->StartRoutine(c->Ticker(0.5));
    EXPECT_EQ(c->ticks, 1);
    // Twenty-nine frames are about 0.483 s, just under the half second. The thirtieth completes
    // it.
    for (int i = 0; i < 29; ++i) world.Frame(1 / 60.f);
    EXPECT_EQ(c->ticks, 1);
    world.Frame(1 / 60.f);
    EXPECT_EQ(c->ticks, 2);
    c->StopRoutine(h);
    for (int i = 0; i < 60; ++i) world.Frame(1 / 60.f);
    EXPECT_EQ(c->ticks, 2);
    EXPECT_TRUE(h);  // the handle stays set; its owner clears it
}

TEST(Routines, DeactivationStopsRoutinesAndReactivationDoesNotResume) {
    World world;
    GameObject* go = world.CreateGameObject("C");
    Counter* c = go->AddComponent<Counter>();
    RoutineHandle h = c->StartRoutine(c->Ticker(0.1));
    go->SetActive(false);
    EXPECT_FALSE(c->IsRoutineRunning(h));
    go->SetActive(true);
    // Half a second would be enough for several ticks of 0.1 s, so a count still at 1 shows that
    // the routine was not resumed.
    for (int i = 0; i < 30; ++i) world.Frame(1 / 60.f);
    EXPECT_EQ(c->ticks, 1);

    // An owner whose other routines have ended (or were stopped) still has this one stopped.
    RoutineHandle ended;
    ended = c->StartRoutine(c->StopsItself(&ended));
    RoutineHandle stopped = c->StartRoutine(c->Ticker(0.1));
    RoutineHandle last = c->StartRoutine(c->Ticker(0.1));
    c->StopRoutine(stopped);
    for (int i = 0; i < 5; ++i) world.Frame(1 / 60.f);
    EXPECT_TRUE(c->IsRoutineRunning(last));
    // One routine has ended by itself, one was stopped and one still runs. Destroying the owner
    // has to find the last of these and leave none running.
    world.Destroy(go);
    world.Frame(1 / 60.f);
    EXPECT_EQ(world.routines().RunningCount(), 0u);
}

TEST(Routines, RoutineMayStopItself) {
    World world;
    Counter* c = world.CreateGameObject("C")->AddComponent<Counter>();
    RoutineHandle h;
    h = c->StartRoutine(c->StopsItself(&h));
    for (int i = 0; i < 5; ++i) world.Frame(1 / 60.f);
    EXPECT_EQ(c->ticks, 1);
}

TEST(Routines, InvokeRunsInGameTimeAndDiesWithItsObject) {
    World world;
    GameObject* go = world.CreateGameObject("C");
    Counter* c = go->AddComponent<Counter>();
    c->Invoke(&Counter::Poke, 0.5f);
    // Twenty-four frames make 0.48 s, so the call is not yet due; the next frame reaches 0.5 s.
    for (int i = 0; i < 24; ++i) world.Frame(0.02f);
    EXPECT_EQ(c->ticks, 0);
    world.Frame(0.02f);
    EXPECT_EQ(c->ticks, 1);
    GameObject* go2 = world.CreateGameObject("D");
    Counter* d = go2->AddComponent<Counter>();
    d->Invoke(&Counter::Poke, 0.1f);
    // The object goes while its call is still pending, and the frames below run to 0.4 s, well
    // past the 0.1 s at which the call would have come.
    world.Destroy(go2);
    for (int i = 0; i < 20; ++i) world.Frame(0.02f);  // must not touch freed memory
    SUCCEED();
}

}  // namespace
