/*
 * Steps a World through frames of fixed length and compares a ParticleSystem's particles with
 * counts, ages and positions worked out by hand. Make builds a system while its object is inactive
 * and activates it once it is configured; Frames then advances the time in steps of 1/16 s, so
 * that a frame number stands for an exact time. A particle has age 0 at the end of the frame that
 * emits it, so its age runs one step behind a count that starts with that frame. Tests that make
 * several systems in one World destroy each before the next.
 */
#include "engine/fx/fx.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace floe;

namespace {

constexpr float kDt = 1.f / 16;  // exact in binary, so cycle times land exactly

class FxTest : public ::testing::Test {
  protected:
    void SetUp() override { RegisterFxComponents(TypeRegistry::Global()); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }
    // A system made inactive, configured, then activated (as scene loading does).
    ParticleSystem* Make(const std::function<void(ParticleSystem&)>& configure) {
        GameObject* go = world.CreateGameObject("Fx");
        // An active object could start the system with its default values before configure has set
        // them.
        go->SetActive(false);
        auto* ps = go->AddComponent<ParticleSystem>();
        // With the rate at 0 only the bursts decide the count, unless a test sets a rate, and 10 s
        // outlasts the short runs, so no particle expires unasked.
        ps->emissionRate = 0;
        ps->startLifetime = 10;
        configure(*ps);
        go->SetActive(true);
        return ps;
    }
    World world;
};

TEST_F(FxTest, BurstsFireOncePerCycleAndOneShotsEndAfterTheirParticles) {
    // Frame n covers the time from (n - 1)/16 s up to but not including n/16 s. Frame 8 ends at
    // 0.5 s, so the second burst comes in frame 9: 12 + 5 = 17. When looping, frame 17 opens the
    // second cycle with 17 + 12 = 29, and frame 25 adds 5 more to make 34.
    struct Case {
        bool looping;
        int frames;
        size_t count;
        bool playing;
    } cases[] = {
        {false, 1, 12, true},  // the burst at 0 fires in the first frame
        {false, 8, 12, true},  // 0.5 s: the burst at 0.5 is due in the next window
        {false, 9, 17, true},
        {false, 40, 17, true},  // one-shot: nothing more, still playing while particles live
        {true, 16, 17, true},   // looping: the next cycle starts at 1.0 s...
        {true, 17, 29, true},   // ...with the burst at 0 again
        {true, 25, 34, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.looping) + " " + std::to_string(c.frames));
        ParticleSystem* ps = Make([&](ParticleSystem& p) {
            p.looping = c.looping;
            p.duration = 1;
            p.bursts = {{0, 12}, {0.5f, 5}};
        });
        Frames(c.frames);
        EXPECT_EQ(ps->particleCount(), c.count);
        EXPECT_EQ(ps->IsPlaying(), c.playing);
        world.DestroyImmediate(&ps->gameObject());
    }
}

TEST_F(FxTest, ParticlesExpireAtTheirLifetimeAndFadeOnTheWay) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.looping = false;
        p.duration = 0.25f;
        p.bursts = {{0, 10}};
        p.startLifetime = 0.5f;
        p.startColor = {1, 1, 1, 1};
        p.endColor = {0, 0.5f, 1, 0};
    });
    Frames(1);  // born this frame, age 0
    ASSERT_EQ(ps->particleCount(), 10u);
    Frames(4);
    // After four more frames the age is 4/16 = 0.25 s, half the lifetime, so each channel is
    // halfway: red from 1 to 0 gives 0.5, green from 1 to 0.5 gives 0.75. These fractions are
    // exact in binary, so the test can compare for equality.
    EXPECT_EQ(ps->colors()[0], (Color{0.5f, 0.75f, 1, 0.5f}));
    EXPECT_FLOAT_EQ(ps->ages()[3], 0.25f);
    // The age is now 7/16 s, one step short of the lifetime. The cycle of 0.25 s is long over, but
    // a one-shot counts as playing while its particles live.
    Frames(3);
    EXPECT_EQ(ps->particleCount(), 10u);
    EXPECT_TRUE(ps->IsPlaying());
    Frames(1);  // age reaches 0.5
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(FxTest, StopKeepsLiveParticlesButEmitsNoMore) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.emissionRate = 20;
        p.startLifetime = 2;
        p.bursts = {{0.5f, 100}};
        p.duration = 1;
    });
    Frames(4);  // 0.25 s at 20 per second
    EXPECT_EQ(ps->particleCount(), 5u);
    ps->Stop();
    // IsPlaying drops at once for a stopped looping system, while IsAlive follows the particles
    // that are left.
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_TRUE(ps->IsAlive());
    Frames(16);  // the burst time passes too
    EXPECT_EQ(ps->particleCount(), 5u);
    // That makes 32 frames, or 2 s, since Stop, so even the youngest particle has reached its
    // lifetime.
    Frames(16);
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_FALSE(ps->IsAlive());
    ps->Play();
    // Another 0.25 s gives 5 again: no particles are owed for the time spent stopped.
    Frames(4);
    EXPECT_EQ(ps->particleCount(), 5u);
}

