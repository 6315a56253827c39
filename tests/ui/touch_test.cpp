/*
 * Checks how injected touches turn into button events, and how they are sorted into UI touches and
 * world touches. The fixture puts one button in the middle of the canvas and wires its three
 * events by name to a counting component on the same object. The tests inject touch phases, run
 * frames that hand input on before the world updates, then compare the counters, the pressed state
 * and the touch flags. Which phases share a frame is part of what is tested.
 */
#include "tests/ui/ui_fixture.hpp"

using namespace floe;

namespace {

// Counts the button events it is wired to.
class ButtonProbe : public Component {
  public:
    FLOE_COMPONENT(ButtonProbe)
    int downs = 0, ups = 0, clicks = 0;
    void Down() { ++downs; }
    void Up() { ++ups; }
    void Click() { ++clicks; }
    static void Describe(TypeBuilder<ButtonProbe>& t) {
        t.Method("Down", &ButtonProbe::Down)
            .Method("Up", &ButtonProbe::Up)
            .Method("Click", &ButtonProbe::Click);
    }
};

// Builds an event with a single listener. Component type and method are given as strings, so they
// have to match the class name and the names registered in Describe(); the compiler cannot catch a
// mismatch.
EventHook Hook(GameObject* target, const char* method) {
    EventHook h;
    h.listeners.push_back({Ref<GameObject>(target), "ButtonProbe", method, {}});
    return h;
}

// A 200 x 100 button in the middle of the screen: x 440..640, y 910..1010.
class TouchTest : public floe::testing::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // The probe's type goes into the registry before the hooks name its methods.
        TypeRegistry::Global().Add<ButtonProbe>();
        rect = Element("Button", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
        button = rect->gameObject().AddComponent<Button>();
        probe = rect->gameObject().AddComponent<ButtonProbe>();
        button->onPointerDown = Hook(&rect->gameObject(), "Down");
        button->onPointerUp = Hook(&rect->gameObject(), "Up");
        button->onClick = Hook(&rect->gameObject(), "Click");
    }
    UIRect* rect = nullptr;
    Button* button = nullptr;
    ButtonProbe* probe = nullptr;
};

TEST_F(TouchTest, TouchOnAButtonIsNotAWorldTouchButHoldsThePointer) {
    Tap(1, {540, 960});
    Frame();
    EXPECT_TRUE(Input::FindTouch(1)->overUi);
    EXPECT_EQ(Input::worldTouchCount(), 0);
    EXPECT_TRUE(Input::GetPointerHeld());
    EXPECT_TRUE(button->isPressed());
    // Touch 1 is still down at this point, so the world count of 1 below stands for touch 2 alone.
    Tap(2, {100, 100});
    Frame();
    EXPECT_FALSE(Input::FindTouch(2)->overUi);
    EXPECT_EQ(Input::worldTouchCount(), 1);
}

TEST_F(TouchTest, ClickNeedsDownAndUpInsideOnAnInteractableButton) {
    struct Case {
        const char* what;
        Vec2 down, up;
        bool interactable;
        int downs, ups, clicks;
    } cases[] = {
        {"down and up inside", {500, 950}, {600, 1000}, true, 1, 1, 1},
        {"slides off before lifting", {500, 950}, {900, 1000}, true, 1, 1, 0},
        {"lands outside, lifts inside", {900, 950}, {540, 960}, true, 0, 0, 0},
        {"not interactable", {500, 950}, {500, 950}, false, 0, 0, 0},
    };
    // The button's right border at x 640 decides the cases: a press at 500 lifted at 900 still
    // gets its up but no click, and a press at 900 lifted at 540 gets nothing at all.
    for (const Case& c : cases) {
        probe->downs = probe->ups = probe->clicks = 0;
        button->interactable = c.interactable;
        Tap(5, c.down);
        Frame();
        // The finger arrives at the lifting point in a frame of its own, so the lift itself
        // happens without a jump.
        Input::InjectTouch(5, TouchPhase::Moved, c.up);
        Frame();
        Input::InjectTouch(5, TouchPhase::Ended, c.up);
        Frame();
        EXPECT_EQ(probe->downs, c.downs) << c.what;
        EXPECT_EQ(probe->ups, c.ups) << c.what;
        EXPECT_EQ(probe->clicks, c.clicks) << c.what;
        EXPECT_FALSE(button->isPressed()) << c.what;
        // One idle frame separates the finished touch from the next case, which uses id 5 again.
        Frame();
    }
}

