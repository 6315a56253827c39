#include <cmath>
#include <limits>

#include "tests/ui/ui_fixture.hpp"

using namespace floe;

namespace {

TEST(MapJoystick, DragsDeadZoneAndSnapping) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float r = 100;  // range in pixels; screen y runs down, so "up" is -y
    auto at = [](float degrees, float length) {
        float a = degrees * 3.14159265f / 180;
        return Vec2{std::cos(a) * length, -std::sin(a) * length};
    };
    struct Case {
        const char* what;
        Vec2 drag;
        float deadZone;
        bool snapX, snapY;
        float h, v;
    } cases[] = {
        {"half right", {50, 0}, 0, false, false, 0.5f, 0},
        {"full up", {0, -100}, 0, false, false, 0, 1},
        {"past the range, down-left", {-300, 300}, 0, false, false, -0.70711f, -0.70711f},
        {"inside the dead zone", {15, 0}, 0.2f, false, false, 0, 0},
        {"past the dead zone passes unchanged", {0, 30}, 0.2f, false, false, 0, -0.3f},
        {"snap x only at 30 degrees", at(30, 100), 0, true, false, 1, 0.5f},
        {"snap x only at 70 degrees", at(70, 100), 0, true, false, 0, 0.93969f},
        {"both snap at 45 degrees", at(45, 60), 0, true, true, 1, 1},
        {"both snap at 20 degrees", at(20, 60), 0, true, true, 1, 0},
        {"both snap at 160 degrees", at(160, 60), 0, true, true, -1, 0},
        {"both snap at -110 degrees", at(-110, 60), 0, true, true, 0, -1},
        {"snapping inside the dead zone", at(45, 10), 0.2f, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        JoystickAxes a =
            MapJoystick({500, 500}, Vec2{500, 500} + c.drag, r, c.deadZone, c.snapX, c.snapY);
        EXPECT_NEAR(a.horizontal, c.h, 1e-4f) << c.what;
        EXPECT_NEAR(a.vertical, c.v, 1e-4f) << c.what;
    }
    // The handle stops at the range; bad ranges and positions give a centred stick.
    JoystickAxes far = MapJoystick({0, 0}, {0, 250}, r, 0, false, false);
    EXPECT_NEAR(glm::length(far.handleOffsetPixels), 100, 1e-3f);
    for (float badRange : {0.0f, -5.0f, nan}) {
        JoystickAxes a = MapJoystick({0, 0}, {50, 0}, badRange, 0, false, false);
        EXPECT_EQ(a.horizontal, 0);
        EXPECT_EQ(a.vertical, 0);
    }
    EXPECT_EQ(MapJoystick({0, 0}, {nan, 0}, r, 0, false, false).horizontal, 0);
}

// The HUD's stick: zone on the lower half, a 300 px background holding a 120 px handle.
class JoystickTest : public floe::testing::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        zone = Element("Joystick", {0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        stick = zone->gameObject().AddComponent<Joystick>();
        UIRect* bg = Element("Background", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -200},
                             {300, 300}, &zone->gameObject());
        UIRect* knob = Element("Handle", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                               {120, 120}, &bg->gameObject());
        stick->background = bg->gameObject().AddComponent<UIImage>();
        stick->handle = knob->gameObject().AddComponent<UIImage>();
        background = bg;
        handle = knob;
    }
    void Move(int id, Vec2 to) { Input::InjectTouch(id, TouchPhase::Moved, to); }
    void Lift(int id, Vec2 at) { Input::InjectTouch(id, TouchPhase::Ended, at); }
    UIRect* zone = nullptr;
    UIRect* background = nullptr;
    UIRect* handle = nullptr;
    Joystick* stick = nullptr;
};

TEST_F(JoystickTest, FloatsUnderTheThumbReportsTheDragAndCentresOnRelease) {
    EXPECT_NEAR(stick->rangePixels(), 150, 1e-3f);
    Tap(1, {300, 1500});
    Frame();
    EXPECT_TRUE(stick->isHeld());
    EXPECT_NEAR(background->screenRect().center().x, 300, 1e-3f);  // the stick came to the thumb
    EXPECT_NEAR(background->screenRect().center().y, 1500, 1e-3f);
    EXPECT_EQ(stick->horizontal(), 0);

    Move(1, {375, 1500});
    Frame();
    EXPECT_NEAR(stick->horizontal(), 0.5f, 1e-4f);
    EXPECT_NEAR(stick->vertical(), 0, 1e-4f);
    EXPECT_NEAR(handle->screenRect().center().x, 375, 1e-3f);

    Move(1, {300, 1000});  // far up: clamped to the range
    Frame();
    EXPECT_NEAR(stick->horizontal(), 0, 1e-4f);
    EXPECT_NEAR(stick->vertical(), 1, 1e-4f);
    EXPECT_NEAR(handle->screenRect().center().y, 1350, 1e-3f);
    EXPECT_TRUE(Input::GetPointerHeld());  // the thumb is also the primary pointer
    EXPECT_EQ(Input::worldTouchCount(), 0);

    Lift(1, {300, 1000});
    Frame();
    EXPECT_EQ(stick->horizontal(), 0);
    EXPECT_EQ(stick->vertical(), 0);
    EXPECT_FALSE(stick->isHeld());
    EXPECT_EQ(background->anchoredPosition, Vec2(0, -200));  // back where the scene put it
    EXPECT_EQ(handle->anchoredPosition, Vec2(0, 0));
}

