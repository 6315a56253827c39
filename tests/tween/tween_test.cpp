/*
 * Exercises the tween engine from its pure curve functions up to whole frames of a running world.
 * The curve tests call EaseValue, JumpHeight and PunchFactor directly. The fixture tests start
 * tweens through the static Tween calls, advance the world a counted number of frames, then
 * compare the target's values, the callbacks run and the number of tweens still running. A tween
 * is keyed on a transform or on a component and moves forward only when its target's world runs a
 * frame, so the frame counts in these tests are exact schedules. Changing the step or a duration
 * means recounting them.
 */
#include "engine/tween/tween.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace floe;

namespace {

// A frame step that is exact in binary, so that "half time" really is half time.
constexpr float kDt = 1.f / 16;

// Compares each component with an absolute tolerance, for values that pass through a parent's
// transform, a rotation or an interpolation. Where a tween has to land on its end value exactly,
// the tests use EXPECT_EQ instead.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Stand-in for the UI image: a colour and a fill amount.
class Swatch : public Component {
  public:
    FLOE_COMPONENT(Swatch)
    Color color{1, 0, 0, 1};
    float fillAmount = 0;
};

// gtest builds a new fixture for each test, so objects and tweens of one test's world do not carry
// over into the counts of the next.
class TweenTest : public ::testing::Test {
  protected:
    // Runs n whole frames of 1/16 s: 4 frames are 0.25 s, 8 are 0.5 s and 16 are one second, with
    // no rounding in the sum.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }
    // Creates an object without a parent, so its local and world positions agree until a test
    // reparents it. The reference belongs to the world and dangles once the object is destroyed.
    // Names may repeat; several tests make more than one object with the same name.
    Transform& Make(const std::string& name, Vec3 position = {0, 0, 0}) {
        Transform& t = world.CreateGameObject(name)->transform();
        t.SetPosition(position);
        return t;
    }
    World world;
};

TEST(TweenCurves, EveryEaseStartsAtZeroAndEndsAtOne) {
    const Ease all[] = {Ease::Linear,  Ease::InQuad,    Ease::OutQuad,    Ease::InOutQuad,
                        Ease::InCubic, Ease::OutCubic,  Ease::InOutCubic, Ease::InSine,
                        Ease::OutSine, Ease::InOutSine, Ease::OutBack};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (Ease e : all) {
        SCOPED_TRACE(static_cast<int>(e));
        // Both ends are compared exactly, since a curve that ended at 0.9999 would leave a value
        // just short of its target. Progress outside 0 to 1 is clamped: -3 gives 0 and 7 gives 1.
        EXPECT_EQ(EaseValue(e, 0), 0.f);
        EXPECT_EQ(EaseValue(e, 1), 1.f);
        EXPECT_EQ(EaseValue(e, -3), 0.f);
        EXPECT_EQ(EaseValue(e, 7), 1.f);
        // NaN fails every ordered comparison, so a clamp written with comparisons can let it
        // through. It has to count as the start of the curve.
        EXPECT_EQ(EaseValue(e, nan), 0.f);
        // Continuous at both ends: no jump in the first or last hundredth.
        EXPECT_NEAR(EaseValue(e, 0.001f), 0.f, 0.01f);
        EXPECT_NEAR(EaseValue(e, 0.999f), 1.f, 0.01f);
    }
    // Midpoints that tell the curves apart, worked from their formulas: InQuad at 0.5 is 0.5
    // squared = 0.25, OutQuad is 1 - 0.25 = 0.75, OutCubic is 1 - 0.125 = 0.875, and OutSine at
    // 1/3 is sin 30° = 0.5.
    struct Mid {
        Ease ease;
        float t, value;
    } mids[] = {{Ease::Linear, 0.25f, 0.25f},   {Ease::InQuad, 0.5f, 0.25f},
                {Ease::OutQuad, 0.5f, 0.75f},   {Ease::InOutQuad, 0.25f, 0.125f},
                {Ease::InOutCubic, 0.5f, 0.5f}, {Ease::OutCubic, 0.5f, 0.875f},
                {Ease::InOutSine, 0.5f, 0.5f},  {Ease::OutSine, 1.f / 3, 0.5f}};
    for (const Mid& m : mids) EXPECT_NEAR(EaseValue(m.ease, m.t), m.value, 1e-5f);
    EXPECT_GT(EaseValue(Ease::OutBack, 0.7f), 1.05f);  // the overshoot is what OutBack is for
}

TEST(TweenCurves, JumpHopsPeakMidwayAndLandOnSchedule) {
    // Hops share the time equally and each is a parabola. One hop at 0.25 is 4 * 0.25 * 0.75 =
    // 0.75 high. Three hops peak at 1/6, 1/2 and 5/6 and touch the ground at 1/3. A hop count of
    // zero or less gives no height at all.
    struct Case {
        float t;
        int hops;
        float height;
    } cases[] = {{0.5f, 1, 1}, {0.25f, 1, 0.75f}, {1.f / 6, 3, 1}, {1.f / 3, 3, 0},
                 {0.5f, 3, 1}, {0.999999f, 2, 0}, {0.5f, 0, 0},    {0.5f, -2, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(JumpHeight(c.t, c.hops), c.height, 1e-4f) << c.t << " " << c.hops;
}

TEST(TweenCurves, PunchDecaysToZeroAndElasticityLimitsTheBackSwing) {
    for (float elasticity : {0.f, 0.5f, 1.f}) {
        float lowest = 0, highest = 0;
        // Samples the whole punch in steps of a thousandth. The envelope shrinks linearly from 1
        // to 0, so at progress 0.25 the factor must stay within 0.75 either way.
        for (int i = 0; i <= 1000; ++i) {
            float f = PunchFactor(i / 1000.f, 10, elasticity);
            lowest = std::min(lowest, f);
            highest = std::max(highest, f);
            EXPECT_LE(std::abs(f), 1 - i / 1000.f + 1e-6f);  // inside the decaying envelope
        }
        EXPECT_GT(highest, 0.9f);
        // Elasticity scales only the swing to the negative side: 1 reaches about -0.9, 0.5 about
        // -0.45, and 0 stays at about zero, while the positive peak is above 0.9 for all three.
        EXPECT_NEAR(lowest, -0.9f * elasticity, 0.1f);
        EXPECT_EQ(PunchFactor(0, 10, elasticity), 0.f);
        EXPECT_EQ(PunchFactor(1, 10, elasticity), 0.f);
    }
}

TEST_F(TweenTest, MoveReadsItsStartAfterTheDelayAndEndsExactlyOnTime) {
    Transform& t = Make("Box");
    int completed = 0;
    // The delay takes 4 frames and the move 8, so the tween ends on frame 12, which is the sum of
    // the Frames calls up to the completion check.
    Tween::Move(t, {10.3f, -2.7f, 4.1f}, 0.5f)
        .SetDelay(0.25f)
        .SetEase(Ease::Linear)
        .OnComplete([&] { ++completed; });
    EXPECT_TRUE(Tween::IsTweening(t));
    EXPECT_EQ(Tween::RunningCount(), 1u);
    Frames(2);  // still inside the delay: game code may move it, and the tween starts from there
    // Had the start been read when the tween was made, x half way would be (0 + 10.3) / 2 = 5.15
    // instead of the expected (2.3 + 10.3) / 2 = 6.3.
    t.SetPosition({2.3f, 1, 0});
    Frames(2);  // the delay is over at exactly 0.25 s
    ExpectNear(t.position(), {2.3f, 1, 0});
    Frames(4);  // half way
    ExpectNear(t.position(), {(2.3f + 10.3f) / 2, (1 - 2.7f) / 2, 4.1f / 2});
    Frames(3);
    EXPECT_EQ(completed, 0);
    Frames(1);  // 0.25 + 0.5 s: the end value, exactly, and the callback in that frame
    // Interpolating to these decimal values could miss by a rounding error, so exact equality
    // holds only if the last step sets the end value itself.
    EXPECT_EQ(t.position(), Vec3(10.3f, -2.7f, 4.1f));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(Tween::IsTweening(t));
    Frames(5);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Tween::RunningCount(), 0u);
}

// Game code that tweens from its frame step: once, or re-aimed every frame.
class Mover : public Component {
  public:
    FLOE_COMPONENT(Mover)
    bool everyFrame = false;
    // Number of tweens started so far; when everyFrame is off it also keeps Update from starting a
    // second one.
    int made = 0;
    void Update() override {
        if (!everyFrame && made > 0) return;
        ++made;
        if (everyFrame) {
            // A 0.2 s tween outlives the 1/16 s frame, so without this the earlier scale tweens
            // would still be running beside the new one and the later count of one would fail.
            Tween::Kill(transform());
            Tween::Scale(transform(), {2, 2, 2}, 0.2f);
        } else {
            // 16 units in one second, linear, is exactly one unit per frame, so the position tells
            // how many steps the tween has taken.
            Tween::MoveLocal(transform(), {16, 0, 0}, 1).SetEase(Ease::Linear);
        }
    }
};

TEST_F(TweenTest, ATweenMadeInTheFrameStepMovesInThatFrame) {
    Mover* once = world.CreateGameObject("Once")->AddComponent<Mover>();
    Frames(1);  // made in Update, moved by this frame's step in the same frame's tween pass
    EXPECT_EQ(once->transform().localPosition(), Vec3(1, 0, 0));
    Frames(14);
    EXPECT_TRUE(Tween::IsTweening(once->transform()));
    Frames(1);  // one second of frame steps, counting the first
    EXPECT_EQ(once->transform().localPosition(), Vec3(16, 0, 0));
    EXPECT_FALSE(Tween::IsTweening(once->transform()));

    // Killed and made again every frame, the value still glides towards the end.
    Mover* aimed = world.CreateGameObject("Aimed")->AddComponent<Mover>();
    aimed->everyFrame = true;
    float last = 1;
    // Each new tween gets a single step, 0.0625 of 0.2 s or 0.3125 of its time, from wherever the
    // scale is now. Linear steps would leave 0.6875 of the gap each frame and reach about 1.85
    // after five, so passing 1.95 also needs the default ease to start faster than linear.
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        float x = aimed->transform().localScale().x;
        EXPECT_GT(x, last + 0.02f) << i;
        EXPECT_LT(x, 2.f);
        last = x;
    }
    EXPECT_GT(last, 1.95f);
    EXPECT_EQ(Tween::RunningCount(), 1u);
}

TEST_F(TweenTest, WorldAndLocalKindsUseTheirOwnSpace) {
    Transform& parent = Make("Parent", {5, 0, 0});
    // The parent is shifted, turned and scaled, so the same three numbers mean different places in
    // world and local space. The local move can be checked exactly; the world results go through
    // the parent's transform and need a tolerance.
    parent.SetEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
    Transform& a = world.CreateGameObject("A", &parent)->transform();
    Transform& b = world.CreateGameObject("B", &parent)->transform();
    Transform& c = world.CreateGameObject("C", &parent)->transform();
    Tween::Move(a, {1, 2, 3}, 0.25f);
    Tween::MoveLocal(b, {1, 2, 3}, 0.25f);
    Tween::Jump(c, {0, 0, 10}, 1, 2, 0.25f);
    Frames(4);
    ExpectNear(a.position(), {1, 2, 3});
    EXPECT_EQ(b.localPosition(), Vec3(1, 2, 3));
    ExpectNear(c.position(), {0, 0, 10});
}

TEST_F(TweenTest, JumpOfOneHopPeaksOneAboveTheStraightPathAtHalfTime) {
    for (Ease ease : {Ease::OutQuad, Ease::Linear, Ease::InCubic}) {
        SCOPED_TRACE(static_cast<int>(ease));
        Transform& t = Make("Block", {1, 0, 2});
        Vec3 start = t.position(), end{5, 2, -6};
        bool landed = false;
        Tween::Jump(t, end, 1, 1, 1).SetEase(ease).OnComplete([&] { landed = true; });
        Frames(8);
        // The ease applies to the path along the ground, while the hop follows plain time. With
        // OutQuad, half time is 0.75 of the way, (4, 1.5, -4), and the block is a full 1 above it.
        // A hop driven by the eased 0.75 would be only 0.75 high.
        Vec3 straight = start + (end - start) * EaseValue(ease, 0.5f);
        ExpectNear(t.position(), straight + Vec3(0, 1, 0), 1e-4f);
        Frames(8);
        EXPECT_TRUE(landed);
        EXPECT_EQ(t.position(), end);
    }
}

TEST_F(TweenTest, PunchReturnsExactlyToItsStartValue) {
    // The cases cover starts that are not exact in binary, a punch 5000 times larger than the
    // start value, a duration that is no whole number of frames, and a vibrato of 0, which must
    // still shake.
    struct Case {
        bool scale;
        Vec3 start, punch;
        float seconds;
        int vibrato;
        float elasticity;
    } cases[] = {{true, {1.3f, 0.7f, 2.1f}, {0.5f, 0.5f, 0.5f}, 0.75f, 10, 1},
                 {true, {0.01f, 0.01f, 0.01f}, {50, 50, 50}, 0.5f, 10, 1},
                 {false, {3.3f, -1.1f, 0.9f}, {0, 0.4f, 0.2f}, 0.3f, 10, 1},
                 {false, {0.1f, 0.2f, 0.3f}, {1, 1, 1}, 1.f / 3, 3, 0},
                 {true, {1, 1, 1}, {0.2f, 0.2f, 0.2f}, 0.2f, 0, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        Transform& t = Make("Pop");
        auto get = [&] { return c.scale ? t.localScale() : t.localPosition(); };
        if (c.scale)
            t.SetLocalScale(c.start);
        else
            t.SetLocalPosition(c.start);
        if (c.scale)
            Tween::PunchScale(t, c.punch, c.seconds, c.vibrato, c.elasticity);
        else
            Tween::PunchPosition(t, c.punch, c.seconds, c.vibrato, c.elasticity);
        float furthest = 0;
        // Runs until the tween reports its end instead of counting frames, because the durations
        // differ and the step here is 1/60 s.
        while (Tween::IsTweening(t)) {
            world.Frame(1.f / 60);
            furthest = std::max(furthest, glm::length(get() - c.start));
        }
        EXPECT_GT(furthest, 0.3f * glm::length(c.punch));  // it did shake
        // Adding and removing offsets would not pass this: 0.01 + 50 - 50 in float does not give
        // 0.01 back. The start value itself has to be restored.
        EXPECT_EQ(get(), c.start);
    }
}

TEST_F(TweenTest, KillLeavesTheValueWhereItIsAndRunsNoCallback) {
    Transform& t = Make("Bar");
    Transform& other = Make("Other");
    int callbacks = 0;
    Tween::Scale(t, {3, 3, 3}, 1).OnComplete([&] { ++callbacks; });
    Tween::RotateLocal(t, {0, 90, 0}, 1).SetDelay(2).OnComplete([&] { ++callbacks; });
    Tween::MoveLocal(other, {4, 0, 0}, 1).OnComplete([&] { ++callbacks; });
    Frames(6);
    Vec3 scaleAtKill = t.localScale();
    Quat rotationAtKill = t.localRotation();
    // After 6 frames, 0.375 s, the scale is under way and the rotation is still waiting out its 2
    // s. Kill counts both and leaves the other object's move alone.
    EXPECT_EQ(Tween::Kill(t), 2);  // the running one and the one still in its delay
    EXPECT_FALSE(Tween::IsTweening(t));
    EXPECT_TRUE(Tween::IsTweening(other));
    // 3.75 s more takes the clock past the 3 s at which the delayed rotation would have ended, so
    // a surviving tween would show in the value or in the callback count.
    Frames(60);
    EXPECT_EQ(t.localScale(), scaleAtKill);
    EXPECT_EQ(t.localRotation(), rotationAtKill);
    EXPECT_EQ(callbacks, 1);  // only the other target's tween completed
    EXPECT_EQ(other.localPosition(), Vec3(4, 0, 0));
    EXPECT_EQ(Tween::Kill(t), 0);
}

TEST_F(TweenTest, TweenOnADestroyedTargetEndsSilently) {
    // Ways a target can go away. The first three take the whole object; the last removes only the
    // component, so the colour and fill tweens end while the jump, keyed on the transform, carries
    // on and completes.
    enum class How { Immediate, EndOfFrame, Delayed, ComponentOnly };
    for (How how : {How::Immediate, How::EndOfFrame, How::Delayed, How::ComponentOnly}) {
        SCOPED_TRACE(static_cast<int>(how));
        GameObject* go = world.CreateGameObject("Coin");
        auto* swatch = go->AddComponent<Swatch>();
        int callbacks = 0;
        Tween::Jump(go->transform(), {0, 0, 5}, 1, 1, 0.5f).OnComplete([&] { ++callbacks; });
        Tween::ColorTo(*swatch, Color{0, 0, 1, 1}, 0.5f).OnComplete([&] { ++callbacks; });
        Tween::Fill(*swatch, 1, 0.5f).OnComplete([&] { ++callbacks; });
        Frames(2);
        switch (how) {
            case How::Immediate:
                world.DestroyImmediate(go);
                break;
            case How::EndOfFrame:
                world.Destroy(go);
                break;
            case How::Delayed:
                // Comes 0.125 s into the tweens, so the object goes at about 0.325 s, before their
                // end at 0.5 s.
                world.Destroy(go, 0.2f);
                break;
            case How::ComponentOnly:
                world.Destroy(swatch);
                break;
        }
        Frames(16);
        EXPECT_EQ(callbacks, how == How::ComponentOnly ? 1 : 0);
        EXPECT_EQ(Tween::RunningCount(), 0u);
        // The object outlives its component in this case and is removed here so that the next
        // round starts without it.
        if (how == How::ComponentOnly) world.DestroyImmediate(go);
    }
}

// Objects made after a tweened one dies may take over its storage; the dead one's tween must
// neither move them nor complete.
TEST_F(TweenTest, ATweenOfADeadObjectLeavesObjectsMadeAfterItAlone) {
    std::vector<Transform*> movers;
    int callbacks = 0;
    for (int i = 0; i < 4; ++i) {
        Transform& t = Make("Coin");
        movers.push_back(&t);
        (i % 2 ? Tween::MoveLocal(t, {0, 0, 5}, 1) : Tween::Move(t, {0, 0, 5}, 1)).OnComplete([&] {
            ++callbacks;
        });
    }
    Frames(2);
    for (Transform* t : movers) world.Destroy(&t->gameObject());
    Frames(1);  // the end of this frame deletes them
    std::vector<Transform*> newcomers;
    for (int i = 0; i < 4; ++i) newcomers.push_back(&Make("New", {1, 1, 1}));
    // 20 frames are 1.25 s, longer than the 1 s moves, so a tween still writing through an old
    // target would have carried a newcomer to z = 5 by now.
    Frames(20);
    for (Transform* t : newcomers) EXPECT_EQ(t->position(), Vec3(1, 1, 1));
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(Tween::RunningCount(), 0u);
}

// Moves keep to their space when the target gains or loses a parent or children mid-flight.
TEST_F(TweenTest, MovesFollowHierarchyChangesMidFlight) {
    Transform& parent = Make("Parent", {10, 0, 0});
    parent.SetEulerAngles({0, 90, 0});
    Transform& world_mover = Make("WorldMover");
    Transform& local_mover = Make("LocalMover");
    Tween::Move(world_mover, {4, 0, 0}, 0.5f);
    Tween::MoveLocal(local_mover, {0, 2, 0}, 0.5f);
    Frames(3);
    // Attached after 3 of 8 frames and detached after 6. The end value is a world position, so the
    // parent's offset of 10 and its quarter turn must not shift where the mover lands.
    world_mover.SetParent(&parent, true);
    // Gains a child in mid-flight. The rider keeps its local offset, so it ends at (0, 2, 0) + (1,
    // 0, 0).
    Transform& rider = world.CreateGameObject("Rider", &local_mover)->transform();
    rider.SetLocalPosition({1, 0, 0});
    Frames(3);
    world_mover.SetParent(nullptr, true);
    Frames(4);
    ExpectNear(world_mover.position(), {4, 0, 0});
    EXPECT_EQ(local_mover.localPosition(), Vec3(0, 2, 0));
    ExpectNear(rider.position(), {1, 2, 0});
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweensOnTheirOwnTarget) {
    Transform& t = Make("Built");
    Transform& bystander = Make("Bystander");
    std::vector<std::string> log;
    // The shrink ends; its callback kills what else runs on the target (a longer move) and
    // starts a punch there; the punch's callback starts and at once kills another tween.
    Tween::MoveLocal(t, {0, 8, 0}, 1).OnComplete([&] { log.push_back("move done"); });
    Tween::Scale(t, {0.01f, 0.01f, 0.01f}, 0.25f).OnComplete([&] {
        log.push_back("shrink done");
        EXPECT_FALSE(Tween::IsTweening(bystander));
        // The shrink that is just completing no longer counts as running on the target, so only
        // the one second move is killed.
        EXPECT_EQ(Tween::Kill(t), 1);
        Tween::Scale(t, {1, 1, 1}, 0.25f).SetEase(Ease::Linear).OnComplete([&] {
            log.push_back("grow done");
            Tween::MoveLocal(t, {9, 9, 9}, 1);
            // Again just one: the finished grow tween is gone, and the move started on the line
            // above is killed before it takes a step.
            EXPECT_EQ(Tween::Kill(t), 1);
            Tween::PunchScale(t, {0.5f, 0.5f, 0.5f}, 0.25f).OnComplete([&] {
                log.push_back("punch done");
            });
        });
        EXPECT_TRUE(Tween::IsTweening(t));
    });
    Frames(4);
    EXPECT_EQ(log, (std::vector<std::string>{"shrink done"}));
    // The move was killed in the frame the shrink ended, so it stops part way and this height must
    // still hold at the end of the test.
    Vec3 heldAt = t.localPosition();
    EXPECT_GT(heldAt.y, 0.f);
    EXPECT_EQ(t.localScale(), Vec3(0.01f, 0.01f, 0.01f));
    Frames(2);  // the new scale tween starts from the shrunk value
    // A tween started from a completion callback takes its first step in the next frame: the scale
    // was still 0.01 after frame 4, and two of its four frames later it is half way, 0.505.
    EXPECT_NEAR(t.localScale().x, 0.01f + 0.99f * 0.5f, 1e-5f);
    Frames(20);
    EXPECT_EQ(log, (std::vector<std::string>{"shrink done", "grow done", "punch done"}));
    EXPECT_EQ(t.localPosition(), heldAt);
    EXPECT_EQ(t.localScale(), Vec3(1, 1, 1));
    EXPECT_EQ(Tween::RunningCount(), 0u);
}

TEST_F(TweenTest, RotationsTakeTheShortWay) {
    Transform& t = Make("Box");
    t.SetLocalEulerAngles({0, 350, 0});
    Tween::RotateLocal(t, {0, 30, 0}, 0.5f).SetEase(Ease::Linear);
    Frames(4);  // half way between 350 and 30 the short way is 10, not 190
    // From 350 to 30 is +40 the short way, half way at 10, or -320 the long way, half way at 190.
    // Directions are compared because one rotation can be written with different angles or
    // quaternion signs.
    ExpectNear(t.forward(), EulerToQuat({0, 10, 0}) * kForward);
    Frames(4);
    ExpectNear(t.forward(), EulerToQuat({0, 30, 0}) * kForward);

    Transform& looker = Make("Looker", {1, 0, 1});
    looker.SetEulerAngles({0, 180, 0});
    // The second argument is a point in the world, not angles: from (1, 0, 1) to (1, 5, 6) is the
    // direction (0, 5, 5), ahead and 45 degrees up, starting from facing the opposite way.
    Tween::LookAt(looker, {1, 5, 6}, 0.25f);
    Frames(4);
    ExpectNear(looker.forward(), glm::normalize(Vec3(0, 5, 5)));
    EXPECT_NEAR(looker.right().y, 0, 1e-4f);  // world up: no roll
}

TEST_F(TweenTest, ColourAlphaAndFillTweensKeyOnTheComponent) {
    GameObject* go = world.CreateGameObject("Image");
    auto* image = go->AddComponent<Swatch>();
    Tween::Alpha(*image, 0, 0.5f).SetEase(Ease::Linear);
    Tween::Fill(*image, 1, 0.5f).SetEase(Ease::Linear);
    // The tweens are keyed on the component itself, so the transform of the same object does not
    // count as tweening.
    EXPECT_TRUE(Tween::IsTweening(*image));
    EXPECT_FALSE(Tween::IsTweening(go->transform()));
    Frames(4);
    image->color.g = 0.6f;  // alpha tweens leave the other channels to whoever owns them
    EXPECT_NEAR(image->color.a, 0.5f, 1e-5f);
    EXPECT_NEAR(image->fillAmount, 0.5f, 1e-5f);
    Frames(4);
    EXPECT_EQ(image->color, (Color{1, 0.6f, 0, 0}));
    EXPECT_EQ(image->fillAmount, 1.f);

    // Unlike Alpha, this drives the colour channels too: half way, red has gone from 1 to 0.5 and
    // alpha from 0 to 0.5.
    Tween::ColorTo(*image, Color{0, 0, 1, 1}, 0.5f).SetEase(Ease::Linear);
    Frames(4);
    EXPECT_NEAR(image->color.r, 0.5f, 1e-5f);
    EXPECT_NEAR(image->color.a, 0.5f, 1e-5f);
    EXPECT_EQ(Tween::Kill(*image), 1);
}

TEST_F(TweenTest, FloatTweenThroughAccessorsSurvivesReentrantSetters) {
    Transform& volume = Make("Volume", {0, 2, 0});
    Transform& other = Make("Other");
    bool sunk = false;
    int setterCalls = 0;
    // The getter supplies the current value and the setter writes the new one, while the transform
    // serves as the key for IsTweening and Kill and as the lifetime of the tween.
    Tween::Float(
        volume, [&] { return volume.localPosition().y; },
        [&](float y) {
            // Starting many tweens from inside the setter moves the tween storage around.
            if (++setterCalls == 2)
                for (int i = 0; i < 200; ++i) Tween::MoveLocal(other, {float(i), 0, 0}, 0.1f);
            Vec3 p = volume.localPosition();
            // Writes only y and reads x and z back, so the setter does not undo changes made to
            // them elsewhere.
            volume.SetLocalPosition({p.x, y, p.z});
        },
        -5, 0.5f)
        .OnComplete([&] { sunk = true; });
    EXPECT_TRUE(Tween::IsTweening(volume));
    Frames(8);
    EXPECT_TRUE(sunk);
    EXPECT_EQ(volume.localPosition().y, -5.f);
    EXPECT_EQ(other.localPosition(), Vec3(199, 0, 0));  // the newest tween on a value wins

    // A setter that kills its own target's tweens stops them without a callback.
    bool called = false;
    // Kill runs while the tween is inside its own setter. The step must notice on return that the
    // tween is gone, neither going on nor completing it.
    Tween::Float(
        volume, [] { return 0.f; }, [&](float) { Tween::Kill(volume); }, 1, 0.5f)
        .OnComplete([&] { called = true; });
    Frames(10);
    EXPECT_FALSE(called);
    EXPECT_EQ(Tween::RunningCount(), 0u);
}

TEST_F(TweenTest, DegenerateDurationsAndDelaysCompleteOnTheFirstFrame) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero, negative and NaN durations all mean "finish at once", and a NaN delay means none. The
    // end value is still written and the callback still runs once.
    for (float seconds : {0.f, -1.f, nan}) {
        Transform& t = Make("T");
        int done = 0;
        Tween::Scale(t, {2, 2, 2}, seconds).SetDelay(nan).OnComplete([&] { ++done; });
        Frames(1);
        EXPECT_EQ(t.localScale(), Vec3(2, 2, 2));
        EXPECT_EQ(done, 1);
    }
    // A handle to a finished tween is harmless.
    Transform& t = Make("T2");
    TweenRef ref = Tween::Scale(t, {3, 3, 3}, 0.1f);
    Frames(3);
    EXPECT_FALSE(ref.IsActive());
    // The 0.1 s tween ended within the three frames, so these calls must change nothing: a
    // callback attached to a live tween by mistake would hit FAIL, and the scale has to stay at 3.
    ref.SetDelay(1).SetEase(Ease::OutBack).OnComplete([] { FAIL(); }).Kill();
    EXPECT_EQ(t.localScale(), Vec3(3, 3, 3));
}

TEST(TweenWorlds, ATweenRunsInItsTargetsWorld) {
    World a;
    Transform& t = a.CreateGameObject("InA")->transform();
    auto* swatch = t.gameObject().AddComponent<Swatch>();
    World b;  // now the current world
    Tween::MoveLocal(t, {1, 0, 0}, 0.25f);
    Tween::Fill(*swatch, 1, 0.25f);
    EXPECT_TRUE(Tween::IsTweening(t));
    EXPECT_TRUE(Tween::IsTweening(*swatch));
    // Two tweens are waiting at this point, both in world a, where their targets live.
    EXPECT_EQ(Tween::RunningCount(), 0u);  // counts the current world, b
    for (int i = 0; i < 4; ++i) b.Frame(kDt);
    EXPECT_EQ(t.localPosition(), Vec3(0, 0, 0));
    // World a steps its own tweens although b is still the current world; until now, b's frames
    // had left them untouched.
    for (int i = 0; i < 4; ++i) a.Frame(kDt);
    EXPECT_EQ(t.localPosition(), Vec3(1, 0, 0));
    EXPECT_EQ(swatch->fillAmount, 1.f);
    // Locals are destroyed in reverse order, so b goes first; with this call it is no longer the
    // current world when that happens.
    a.MakeCurrent();
}

}  // namespace