TEST_F(FxTest, RestartClearsAndPlaysFromTheStart) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.looping = false;
        p.duration = 1;
        p.bursts = {{0, 4}};
        p.emissionRate = 8;
    });
    Frames(8);
    EXPECT_EQ(ps->particleCount(), 8u);  // 4 from the burst, 4 from the rate
    ps->Play();                          // already emitting: no effect
    Frames(1);
    EXPECT_EQ(ps->particleCount(), 8u);  // half a particle owed, carried to the next frame
    EXPECT_EQ(ps->cycleTime(), 9 * kDt);
    ps->Restart();
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_EQ(ps->cycleTime(), 0.f);
    // Two frames at 8 per second make 2/16 * 8 = 1 particle, on top of the 4 from the burst.
    Frames(2);
    EXPECT_EQ(ps->particleCount(), 5u);  // the burst again, and the rate's first particle
    // 42 frames since Restart are about 2.6 s, beyond the cycle of 1 s but within the lifetime of
    // 10 s. The total is therefore 4 + 8 = 12, with none expired.
    Frames(40);
    EXPECT_EQ(ps->particleCount(), 12u);  // one cycle's worth, then the one-shot stopped emitting
    ps->Restart();                        // a finished one-shot plays again
    EXPECT_TRUE(ps->IsPlaying());
    Frames(1);
    EXPECT_EQ(ps->particleCount(), 4u);
}

TEST_F(FxTest, ParticlesLiveInWorldSpaceAndFallWithGravity) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.shape = ParticleShape::Cone;
        // A cone with no opening sends the particle straight along the emitter's +Z, so its
        // direction is known in advance.
        p.shapeAngle = 0;
        p.startSpeed = 4;
        p.gravity = {0, -10, 0};
        p.bursts = {{0, 1}};
    });
    ps->transform().SetPosition({1, 2, 3});
    ps->transform().SetEulerAngles({0, 90, 0});  // +Z of the emitter points along world +X
    // Make has already activated the system, so Restart begins the cycle again with the new
    // placement in force.
    ps->Restart();
    Frames(1);
    ASSERT_EQ(ps->particleCount(), 1u);
    Vec3 born = ps->positions()[0];
    EXPECT_NEAR(glm::length(born - Vec3(1, 2, 3)), 0, 1e-5f);
    ps->transform().SetPosition({50, 50, 50});  // moving the emitter leaves the particle alone
    Frames(8);
    // Eight frames after birth are 0.5 s: gravity has brought v.y to -5, and the steady speed of 4
    // along X has added 2 to x.
    Vec3 v = ps->velocities()[0];
    EXPECT_NEAR(v.x, 4, 1e-4f);
    EXPECT_NEAR(v.y, -10 * 0.5f, 1e-4f);
    EXPECT_NEAR(v.z, 0, 1e-4f);
    Vec3 p = ps->positions()[0];
    EXPECT_NEAR(p.x, 1 + 4 * 0.5f, 1e-4f);
    // How far it falls depends on how speed and position are stepped, so y gets a band of 0.5
    // either side of the exact path, 2 - 1.25 = 0.75.
    EXPECT_LT(p.y, 2 - 0.5f * 10 * 0.25f + 0.5f);  // fell about g t^2 / 2
    EXPECT_GT(p.y, 2 - 0.5f * 10 * 0.25f - 0.5f);
}

