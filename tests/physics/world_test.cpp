/*
 * Drives World through the small Scene helper and compares positions, velocities and trigger
 * events with values worked out by hand. A test adds colliders and bodies, steps by kDt and reads
 * the results back. Event texts name colliders by slot index, which a fresh world hands out from 0
 * in the order of adding, so the order of the Static, Trigger and Body calls is part of the
 * expected results. The last test has no such values: it runs one busy scene under both
 * broadphases and demands equal results.
 */
#include "engine/physics/world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace floe::physics {
namespace {

// Seconds per step. Most expected numbers rest on it: at 5 units/s a body moves 0.1 units a step.
constexpr float kDt = 0.02f;

Shape Box(glm::vec3 half) {
    Shape s;
    s.kind = ShapeKind::Box;
    s.halfExtents = half;
    return s;
}
Shape Sphere(float r) {
    Shape s;
    s.kind = ShapeKind::Sphere;
    s.radius = r;
    return s;
}
Shape Capsule(float r, float height, int direction = 1) {
    Shape s;
    s.kind = ShapeKind::Capsule;
    s.radius = r;
    s.height = height;
    s.direction = direction;
    return s;
}
glm::quat Yaw(float degrees) {
    return glm::quat(glm::radians(glm::vec3(0, degrees, 0)));
}

// Owns one world and wraps the descriptor set-up. Gravity is off unless settings are passed in, so
// that motion comes just from the velocities a test sets.
struct Scene {
    World world;
    explicit Scene(WorldSettings s = NoGravity()) : world(s) {}
    static WorldSettings NoGravity() {
        WorldSettings s;
        s.gravity = glm::vec3(0.0f);
        return s;
    }

    ColliderId Static(const Shape& shape, glm::vec3 at, glm::quat rot = glm::quat(1, 0, 0, 0),
                      int layer = 0) {
        ColliderDesc d;
        d.shape = shape;
        d.pose = {at, rot};
        d.layer = layer;
        return world.AddCollider(d);
    }
    // Without a body the trigger stays where it is put, so pairs form when a body comes to it.
    ColliderId Trigger(const Shape& shape, glm::vec3 at, int layer = 0) {
        ColliderDesc d;
        d.shape = shape;
        d.pose.position = at;
        d.isTrigger = true;
        d.layer = layer;
        return world.AddCollider(d);
    }
    // Both handles of one moving thing: the body is used to steer it and read its place, the
    // collider to read its world shape and to match events.
    struct Mover {
        BodyId body;
        ColliderId collider;
    };
    // The body has to be added first, because the collider's descriptor needs its handle. Body
    // position and collider pose get the same world point, so the shape is centred on the body.
    Mover Body(const Shape& shape, glm::vec3 at, glm::vec3 velocity, bool kinematic = false,
               int layer = 0, bool trigger = false) {
        BodyDesc b;
        b.position = at;
        b.velocity = velocity;
        b.isKinematic = kinematic;
        Mover m;
        m.body = world.AddBody(b);
        ColliderDesc d;
        d.shape = shape;
        d.pose.position = at;
        d.body = m.body;
        d.layer = layer;
        d.isTrigger = trigger;
        m.collider = world.AddCollider(d);
        return m;
    }

    // Steps and returns the events of every step as text, e.g. "3:enter 0-2".
    std::vector<std::string> Run(int steps, const Mover* keepVelocity = nullptr,
                                 glm::vec3 velocity = {}) {
        std::vector<std::string> log;
        for (int i = 0; i < steps; ++i) {
            // Contacts take away the part of the velocity that points into a wall, so a test that
            // keeps pushing has to set it again before each step. With a null pointer the velocity
            // argument is ignored.
            if (keepVelocity) world.SetBodyVelocity(keepVelocity->body, velocity);
            world.Step(kDt);
            // The events have to be read after each step, as they describe that step. The number
            // in the text is the step index counted from 0.
            for (const TriggerEvent& e : world.TriggerEvents())
                log.push_back(std::to_string(i) +
                              (e.kind == TriggerEvent::Kind::Enter ? ":enter " : ":exit ") +
                              std::to_string(e.a.index) + "-" + std::to_string(e.b.index));
        }
        return log;
    }
};

// Drops the step number, for tests that care about which events came but not when: "3:enter 0-2"
// becomes "enter 0-2".
std::vector<std::string> Kinds(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const auto& line : log) out.push_back(line.substr(line.find(':') + 1));
    return out;
}

// halfWidthX has to match the shape, since the tests work out start places and contact points from
// it. The lying capsule is 0.6 long including its caps, so it reaches 0.3 along X, while the
// upright one reaches just its radius.
struct BodyShape {
    const char* name;
    Shape shape;
    float halfWidthX;  // extent of the shape along X
};
const BodyShape kBodyShapes[] = {
    {"small sphere", Sphere(0.1f), 0.1f},
    {"sphere", Sphere(0.5f), 0.5f},
    {"small box", Box({0.1f, 0.1f, 0.1f}), 0.1f},
    {"capsule", Capsule(0.1f, 0.6f), 0.1f},
    {"lying capsule", Capsule(0.1f, 0.6f, 0), 0.3f},
};