TEST_F(TouchTest, QuickTapClicksOnce) {
    Tap(1, {540, 960});
    // Both phases are queued before any frame runs. The first frame may deliver the down alone;
    // the up and the click follow in the second, so a tap shorter than a frame is not lost.
    Input::InjectTouch(1, TouchPhase::Ended, {540, 960});
    Frame();
    EXPECT_EQ(probe->downs, 1);
    EXPECT_EQ(probe->clicks, 0);
    Frame();
    EXPECT_EQ(probe->ups, 1);
    EXPECT_EQ(probe->clicks, 1);
}

TEST_F(TouchTest, ImagesAboveDecideWhetherTheButtonIsReached) {
    UIRect* cover = Element("Fade", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});  // drawn on top
    UIImage* fade = cover->gameObject().AddComponent<UIImage>();
    UIRect* label =
        Element("Icon", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, &rect->gameObject());
    label->gameObject().AddComponent<UIImage>();  // the button's own icon is part of it
    struct Case {
        const char* what;
        float alpha;
        bool raycastTarget;
        int downs;
        bool overUi;
    } cases[] = {
        {"opaque fade blocks", 1, true, 0, true},
        {"clear fade lets through", 0, true, 1, true},
        {"fade that is no raycast target", 1, false, 1, true},
    };
    // Counts up before each tap, giving the cases the fresh ids 11, 12 and 13.
    int id = 10;
    for (const Case& c : cases) {
        probe->downs = 0;
        fade->color.a = c.alpha;
        fade->raycastTarget = c.raycastTarget;
        Tap(++id, {540, 960});
        Frame();
        EXPECT_EQ(probe->downs, c.downs) << c.what;
        EXPECT_EQ(Input::FindTouch(id)->overUi, c.overUi) << c.what;
        Input::InjectTouch(id, TouchPhase::Ended, {540, 960});
        Frame();
    }
    // Outside the button an opaque fade still takes the touch from the world.
    fade->color.a = 1;
    // The last case left this false, so it has to be set back for the fade to block again.
    fade->raycastTarget = true;
    Tap(50, {100, 100});
    Frame();
    EXPECT_TRUE(Input::FindTouch(50)->overUi);
}

TEST_F(TouchTest, ButtonHiddenOrDestroyedWhilePressedSendsNothingMore) {
    Tap(1, {540, 960});
    Frame();
    // Hidden between down and lift: the press is dropped without an up or a click.
    rect->gameObject().SetActive(false);
    Input::InjectTouch(1, TouchPhase::Ended, {540, 960});
    Frame();
    EXPECT_EQ(probe->downs, 1);
    EXPECT_EQ(probe->ups, 0);
    EXPECT_EQ(probe->clicks, 0);

    rect->gameObject().SetActive(true);
    Tap(2, {540, 960});
    Frame();
    // This destroys the button and the probe with their object, so from here on the test may ask
    // Input but not those two pointers.
    world.DestroyImmediate(&rect->gameObject());
    Input::InjectTouch(2, TouchPhase::Ended, {540, 960});
    Frame();  // no crash, nothing to call
    EXPECT_FALSE(Input::GetPointerHeld());
}

TEST_F(TouchTest, InputResetReleasesPressedButtons) {
    Tap(1, {540, 960});
    Frame();
    // No frame runs after the reset: the button is let go within the call itself, with an up but
    // without a click.
    Input::Reset();
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(probe->ups, 1);
    EXPECT_EQ(probe->clicks, 0);
}

}  // namespace