TEST_F(FxTest, ShapesBoundWhereParticlesAreBornAndWhichWayTheyFly) {
    struct Case {
        ParticleShape shape;
        float radius, angleDegrees;
    } cases[] = {{ParticleShape::Point, 0, 0},
                 {ParticleShape::Sphere, 2, 0},
                 {ParticleShape::Cone, 0, 30},
                 {ParticleShape::Cone, 1.5f, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        ParticleSystem* ps = Make([&](ParticleSystem& p) {
            p.shape = c.shape;
            p.shapeRadius = c.radius;
            p.shapeAngle = c.angleDegrees;
            p.startSpeed = 1;
            p.bursts = {{0, 500}};
        });
        Frames(1);
        ASSERT_EQ(ps->particleCount(), 500u);
        float widest = 0, furthest = 0;
        Vec3 mean{0};
        for (size_t i = 0; i < 500; ++i) {
            Vec3 dir = glm::normalize(ps->velocities()[i]);
            furthest =
                std::max(furthest, glm::length(ps->positions()[i]));  // emitter at the origin
            // Rounding can push dir.z slightly past 1, where acos gives NaN, so it is clamped
            // first.
            widest = std::max(widest, glm::degrees(std::acos(std::clamp(dir.z, -1.f, 1.f))));
            mean += dir / 500.f;
            EXPECT_NEAR(glm::length(ps->velocities()[i]), 1, 1e-4f);
        }
        EXPECT_LE(furthest, c.radius + 1e-4f);
        if (c.shape == ParticleShape::Cone) {
            EXPECT_LE(widest, c.angleDegrees + 1e-3f);
            // The lower bound catches a cone that is too narrow: for 30 degrees, at least one of
            // the 500 must fly more than 24 degrees off the axis.
            EXPECT_GT(widest, c.angleDegrees * 0.8f);
        } else {
            // For 500 evenly spread directions the mean has a typical length of about 1/sqrt(500)
            // = 0.045, so 0.15 leaves room for chance.
            EXPECT_LT(glm::length(mean), 0.15f);  // all directions, no bias
        }
        world.DestroyImmediate(&ps->gameObject());
    }
}

TEST_F(FxTest, CapAndDeactivation) {
    ParticleSystem* ps = Make([](ParticleSystem& p) {
        p.maxParticles = 30;
        p.bursts = {{0, 100}};
        p.duration = 1;
    });
    Frames(1);
    EXPECT_EQ(ps->particleCount(), 30u);
    EXPECT_EQ(world.System<FxSystem>().systems().size(), 1u);
    // Unlike Stop, deactivation removes the particles at once and takes the system off the
    // FxSystem list.
    ps->gameObject().SetActive(false);
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_TRUE(world.System<FxSystem>().systems().empty());
    ps->gameObject().SetActive(true);  // playOnAwake: plays again on activation
    Frames(1);
    EXPECT_EQ(ps->particleCount(), 30u);
    world.DestroyImmediate(&ps->gameObject());
    EXPECT_TRUE(world.System<FxSystem>().systems().empty());
    // One more frame after the destruction would show a list that still held the dead system.
    Frames(1);
}

TEST_F(FxTest, BadDataIsRefusedOrClampedWithAClearMessage) {
    const ComponentType* type = TypeRegistry::Global().Find("ParticleSystem");
    ASSERT_NE(type, nullptr);
    const FieldInfo* bursts = type->FindField("bursts");
    ASSERT_NE(bursts, nullptr);
    ParticleSystem* ps = Make([](ParticleSystem&) {});
    struct Case {
        const char* json;
        const char* message;
    } bad[] = {{R"([{"time": 0}])", "expected a burst"},
               {R"([{"time": -1, "count": 3}])", "burst time >= 0"},
               {R"([{"time": 0, "count": -3}])", "burst count >= 0"},
               {R"([{"time": "soon", "count": 3}])", "expected"},
               {R"(7)", "expected an array"}};
    for (const Case& c : bad) {
        // A new context for each case, so errors[0] belongs to this text.
        LoadContext ctx;
        EXPECT_FALSE(bursts->read(*ps, Json::parse(c.json), ctx)) << c.json;
        ASSERT_FALSE(ctx.errors.empty());
        EXPECT_NE(ctx.errors[0].find(c.message), std::string::npos) << ctx.errors[0];
    }
    LoadContext ctx;
    ASSERT_TRUE(bursts->read(*ps, Json::parse(R"([{"time": 0.5, "count": 3}])"), ctx));
    EXPECT_EQ(ps->bursts, (std::vector<ParticleBurst>{{0.5f, 3}}));
    EXPECT_EQ(bursts->write(*ps), Json::parse(R"([{"time": 0.5, "count": 3}])"));

    Log::StartCapture(true);
    // Values set in code do not pass through the field reader, so the system has to catch them as
    // it runs. At 50 per second, 0.25 s would give about 12 particles; the NaN lifetime counts as
    // 0 and leaves none.
    ps->duration = -1;
    ps->startLifetime = std::nanf("");
    ps->emissionRate = 50;
    ps->Restart();
    Frames(4);
    auto lines = Log::TakeCaptured();
    Log::StopCapture();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].text.find("ParticleSystem.duration"), std::string::npos) << lines[0].text;
    EXPECT_EQ(ps->particleCount(), 0u);  // a lifetime of 0 gives no particles at all
}

}  // namespace