TEST(PhysicsWorld, NoTunnellingThroughThinWallsAtGameSpeeds) {
    for (const BodyShape& b : kBodyShapes) {
        for (float speed : {5.0f, 10.0f, 40.0f}) {
            SCOPED_TRACE(std::string(b.name) + " at " + std::to_string(speed));
            Scene s;
            s.Static(Box({0.1f, 2.0f, 2.0f}), {0, 0, 0});  // 0.2 units thick
            // Puts the front of each shape at x = -1, so they all have the same 0.9 units to go
            // before the wall.
            auto m = s.Body(b.shape, {-1.0f - b.halfWidthX, 0, 0}, {speed, 0, 0});
            s.Run(100);
            float frontX = s.world.BodyPosition(m.body).x + b.halfWidthX;
            EXPECT_LE(frontX, -0.1f);
            // The body may stop short of the face, but by no more than two skins.
            EXPECT_GE(frontX, -0.1f - 2.0f * s.world.Settings().skinMeters);
            // The hit must also remove the speed into the wall, or the body would go on pushing in
            // later steps.
            EXPECT_NEAR(s.world.BodyVelocity(m.body).x, 0.0f, 1e-4f);
        }
    }
}

TEST(PhysicsWorld, SlidesAlongWallsKeepingTheTangentialSpeed) {
    struct Case {
        const char* name;
        float wallYawDegrees;  // wall normal is -X turned by this yaw
        glm::vec3 velocity;
    };
    const Case cases[] = {
        {"straight wall, diagonal push", 0.0f, {5, 0, 5}},
        {"straight wall, shallow push", 0.0f, {1, 0, 5}},
        {"turned wall", 30.0f, {5, 0, 0}},
    };
    for (const BodyShape& b : kBodyShapes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(b.name) + ", " + c.name);
            Scene s;
            glm::quat rot = Yaw(c.wallYawDegrees);
            // The wall's 40 unit length keeps the body beside it for the whole run, so it can't
            // slide off the end.
            s.Static(Box({0.5f, 2.0f, 20.0f}), {1.5f, 0, 0}, rot);
            auto m = s.Body(b.shape, {0, 0, 0}, c.velocity);
            s.Run(100, &m, c.velocity);  // the game sets the velocity every step
            glm::vec3 normal = rot * glm::vec3(-1, 0, 0);
            // Takes the part into the wall out of the velocity. For the wall turned by 30 degrees
            // the normal is (-0.866, 0, 0.5), and (5, 0, 0) leaves (1.25, 0, 2.17), a speed of
            // 2.5, so the full path over 2 seconds is 5 units.
            glm::vec3 tangent = c.velocity - normal * glm::dot(c.velocity, normal);
            glm::vec3 p = s.world.BodyPosition(m.body);
            // Pressed against the wall, and moved along it as far as the tangential speed allows,
            // less at most the part of the first step before the hit.
            float moved = glm::dot(p, glm::normalize(tangent));
            float full = glm::length(tangent) * 100 * kDt;
            EXPECT_LE(moved, full + 1e-3f);
            // Up to two steps' worth of travel may be lost. For (5, 0, 5) the full path is 10
            // units and the bound about 9.72.
            EXPECT_GE(moved, full - glm::length(c.velocity) * kDt * 2.0f);
            // The wall was added first, so it sits in slot 0.
            WorldShape wall = s.world.ColliderWorldShape(ColliderId{0, 0});
            Separation gap = Separate(s.world.ColliderWorldShape(m.collider), wall);
            // Pressed for the whole run, the body must neither sink in beyond rounding nor drift
            // further off than two skins.
            EXPECT_GE(gap.distance, -1e-4f);
            EXPECT_LE(gap.distance, 2.0f * s.world.Settings().skinMeters);
        }
    }
}

// The faces are at x = 1.5 and z = 1.5, so the centre must stop at 1 on both axes. The wall across
// Z is met first, after 0.25 s, and the slide along it then runs into the other. Removing the
// speed into one wall must not bring back speed into the other.
TEST(PhysicsWorld, StopsInACornerWithoutLeavingThroughEitherWall) {
    Scene s;
    s.Static(Box({0.5f, 2, 5}), {2, 0, 0});
    s.Static(Box({5, 2, 0.5f}), {0, 0, 2});
    auto m = s.Body(Sphere(0.5f), {0, 0, 0}, {3, 0, 4});
    s.Run(100, &m, {3, 0, 4});
    glm::vec3 p = s.world.BodyPosition(m.body);
    EXPECT_NEAR(p.x, 1.0f, 0.011f);
    EXPECT_NEAR(p.z, 1.0f, 0.011f);
    // The tolerance above allows a gap on the near side, while these two bounds allow no depth at
    // all.
    EXPECT_LE(p.x, 1.0f);
    EXPECT_LE(p.z, 1.0f);
}

