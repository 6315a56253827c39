/*
 * Checks how UI elements get their place and size on screen, and in what order they are drawn. The
 * first two tests call the scale and child-rect functions directly; the rest build elements under
 * the fixture's canvas, change the screen or the element, and ask for the result at once without
 * running a frame. Offsets given to Element count y upwards, while the expected screen rectangles
 * count y downwards from the top.
 */
#include <cmath>
#include <limits>

#include "tests/ui/ui_fixture.hpp"

using namespace floe;
using floe::testing::ExpectRectNear;

namespace {

class LayoutTest : public floe::testing::UiTest {};

// The width and height ratios are blended by powers. For a 1080 square they are 1 and 0.5625, so a
// match of 0.5 gives sqrt(0.5625) = 0.75, not the arithmetic mean 0.78. A zero or NaN screen side
// falls back to a scale of 1.
TEST(CanvasScale, MatchesWidthHeightOrBetween) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vec2 screen;
        float match;
        float scale;
    } cases[] = {
        {{1080, 1920}, 0.0f, 1.0f},    {{540, 960}, 1.0f, 0.5f},    {{1080, 1080}, 0.0f, 1.0f},
        {{1080, 1080}, 1.0f, 0.5625f}, {{1080, 1080}, 0.5f, 0.75f},  // geometric mean
        {{1080, 1080}, 7.0f, 0.5625f},                               // match clamped
        {{0, 1920}, 0.5f, 1.0f},       {{nan, 1920}, 0.5f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CanvasScaleFactor(c.screen, {1080, 1920}, c.match), c.scale, 1e-5f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
    // A zero reference size would divide by zero, so it gets the same fallback.
    EXPECT_EQ(CanvasScaleFactor({1080, 1920}, {0, 0}, 0), 1.0f);
}

TEST(LayoutChildRect, NegativeSizeCollapsesAtThePivot) {
    LayoutRect parent{{0, 0}, {100, 100}};
    RectLayout l;
    l.anchorMin = {0, 0};
    l.anchorMax = {1, 1};
    l.pivot = {0.25f, 0.5f};
    l.sizeDelta = {-150, -20};
    // Width is 100 - 150 = -50, clamped to 0; height is 100 - 20 = 80. The pivot point sits at
    // (25, 50) in the parent, so the minimum is 25 - 0.25 * 0 = 25 across and 50 - 0.5 * 80 = 10
    // down.
    LayoutRect r = LayoutChildRect(parent, l, 1);
    EXPECT_EQ(r.size(), Vec2(0, 80));
    EXPECT_EQ(r.min, Vec2(25, 10));
}

// Corner, stretched and nested elements keep their anchors at two screen shapes.
TEST_F(LayoutTest, AnchorsAndPivotsAtTwoScreenSizes) {
    canvas->matchWidthOrHeight = 0;  // scale by width
    UIRect* corner = Element("Corner", {0, 1}, {0, 1}, {0, 1}, {20, -30}, {200, 100});
    // Stretched across the canvas, so sizeDelta is added to the parent's width: 1080 - 100 = 980,
    // centred from 50 to 1030. The bottom edge sits 50 above the screen's, at 1920 - 50 = 1870.
    UIRect* bar = Element("Bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 50}, {-100, 80});
    UIRect* knob =
        Element("Knob", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-10, 0}, {60, 40}, &bar->gameObject());
    struct Case {
        Vec2 screen;
        ScreenRect corner, bar, knob;
    } cases[] = {
        {{1080, 1920},
         {{20, 30}, {220, 130}},
         {{50, 1790}, {1030, 1870}},
         {{960, 1810}, {1020, 1850}}},
        // Half the width and a taller shape: everything halves, bottom stays at the bottom.
        {{540, 1200}, {{10, 15}, {110, 65}}, {{25, 1135}, {515, 1175}}, {{480, 1145}, {510, 1165}}},
    };
    for (const Case& c : cases) {
        // The elements stay the same from case to case, so their rectangles must follow the new
        // screen size and not a stored result.
        Input::SetScreenSize(c.screen);
        SCOPED_TRACE(c.screen.x);
        ExpectRectNear(corner->screenRect(), c.corner);
        ExpectRectNear(bar->screenRect(), c.bar);
        ExpectRectNear(knob->screenRect(), c.knob);
    }
}

TEST_F(LayoutTest, SafeAreaShiftsChildrenUnlessTheyIgnoreIt) {
    // The insets take 100 px from the top and 60 from the bottom, leaving children the band from
    // 100 to 1860. The panel, 50 px smaller on each side, therefore runs from 150 to 1810.
    Input::SetScreenSize({1080, 1920}, {0, 100}, {0, 60});
    UIRect* top = Element("Top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 50});
    UIRect* fade = Element("Fade", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    fade->ignoreSafeArea = true;
    // A dimmed backdrop deep inside a panel covers the notch as well.
    UIRect* panel = Element("Panel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -100});
    UIRect* backdrop =
        Element("Backdrop", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, &panel->gameObject());
    backdrop->ignoreSafeArea = true;
    ExpectRectNear(top->screenRect(), {{0, 100}, {1080, 150}});
    ExpectRectNear(fade->screenRect(), {{0, 0}, {1080, 1920}});
    ExpectRectNear(panel->screenRect(), {{50, 150}, {1030, 1810}});
    ExpectRectNear(backdrop->screenRect(), {{0, 0}, {1080, 1920}});
    canvas->fitSafeArea = false;
    ExpectRectNear(top->screenRect(), {{0, 0}, {1080, 50}});
}

// A title card keeps its whole reference in view in either orientation; a card taller than a
// landscape screen shrinks to fit it.
TEST_F(LayoutTest, ExpandAndFitInsideKeepEverythingOnScreen) {
    canvas->expand = true;
    UIRect* card = Element("Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 1400});
    for (Vec2 screen : {Vec2(2160, 1080), Vec2(1080, 2400), Vec2(1080, 1920)}) {
        SCOPED_TRACE(screen.x);
        Input::SetScreenSize(screen);
        // The smaller ratio wins, so neither side of the reference overflows: 2160x1080 gives
        // min(2, 0.5625) = 0.5625, and 1080x2400 gives min(1, 1.25) = 1.
        EXPECT_NEAR(canvas->scaleFactor(), std::min(screen.x / 1080, screen.y / 1920), 1e-5f);
    }
    canvas->expand = false;
    Input::SetScreenSize({2160, 1080}, {0, 0}, {0, 40});  // scale 1.06: 1400 would be 1485 px
    card->fitInside = true;
    ScreenRect r = card->screenRect();
    // The bottom inset leaves 1040 px of height, centred on 520. The card shrinks evenly on both
    // axes, so its 800 to 1400 shape survives.
    EXPECT_NEAR(r.size().y, 1040, 1e-2f);
    EXPECT_NEAR(r.size().x / r.size().y, 800.0f / 1400.0f, 1e-4f);
    EXPECT_NEAR(r.center().y, 520, 1e-2f);
}

// No label is drawn under the legible size, whatever its font size, and a label that shrinks to
// fit its box stops there too; the element's own scale (a pop-in) still applies.
TEST_F(LayoutTest, TextIsNeverDrawnBelowTheLegibleSize) {
    Input::SetScreenSize({1080, 1920});
    auto label = [&](const char* name, const char* text, float fontSize, Vec2 size) {
        Text* t = Element(name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size)
                      ->gameObject()
                      .AddComponent<Text>();
        t->text = text;
        t->fontSize = fontSize;
        return t;
    };
    label("Fine", "fine print", 20, {600, 60});
    Text* popIn = label("PopIn", "+5", 20, {200, 60});
    popIn->transform().SetLocalScale({0.5f, 0.5f, 1});
    Text* count = label("Count", "88888", 66, {176, 104});
    count->shrinkToFit = true;
    label("Huge", "8888888888", 66, {176, 104})->shrinkToFit = true;
    std::vector<UiDrawItem> items;
    CollectScreenUi(world, items);  // widths estimated at 0.62 line heights a glyph
    ASSERT_EQ(items.size(), 4u);
    // The 20 asked for is raised to the 36 px minimum.
    EXPECT_NEAR(items[0].fontSizePixels, 36, 1e-3f);
    // The minimum is applied before the element's own scale, so the result is 36 * 0.5 = 18.
    EXPECT_NEAR(items[1].fontSizePixels, 18, 1e-3f);
    // Five glyphs at 66 would need 5 * 0.62 * 66 = 204.6 px, more than the 176 px box, so the size
    // drops to about 56.8.
    EXPECT_NEAR(items[2].fontSizePixels, 176 / (5 * 0.62f), 1e-2f);
    // Ten glyphs would only fit at about 28.4, so shrinking stops at 36 and the text overflows its
    // box.
    EXPECT_NEAR(items[3].fontSizePixels, 36, 1e-3f);
}

// A progress filler scaled on x about its left pivot, and a punch that scales a label's parent.
TEST_F(LayoutTest, TransformScaleWorksAboutThePivotOnTheWholeSubtree) {
    UIRect* bar = Element("Bar", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 40});
    UIRect* filler =
        Element("Filler", {0, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0}, &bar->gameObject());
    // Unscaled, the filler matches the bar, x from 340 to 740. A quarter of those 400 px, held at
    // the left pivot, ends at 440.
    filler->transform().SetLocalScale({0.25f, 1, 1});
    ExpectRectNear(filler->screenRect(), {{340, 940}, {440, 980}});

    bar->transform().SetLocalScale({2, 2, 1});  // about the bar's centre (540, 960)
    ExpectRectNear(bar->screenRect(), {{140, 920}, {940, 1000}});
    // The scales multiply: 400 * 0.25 * 2 = 200 px wide, still starting at the bar's left edge,
    // which has moved to 140.
    ExpectRectNear(filler->screenRect(), {{140, 920}, {340, 1000}});
}

TEST_F(LayoutTest, SetScreenPositionPutsThePivotOnThePoint) {
    Input::SetScreenSize({540, 1000}, {0, 40}, {0, 0});
    UIRect* group = Element("Group", {0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {30, 10}, {0, 0});
    // The uneven parent scale, the offset and the safe area must all be undone to turn a screen
    // point into an anchored position.
    group->transform().SetLocalScale({1.5f, 0.5f, 1});
    UIRect* dot = Element("Dot", {0.2f, 0.8f}, {0.2f, 0.8f}, {0.5f, 0.5f}, {0, 0}, {80, 80},
                          &group->gameObject());
    // The second target starts from an already moved dot, so a result that depended on the
    // previous position would show up here.
    for (Vec2 target : {Vec2(100, 900), Vec2(400, 620)}) {
        dot->SetScreenPosition(target);
        Vec2 c = dot->screenRect().center();
        EXPECT_NEAR(c.x, target.x, 1e-3f);
        EXPECT_NEAR(c.y, target.y, 1e-3f);
    }
}

TEST_F(LayoutTest, ElementsOutsideACanvasHaveNoScreenRect) {
    GameObject* loose = world.CreateGameObject("Loose");
    UIRect* r = loose->AddComponent<UIRect>();
    EXPECT_FALSE(r->onScreen());
    EXPECT_EQ(r->screenRect(), ScreenRect{});
    r->SetScreenPosition({10, 10});  // no canvas: nothing to move against
    EXPECT_EQ(r->anchoredPosition, Vec2(0, 0));
}

// Drawing order: canvases by sort order, then depth first; inactive objects are left out.
TEST_F(LayoutTest, CollectsScreenAndWorldUiInDrawingOrder) {
    UIRect* back = Element("Back", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    back->gameObject().AddComponent<UIImage>();
    UIRect* label = Element("Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 50},
                            &back->gameObject());
    label->gameObject().AddComponent<Text>()->text = "12";
    label->transform().SetLocalEulerAngles({0, 0, 90});
    UIRect* hidden = Element("Hidden", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    hidden->gameObject().AddComponent<UIImage>();
    hidden->gameObject().SetActive(false);

    GameObject* overlay = world.CreateGameObject("Overlay");
    // Created after the fixture's canvas, so only the sort order can put its image first.
    overlay->AddComponent<Canvas>()->sortOrder = -1;  // drawn first
    GameObject* under = world.CreateGameObject("Under", &overlay->transform());
    under->AddComponent<UIImage>();

    GameObject* sign = world.CreateGameObject("Sign");
    sign->transform().SetPosition({1, 2, 3});
    sign->transform().SetLocalScale({2, 2, 2});
    Text* price = sign->AddComponent<Text>();
    // The sign has no canvas above it, so its text is collected as world UI. Its height is
    // multiplied by the object's scale: 0.5 * 2 = 1.
    price->worldHeight = 0.5f;

    std::vector<UiDrawItem> items;
    CollectScreenUi(world, items);
    // Under, Back and Label; the hidden image is left out, and so is the sign.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(&items[0].image->gameObject(), under);
    EXPECT_EQ(&items[1].image->gameObject(), &back->gameObject());
    // The kind is asserted before the text pointer is read, since an image item would have no text
    // to compare.
    ASSERT_EQ(items[2].kind, UiDrawItem::Kind::Text);
    EXPECT_EQ(items[2].text->text, "12");
    EXPECT_NEAR(items[2].rotationDegrees, -90, 1e-3f);  // +roll turns anticlockwise on screen
    EXPECT_NEAR(items[2].fontSizePixels, 36, 1e-3f);

    std::vector<WorldUiItem> worldItems;
    CollectWorldUi(world, worldItems);
    ASSERT_EQ(worldItems.size(), 1u);
    EXPECT_EQ(worldItems[0].text, price);
    EXPECT_EQ(worldItems[0].positionWorld, Vec3(1, 2, 3));
    EXPECT_NEAR(worldItems[0].sizeWorld.y, 1.0f, 1e-5f);
    EXPECT_FALSE(price->onScreen());
}

}  // namespace