TEST_F(JoystickTest, OnlyTheFirstThumbInTheZoneSteers) {
    Tap(1, {900, 500});  // upper half: outside the zone, a world touch
    Frame();
    EXPECT_FALSE(stick->isHeld());
    EXPECT_EQ(Input::worldTouchCount(), 1);
    Tap(2, {200, 1600});
    Frame();
    Tap(3, {800, 1700});  // a second finger in the zone does not take it over
    Move(2, {200, 1700});
    Frame();
    EXPECT_EQ(stick->heldTouchId(), 2);
    EXPECT_NEAR(stick->vertical(), -100.0f / 150, 1e-4f);
    EXPECT_EQ(Input::worldTouchCount(), 1);  // finger 3 belongs to the UI all the same
    // Finger 1 moving into the zone stays a world touch and leaves the stick alone.
    Move(1, {250, 1650});
    Frame();
    EXPECT_EQ(stick->heldTouchId(), 2);
}

TEST_F(JoystickTest, HiddenStickReportsNothingAndLetsGo) {
    Tap(1, {300, 1500});
    Move(1, {450, 1500});
    Frame();
    EXPECT_NEAR(stick->horizontal(), 1, 1e-4f);
    zone->gameObject().SetActive(false);  // the player boards the ship
    EXPECT_EQ(stick->horizontal(), 0);
    Frame();
    zone->gameObject().SetActive(true);
    Frame();
    EXPECT_FALSE(stick->isHeld());  // the old thumb does not come back with it
    EXPECT_EQ(stick->horizontal(), 0);
    Lift(1, {450, 1500});
    Frame();
    Tap(2, {300, 1500});
    Move(2, {300, 1575});
    Frame();
    EXPECT_NEAR(stick->vertical(), -0.5f, 1e-4f);
}

// The headless driver's `stick H V` goes through the same touches and mapping.
TEST_F(JoystickTest, DriverHoldsTheStickThroughRealTouches) {
    std::string error;
    ASSERT_TRUE(HoldJoystick(world, 1, 0, error)) << error;
    Frame();
    EXPECT_NEAR(stick->horizontal(), 1, 1e-4f);
    EXPECT_NEAR(stick->vertical(), 0, 1e-4f);
    ASSERT_TRUE(HoldJoystick(world, 0.3f, -0.4f, error));
    Frame();
    EXPECT_NEAR(stick->horizontal(), 0.3f, 1e-4f);
    EXPECT_NEAR(stick->vertical(), -0.4f, 1e-4f);
    stick->snapX = stick->snapY = true;  // the stick's own snapping applies
    ASSERT_TRUE(HoldJoystick(world, 0.9f, 0.2f, error));
    Frame();
    EXPECT_EQ(stick->horizontal(), 1);
    EXPECT_EQ(stick->vertical(), 0);
    ASSERT_TRUE(HoldJoystick(world, 0, 0, error));
    Frame();
    EXPECT_FALSE(stick->isHeld());
    EXPECT_EQ(stick->horizontal(), 0);

    zone->gameObject().SetActive(false);
    EXPECT_FALSE(HoldJoystick(world, 1, 0, error));
    EXPECT_EQ(error, "no active joystick");
    EXPECT_FALSE(HoldJoystick(world, std::nanf(""), 0, error));
}

TEST_F(JoystickTest, DriverPointerLandsWhereNoUiTakesIt) {
    HoldPointer(world, true);
    Frame();
    EXPECT_TRUE(Input::GetPointerHeld());
    EXPECT_EQ(Input::worldTouchCount(), 1);
    EXPECT_FALSE(stick->isHeld());
    HoldPointer(world, false);
    Frame();
    EXPECT_FALSE(Input::GetPointerHeld());
}

}  // namespace