// Two separate meetings far enough apart not to disturb each other: two dynamic bodies head-on
// near z = 0, and a runner that comes up against a kinematic box.
TEST(PhysicsWorld, BodiesBlockEachOtherAndKinematicOnesIgnoreVelocity) {
    Scene s;
    auto left = s.Body(Sphere(0.5f), {-2, 0, 0}, {5, 0, 0});
    auto right = s.Body(Box({0.5f, 0.5f, 0.5f}), {2, 0, 0}, {-5, 0, 0});
    auto wall = s.Body(Box({0.5f, 2, 2}), {0, 0, 5}, {0, 0, -50}, /*kinematic=*/true);
    auto runner = s.Body(Sphere(0.5f), {0, 0, 8}, {0, 0, -5});
    s.Run(100);
    glm::vec3 l = s.world.BodyPosition(left.body), r = s.world.BodyPosition(right.body);
    EXPECT_LT(l.x, r.x);
    // The sphere's radius and the box's half width are 0.5 each, so the centres end 1 apart plus a
    // small gap.
    EXPECT_NEAR(r.x - l.x, 1.0f, 0.02f);
    // The velocity of -50 has no effect on a kinematic body, which moves just when its position is
    // set.
    EXPECT_EQ(s.world.BodyPosition(wall.body), glm::vec3(0, 0, 5));
    // The box reaches z = 5 + 2 = 7, and the runner's radius puts its centre at 7.5.
    EXPECT_NEAR(s.world.BodyPosition(runner.body).z, 7.5f, 0.011f);
    EXPECT_GE(s.world.BodyPosition(runner.body).z, 7.5f);
}

TEST(PhysicsWorld, GravityMovesOnlyDynamicBodiesThatUseIt) {
    struct Case {
        const char* name;
        bool kinematic;
        bool gravity;
        float expectedY;
    };
    const Case cases[] = {
        {"dynamic with gravity lands on the ground", false, true, 0.5f},
        {"dynamic without gravity floats", false, false, 3.0f},
        {"kinematic never falls", true, true, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Passes default settings to get gravity, which Scene otherwise turns off.
        Scene s{WorldSettings{}};
        // The top of the ground is at y = 0, so a sphere of radius 0.5 rests with its centre at
        // 0.5.
        s.Static(Box({50, 0.5f, 50}), {0, -0.5f, 0});
        auto m = s.Body(Sphere(0.5f), {0, 3, 0}, {1, 0, 0}, c.kinematic);
        s.world.SetBodyGravity(m.body, c.gravity);
        s.Run(200);
        glm::vec3 p = s.world.BodyPosition(m.body);
        EXPECT_NEAR(p.y, c.expectedY, 0.011f);
        EXPECT_GE(p.y, c.expectedY - 1e-4f);
        // Resting contact must not let gravity pile up speed.
        EXPECT_NEAR(s.world.BodyVelocity(m.body).y, 0.0f, 1e-4f);
        // 200 steps at 1 unit/s make 4 units. Reaching that on the ground as well as in the air
        // shows that contact takes no sideways speed.
        EXPECT_NEAR(p.x, c.kinematic ? 0.0f : 4.0f, 1e-3f);
    }
}

TEST(PhysicsWorld, PushesOverlappingBodiesOutAtTheDepenetrationSpeed) {
    Scene s;
    s.Static(Box({1, 1, 1}), {0, 0, 0});
    auto m = s.Body(Sphere(0.5f), {1.2f, 0, 0}, {0, 0, 0});  // 0.3 deep
    s.world.Step(kDt);
    EXPECT_EQ(s.world.LastStepStats().depenetrations, 1);
    EXPECT_NEAR(s.world.BodyPosition(m.body).x, 1.2f + 10.0f * kDt, 1e-4f);  // capped at 10 units/s
    s.Run(5);
    EXPECT_NEAR(s.world.BodyPosition(m.body).x, 1.5f, 0.005f);
    // Once out it must be fully out: ending just inside would start the push again.
    EXPECT_GE(s.world.BodyPosition(m.body).x, 1.5f);
}

TEST(PhysicsWorld, TriggerEnterAndExitForABodyWalkingThrough) {
    for (const BodyShape& b : kBodyShapes) {
        for (bool bodyIsTrigger : {false, true}) {
            SCOPED_TRACE(std::string(b.name) + (bodyIsTrigger ? " (trigger body)" : ""));
            Scene s;
            ColliderId trigger = s.Trigger(Box({1, 1, 1}), {0, 0, 0});
            // Front reaches the trigger after 0.5 units (step 5); the back leaves it 2 + 2 *
            // halfWidth later.
            auto m =
                s.Body(b.shape, {-1.5f - b.halfWidthX, 0, 0}, {5, 0, 0}, false, 0, bodyIsTrigger);
            // Step indexes count from 0, so a front that arrives after five steps of 0.1 is seen
            // at index 4. Touching already counts as inside. The small terms keep rounding from
            // pushing the quotient across a whole number.
            int enterStep = int(std::ceil(0.5f / 0.1f - 1e-4f)) - 1;
            // The back has to go beyond the far face, since touching still counts. For the small
            // sphere that is 2.7 units: after 27 steps (index 26) it just touches, so the exit
            // comes at index 27.
            int exitStep = int(std::floor((2.5f + 2 * b.halfWidthX) / 0.1f + 1e-4f));
            // The trigger was added first, so its lower index stands first in the pair.
            std::string pair =
                std::to_string(trigger.index) + "-" + std::to_string(m.collider.index);
            std::vector<std::string> expected = {std::to_string(enterStep) + ":enter " + pair,
                                                 std::to_string(exitStep) + ":exit " + pair};
            EXPECT_EQ(s.Run(60), expected);
            // 60 steps of 0.1 make 6 units: a trigger must not block or slow a body, whether the
            // body is solid or a trigger itself.
            EXPECT_NEAR(s.world.BodyPosition(m.body).x, -1.5f - b.halfWidthX + 6.0f,
                        1e-3f);  // never slowed
        }
    }
}

TEST(PhysicsWorld, TriggerPairsNeedABodyAndCollidingLayers) {
    struct Case {
        const char* name;
        bool withBody;
        int bodyLayer;
        bool triggerIsTrigger;  // false: two solids, never a trigger pair
        bool disableLayers;     // matrix off between layer 3 and layer 5
        bool expectEvents;
    };
    const Case cases[] = {
        {"body in trigger", true, 3, true, false, true},
        {"static collider in trigger", false, 3, true, false, false},
        {"layers that do not collide", true, 3, true, true, false},
        {"other layers still collide", true, 4, true, true, true},
        {"two solids", true, 3, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        // The layers are given as (5, 3) while the body is on 3 and the trigger on 5, so the
        // setting must hold in either order.
        if (c.disableLayers) s.world.SetLayersCollide(5, 3, false);
        ColliderDesc t;
        t.shape = Box({1, 1, 1});
        t.isTrigger = c.triggerIsTrigger;
        t.layer = 5;
        s.world.AddCollider(t);
        if (c.withBody) {
            s.Body(Sphere(0.3f), {-3, 0, 0}, {5, 0, 0}, false, c.bodyLayer);
        } else {
            // The static sphere lies inside the trigger from the start, so the silence comes from
            // the lack of a body and not from a lack of overlap.
            s.Static(Sphere(0.3f), {0, 0, 0}, glm::quat(1, 0, 0, 0), c.bodyLayer);
        }
        // Just the presence of events matters here. The body's front starts at -2.7 and needs 17
        // steps to reach the box at -1, well within 40.
        EXPECT_EQ(!s.Run(40).empty(), c.expectEvents);
    }
    // A new world lets layers collide by default. Turning off 2 with 7 must also answer for 7 with
    // 2, and must leave 2 with itself alone.
    World w;
    EXPECT_TRUE(w.LayersCollide(0, 31));
    w.SetLayersCollide(2, 7, false);
    EXPECT_FALSE(w.LayersCollide(7, 2));
    EXPECT_TRUE(w.LayersCollide(2, 2));
}

// A pair of two bodies must reflect where both stand after the step, whichever of the two
// moves first: after every step the pair is tracked exactly while the two shapes overlap.
TEST(PhysicsWorld, PairsOfTwoBodiesFollowBothFinalPlaces) {
    struct Case {
        const char* name;
        bool triggerFirst;      // the trigger body gets the lower index
        bool triggerKinematic;  // else it moves too, towards the other
    };
    const Case cases[] = {
        {"moving body first, kinematic trigger", false, true},
        {"kinematic trigger first", true, true},
        {"both moving, solid first", false, false},
        {"both moving, trigger first", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        // Adding is put into two lambdas so that either body can take the lower slot with the rest
        // of the scene unchanged.
        auto addTrigger = [&] {
            return s.Body(Box({0.5f, 0.5f, 0.5f}), {0, 0, 0},
                          c.triggerKinematic ? glm::vec3(0) : glm::vec3(-3, 0, 0),
                          c.triggerKinematic, 0, true);
        };
        auto addSolid = [&] { return s.Body(Sphere(0.3f), {-3, 0, 0}, {4, 0, 0}); };
        Scene::Mover trigger, solid;
        if (c.triggerFirst) {
            trigger = addTrigger();
            solid = addSolid();
        } else {
            solid = addSolid();
            trigger = addTrigger();
        }
        bool inside = false;
        int enters = 0, exits = 0;
        for (int step = 0; step < 60; ++step) {
            s.world.Step(kDt);
            for (const TriggerEvent& e : s.world.TriggerEvents()) {
                // Follows the state from events alone. A missed or repeated event would therefore
                // leave it different from the real overlap checked below.
                inside = e.kind == TriggerEvent::Kind::Enter;
                ++(inside ? enters : exits);
            }
            EXPECT_EQ(inside, Overlaps(s.world.ColliderWorldShape(solid.collider),
                                       s.world.ColliderWorldShape(trigger.collider)))
                << "step " << step;
        }
        // The solid passes straight through: in 60 steps it goes from -3 to 1.8, beyond the 0.8 at
        // which it clears a standing trigger. One enter and one exit are due, and more would mean
        // flickering at the edge.
        EXPECT_EQ(enters, 1);
        EXPECT_EQ(exits, 1);
    }
}

// Removing or disabling either side of a tracked pair must drop the pair silently, without an
// exit.
TEST(PhysicsWorld, LeavingTheSimulationInsideATriggerSendsNoExit) {
    enum class Action { RemoveTrigger, DisableTrigger, RemoveBodyCollider, DisableBodyCollider };
    const struct {
        const char* name;
        Action action;
    } cases[] = {
        {"trigger removed", Action::RemoveTrigger},
        {"trigger disabled", Action::DisableTrigger},
        {"body collider removed", Action::RemoveBodyCollider},
        {"body collider disabled", Action::DisableBodyCollider},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        ColliderId trigger = s.Trigger(Box({2, 2, 2}), {0, 0, 0});
        auto m = s.Body(Sphere(0.5f), {-3, 0, 0}, {5, 0, 0});
        // The front starts at -2.5 and touches the trigger at -2 after five steps, so ten steps
        // leave the body inside with its pair tracked.
        EXPECT_EQ(Kinds(s.Run(10)), std::vector<std::string>{"enter 0-1"});
        switch (c.action) {
            case Action::RemoveTrigger:
                s.world.RemoveCollider(trigger);
                break;
            case Action::DisableTrigger:
                s.world.SetColliderEnabled(trigger, false);
                break;
            case Action::RemoveBodyCollider:
                s.world.RemoveCollider(m.collider);
                break;
            case Action::DisableBodyCollider:
                s.world.SetColliderEnabled(m.collider, false);
                break;
        }
        EXPECT_TRUE(s.Run(40).empty());
        if (c.action == Action::DisableTrigger || c.action == Action::DisableBodyCollider) {
            // Coming back while still overlapping is a fresh enter.
            s.world.SetBodyPosition(m.body, {0, 0, 0});
            // The body is brought to rest inside the trigger, so the three steps must give one
            // enter and no repeats.
            s.world.SetBodyVelocity(m.body, {});
            s.world.SetColliderEnabled(c.action == Action::DisableTrigger ? trigger : m.collider,
                                       true);
            EXPECT_EQ(Kinds(s.Run(3)), std::vector<std::string>{"enter 0-1"});
        }
    }
}

// Colliders get slots in the order of these calls: the first body 0, far 1, b 2, a 3, the second
// body 4. The order of events must follow these indices, not positions.
TEST(PhysicsWorld, EventsListExitsFirstThenPairsInIndexOrder) {
    Scene s;
    auto m = s.Body(Sphere(0.5f), {-10, 0, 0}, {});
    ColliderId far = s.Trigger(Box({1, 1, 1}), {-10, 0, 0});
    ColliderId b = s.Trigger(Box({1, 1, 1}), {10, 0, 0});
    ColliderId a = s.Trigger(Box({1, 1, 1}), {10.5f, 0, 0});
    s.Body(Sphere(0.5f), {10.2f, 0, -0.6f}, {});
    std::vector<std::string> log = s.Run(1);
    // One pair for the first body with far, and two for the second body, which stands inside both
    // b and a.
    EXPECT_EQ(log.size(), 3u);
    // Lands 1.2 away from the other body, more than the two radii of 0.5 together, so no push
    // between them disturbs the result.
    s.world.SetBodyPosition(m.body, {10.2f, 0, 0.6f});
    log = Kinds(s.Run(1));
    auto name = [](ColliderId x, ColliderId y) {
        return std::to_string(x.index) + "-" + std::to_string(y.index);
    };
    // Bodies near each other are no trigger pair; the moved body meets both triggers.
    std::vector<std::string> expected = {"exit " + name(m.collider, far),
                                         "enter " + name(m.collider, b),
                                         "enter " + name(m.collider, a)};
    EXPECT_EQ(log, expected);
}

TEST(PhysicsWorld, OverlapBoxFiltersByLayerTriggersAndRotation) {
    Scene s;
    ColliderId ground = s.Static(Box({5, 0.5f, 5}), {0, -0.5f, 0}, glm::quat(1, 0, 0, 0), 8);
    ColliderId wall = s.Static(Box({0.1f, 1, 3}), {2, 1, 0}, glm::quat(1, 0, 0, 0), 2);
    ColliderId zone = s.Trigger(Sphere(0.5f), {0, 1, 0}, 8);
    // Disabled below, this capsule would otherwise be found by the ground case that counts
    // triggers, so it shows that disabled colliders are left out.
    ColliderId off = s.Static(Capsule(0.3f, 2), {0, 1, 0.5f}, glm::quat(1, 0, 0, 0), 8);
    s.world.SetColliderEnabled(off, false);
    auto body = s.Body(Capsule(0.3f, 1.5f), {-1, 1, 0}, {});

    struct Case {
        const char* name;
        glm::vec3 center, half;
        float yawDegrees;
        // Bit n stands for layer n, so 1u << 8 finds colliders on layer 8 alone.
        std::uint32_t mask;
        bool triggers;
        std::vector<ColliderId> hits;
    };
    // The expected hits are in index order. In the second case the box reaches up to y = 0.8 and
    // so meets the zone, which starts at 0.5. The long box covers x from 1.1 to 1.3 unturned and
    // misses the wall at 1.9. Turned by 90 degrees it covers -0.3 to 2.7 and reaches it.
    const Case cases[] = {
        {"ground check under a point",
         {0, 0.2f, 0},
         {0.2f, 0.2f, 0.2f},
         0,
         1u << 8,
         false,
         {ground}},
        {"same box, triggers count",
         {0, 0.2f, 0},
         {0.2f, 0.6f, 0.2f},
         0,
         1u << 8,
         true,
         {ground, zone}},
        {"above the ground, nothing", {0, 1.5f, 3}, {0.4f, 0.4f, 0.4f}, 0, kAllLayers, true, {}},
        {"touching counts", {0, 0.5f, 3}, {0.5f, 0.5f, 0.5f}, 0, kAllLayers, false, {ground}},
        {"wall only on its layer", {1.6f, 1, 0}, {0.35f, 0.1f, 0.1f}, 0, 1u << 8, true, {}},
        {"wall on layer 2", {1.6f, 1, 0}, {0.35f, 0.1f, 0.1f}, 0, 1u << 2, true, {wall}},
        {"a long box misses the wall unturned",
         {1.2f, 1, 2.0f},
         {0.1f, 0.1f, 1.5f},
         0,
         kAllLayers,
         false,
         {}},
        {"and reaches it turned",
         {1.2f, 1, 2.0f},
         {0.1f, 0.1f, 1.5f},
         90,
         kAllLayers,
         false,
         {wall}},
        {"bodies are found too",
         {-1, 1, 0},
         {0.1f, 0.1f, 0.1f},
         0,
         kAllLayers,
         false,
         {body.collider}},
    };
    // Shared by the cases on purpose: the query must replace what the last one left, or old hits
    // would show up in the comparison.
    std::vector<ColliderId> hits;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.world.OverlapBox(c.center, c.half, Yaw(c.yawDegrees), c.mask, c.triggers, hits);
        EXPECT_EQ(hits, c.hits);
    }
}

TEST(PhysicsWorld, BadInputIsIgnoredSafely) {
    Scene s;
    auto m = s.Body(Sphere(0.5f), {1, 2, 3}, {1, 0, 0});
    // Non-finite input is treated in two ways: a bad velocity becomes zero, while a bad position
    // is refused and the old one kept.
    s.world.SetBodyVelocity(m.body, {NAN, 0, 0});
    EXPECT_EQ(s.world.BodyVelocity(m.body), glm::vec3(0.0f));
    s.world.SetBodyPosition(m.body, {INFINITY, 0, 0});
    EXPECT_EQ(s.world.BodyPosition(m.body), glm::vec3(1, 2, 3));
    // Although the body is at rest, a NaN or infinite step would still spoil its position if it
    // were used, since zero times either is NaN.
    for (float dt : {0.0f, -0.02f, NAN, INFINITY}) s.world.Step(dt);
    EXPECT_EQ(s.world.BodyPosition(m.body), glm::vec3(1, 2, 3));

    ColliderDesc d;
    // Layers run from 0 to 31, so 40 falls back to 0. The NaN position becomes the origin, and the
    // collider is still created.
    d.layer = 40;
    d.pose.position = {NAN, 0, 0};
    ColliderId c = s.world.AddCollider(d);
    EXPECT_EQ(s.world.ColliderInfo(c).layer, 0);
    EXPECT_EQ(s.world.ColliderInfo(c).pose.position, glm::vec3(0.0f));
    // Out-of-range layers are ignored when set and answer false when asked.
    s.world.SetLayersCollide(-1, 99, false);
    EXPECT_FALSE(s.world.LayersCollide(-1, 0));

    // Stale handles: ignored by setters, defaults from getters; a reused slot is a new collider.
    s.world.RemoveCollider(c);
    // Removing through a handle that is already stale must do nothing.
    s.world.RemoveCollider(c);
    ColliderId reused = s.world.AddCollider(ColliderDesc{});
    // The slot number comes back, yet the old handle stays invalid, so a handle is more than its
    // index.
    EXPECT_EQ(reused.index, c.index);
    EXPECT_FALSE(s.world.IsValid(c));
    // The stale handle shares its index with the new collider, which must stay enabled.
    s.world.SetColliderEnabled(c, false);
    EXPECT_TRUE(s.world.ColliderInfo(reused).enabled);
    s.world.RemoveBody(m.body);
    EXPECT_FALSE(s.world.IsValid(m.body));
    EXPECT_EQ(s.world.BodyPosition(m.body), glm::vec3(0.0f));
    // Setting a velocity on a removed body must be ignored without harm.
    s.world.SetBodyVelocity(m.body, {1, 1, 1});
    EXPECT_TRUE(s.world.IsValid(m.collider));  // stays, as a static collider
    EXPECT_FALSE(s.world.ColliderInfo(m.collider).body);
    s.world.Step(kDt);
    EXPECT_EQ(s.world.BodyCount(), 0u);
    // The two left are the reused slot and the collider of the removed body.
    EXPECT_EQ(s.world.ColliderCount(), 2u);
}

// The grid must find exactly what checking every pair finds: run the same busy scene through
// both and compare every position and event, including large colliders, removals, colliders that
// move without a body and bodies that travel across many cells.
TEST(PhysicsWorld, GridBroadphaseMatchesAllPairs) {
    // Builds the same scene for either broadphase. The seed and the order of calls are the same,
    // so slot indices match in both worlds and one index can address the same collider in each.
    auto build = [](Broadphase kind) {
        WorldSettings settings;
        settings.broadphase = kind;
        settings.cellSizeMeters = 2.0f;
        auto s = std::make_unique<Scene>(settings);
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> pos(0.0f, 60.0f), size(0.1f, 2.0f), yaw(0.0f, 360.0f);
        // 80 units wide with cells of 2, so it covers some 40 cells along each side.
        s->Static(Box({40, 0.5f, 40}), {30, -0.5f, 30});  // spans many cells
        for (int i = 0; i < 300; ++i) {
            glm::vec3 at(pos(rng), size(rng), pos(rng));
            switch (i % 4) {
                case 0:
                    s->Static(Sphere(size(rng)), at);
                    break;
                case 1:
                    s->Static(Capsule(size(rng) * 0.5f, size(rng) * 3, i % 3), at, Yaw(yaw(rng)));
                    break;
                default:
                    s->Static(Box({size(rng), size(rng), size(rng)}), at, Yaw(yaw(rng)), i % 3);
                    break;
            }
        }
        // The ground has slot 0 and the loop above fills 1 to 300, so these triggers take 301 to
        // 380. Later steps pick colliders by these numbers, so adding something earlier would
        // shift what they hit.
        for (int i = 0; i < 80; ++i)
            s->Trigger(Box({size(rng), 1, size(rng)}), {pos(rng), 1, pos(rng)}, i % 3);
        std::vector<Scene::Mover> movers;
        for (int i = 0; i < 40; ++i) {
            Shape shape = i % 3 == 0   ? Sphere(0.4f)
                          : i % 3 == 1 ? Box({0.4f, 0.4f, 0.4f})
                                       : Capsule(0.3f, 1.2f);
            // The different remainders mix the roles: bodies 9, 19, 29 and 39 are kinematic, and
            // 3, 10, 17 and so on are triggers, spread over three layers.
            movers.push_back(
                s->Body(shape, {pos(rng), 1.5f, pos(rng)}, {}, i % 10 == 9, i % 3, i % 7 == 3));
            s->world.SetBodyGravity(movers.back().body, i % 2 == 0);
        }
        // Large bodies spanning many cells: a dynamic slab and a kinematic trigger zone.
        movers.push_back(s->Body(Box({6, 0.3f, 4}), {10, 3.0f, 50}, {}));
        movers.push_back(s->Body(Box({9, 1, 9}), {0, 1.5f, 0}, {}, true, 0, true));
        // Picks the slab, the last but one mover, so that it stays up at its height instead of
        // dropping to the ground.
        s->world.SetBodyGravity(movers[movers.size() - 2].body, false);
        // A trigger body parked on a static box that is removed later: no pair may outlive it.
        s->Body(Sphere(0.5f), {58, 1, 58}, {}, true, 0, true);
        ColliderId parked = s->Static(Box({0.5f, 0.5f, 0.5f}), {58, 1, 58});
        s->world.SetLayersCollide(1, 2, false);
        return std::make_tuple(std::move(s), movers, parked);
    };
    // The slot of the parked box is the same in both worlds, so the value from the grid scene
    // serves for both.
    auto [grid, gridMovers, parked] = build(Broadphase::Grid);
    auto [all, allMovers, allParked] = build(Broadphase::AllPairs);

    std::mt19937 rng(9);
    std::uniform_real_distribution<float> turn(-3.14159f, 3.14159f);
    std::vector<ColliderId> gridHits, allHits;
    int events = 0, slides = 0;
    for (int step = 0; step < 400; ++step) {
        for (std::size_t i = 0; i < gridMovers.size(); ++i) {
            if (step % 50 == 0) {
                // Drawn once and given to both worlds, as a draw for each would send them
                // different ways. The new heading lasts 50 steps, or one second at 8 units/s.
                float a = turn(rng);
                glm::vec3 v(std::cos(a) * 8.0f, 0, std::sin(a) * 8.0f);
                grid->world.SetBodyVelocity(gridMovers[i].body, v);
                all->world.SetBodyVelocity(allMovers[i].body, v);
            }
            // Velocity doesn't move kinematic bodies, so these are placed by hand. The target is
            // read from one world and set in both.
            if (grid->world.BodyIsKinematic(gridMovers[i].body)) {
                glm::vec3 p =
                    grid->world.BodyPosition(gridMovers[i].body) + glm::vec3(0.05f, 0, 0.03f);
                grid->world.SetBodyPosition(gridMovers[i].body, p);
                all->world.SetBodyPosition(allMovers[i].body, p);
            }
        }
        if (step == 200) {
            // Takes two solids, two triggers and the box under the parked trigger body, so pairs
            // that are tracked at that moment have to be dropped as well.
            for (std::uint32_t index : {5u, 77u, 310u, 320u, parked.index}) {
                grid->world.RemoveCollider({index, 0});
                all->world.RemoveCollider({index, 0});
            }
            // Its collider stays behind as a collider without a body.
            grid->world.RemoveBody(gridMovers[4].body);
            all->world.RemoveBody(allMovers[4].body);
        }
        // Bodies kept between steps must not go stale: a jump across the scene, a body that
        // leaves the simulation for a while, a collider handed to another body, a new body in
        // a removed one's slot.
        for (Scene* s : {grid.get(), all.get()}) {
            // A reference, so that the body added at step 260 joins the list and is steered and
            // compared from then on.
            std::vector<Scene::Mover>& m = s == grid.get() ? gridMovers : allMovers;
            if (step == 150) {
                s->world.SetBodyPosition(
                    m[7].body, s->world.BodyPosition(m[7].body) + glm::vec3(37.0f, 0.0f, -23.0f));
                s->world.SetBodyPosition(m[9].body, {5.0f, 1.5f, 55.0f});
            }
            // The body's collider is out for 50 steps while the body itself goes on moving, so it
            // comes back somewhere else.
            if (step == 180) s->world.SetColliderEnabled(m[12].collider, false);
            if (step == 230) s->world.SetColliderEnabled(m[12].collider, true);
            if (step == 210) s->world.SetColliderBody(m[20].collider, m[21].body);
            if (step == 260) m.push_back(s->Body(Sphere(0.4f), {30, 1.5f, 30}, {6, 0, 2}));
        }
        // Colliders added during play: a few (they wait in the hash grid), then a batch (they
        // join the static grid).
        if (step == 250 || step == 300) {
            // A generator of its own, seeded by the step, leaves the steering sequence
            // undisturbed. Points are drawn outside the inner loop so that both worlds get the
            // same ones.
            std::mt19937 more{unsigned(step)};
            std::uniform_real_distribution<float> at(0.0f, 60.0f);
            for (int i = 0; i < (step == 250 ? 10 : 120); ++i) {
                glm::vec3 p(at(more), 1.0f, at(more));
                bool trigger = i % 5 == 0;
                for (Scene* s : {grid.get(), all.get()}) {
                    if (trigger) {
                        s->Trigger(Box({0.6f, 1, 0.6f}), p);
                    } else {
                        s->Static(Box({0.3f, 1, 0.3f}), p);
                    }
                }
            }
        }
        if (step >= 100) {
            // Colliders without a body that move: a solid box and a trigger sweeping across the
            // scene.
            for (std::uint32_t index : {10u, 330u}) {
                Pose pose = grid->world.ColliderInfo({index, 0}).pose;
                // Over the 300 steps left this adds up to 90 units along X and 30 along Z, so both
                // end up outside the 60 unit area where the scene was built.
                pose.position += glm::vec3(0.3f, 0.0f, 0.1f);
                pose.rotation = Yaw(float(step));
                grid->world.SetColliderPose({index, 0}, pose);
                all->world.SetColliderPose({index, 0}, pose);
            }
        }
        grid->world.Step(kDt);
        all->world.Step(kDt);
        // Compared exactly, with no tolerance: both worlds do the same arithmetic as long as they
        // find the same contacts. The first difference ends the test, because the steps after it
        // would differ as a result.
        for (std::size_t i = 0; i < gridMovers.size(); ++i)
            ASSERT_EQ(grid->world.ColliderWorldShape(gridMovers[i].collider).center,
                      all->world.ColliderWorldShape(allMovers[i].collider).center)
                << "body " << i << " step " << step;
        auto ge = grid->world.TriggerEvents(), ae = all->world.TriggerEvents();
        ASSERT_EQ(ge.size(), ae.size()) << "step " << step;
        // Compared place by place, so the order of events must agree too, not just the set.
        for (std::size_t i = 0; i < ge.size(); ++i) {
            EXPECT_EQ(ge[i].kind, ae[i].kind);
            EXPECT_EQ(ge[i].a, ae[i].a);
            EXPECT_EQ(ge[i].b, ae[i].b);
        }
        events += int(ge.size());
        slides += grid->world.LastStepStats().slideHits;
        // Moves the query box over the scene in uneven strides, so that it meets many different
        // cells. The mask takes layers 0 and 1, and triggers count on even steps.
        glm::vec3 probe(float(step % 60), 1.0f, float((step * 7) % 60));
        grid->world.OverlapBox(probe, {1.5f, 1, 1.5f}, Yaw(float(step)), 0b011, step % 2 == 0,
                               gridHits);
        all->world.OverlapBox(probe, {1.5f, 1, 1.5f}, Yaw(float(step)), 0b011, step % 2 == 0,
                              allHits);
        ASSERT_EQ(gridHits, allHits) << "step " << step;
    }
    // The scene must actually exercise both paths.
    EXPECT_GT(events, 20);
    EXPECT_GT(slides, 100);
}

}  // namespace
}  // namespace floe::physics
