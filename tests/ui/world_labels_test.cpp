// World labels placed on a phone screen: grown to the legible size, moved (with an arrow) or
// wrapped to stay whole inside the safe area, and drawn where the placement says.
#include <cmath>
#include <vector>

#include "tests/ui/ui_fixture.hpp"

using namespace floe;

namespace {

// A camera at the origin looking along +Z onto a 1000x1000 screen whose top 100 px are a notch.
WorldLabelView View() {
    WorldLabelView v;
    v.verticalFovDegrees = 60;
    v.screenPixels = {1000, 1000};
    v.safeArea = {{0, 100}, {1000, 1000}};
    v.minLineHeightPixels = 30;
    v.measure = [](std::string_view t) {  // every glyph half a line wide
        float widest = 0, column = 0, lines = 1;
        for (char c : t) {
            if (c == '\n')
                ++lines, column = 0;
            else
                widest = std::max(widest, column += 0.5f);
        }
        return Vec2{widest, lines};
    };
    return v;
}

bool Inside(const ScreenRect& r, const ScreenRect& area) {
    return r.min.x >= area.min.x - 0.01f && r.min.y >= area.min.y - 0.01f &&
           r.max.x <= area.max.x + 0.01f && r.max.y <= area.max.y + 0.01f;
}

TEST(WorldLabels, StayWholeInsideTheSafeAreaAndLegible) {
    const WorldLabelView view = View();
    // At depth 10 one metre is 1000 / (2 * 10 * tan 30) = 86.6 px.
    struct Case {
        const char* what;
        const char* text;
        Vec3 centre;
        float lineHeight;
        bool clamped, pointsAway, wrapped;
    } cases[] = {
        {"in the middle", "Sail", {0, 0, 10}, 0.5f, false, false, false},
        {"far away grows to the minimum", "Sail", {0, 0, 1000}, 0.5f, false, false, false},
        {"half over the right border", "Sail home", {5.6f, 0, 10}, 0.5f, true, false, false},
        {"under the notch", "Sail", {0, 4.8f, 10}, 0.5f, true, false, false},
        {"far off to the left", "Sail", {-40, 0, 10}, 0.5f, true, true, false},
        {"below the screen", "Sail", {0, -30, 10}, 0.5f, true, true, false},
        {"too long for one line",
         "Build the trading post now",
         {0, 0, 10},
         1.0f,
         false,
         false,
         true},
        {"right in front of the camera", "SAIL", {0, 0, 2}, 3.0f, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorldLabelPlacement p = PlaceWorldLabel(view, c.text, c.centre, c.lineHeight, true);
        ASSERT_TRUE(p.visible);
        EXPECT_TRUE(Inside(p.rect, view.safeArea))
            << p.rect.min.x << "," << p.rect.min.y << " .. " << p.rect.max.x << "," << p.rect.max.y;
        EXPECT_EQ(p.clamped, c.clamped);
        EXPECT_EQ(p.pointsAway, c.pointsAway);
        EXPECT_EQ(p.text.find('\n') != std::string::npos, c.wrapped) << p.text;
        if (std::string_view(c.what) != "right in front of the camera") {
            EXPECT_GE(p.lineHeightPixels, view.minLineHeightPixels - 0.01f);
        }
        // Drawn where it shows: its world centre projects onto the rectangle's centre, as tall
        // as placed.
        WorldLabelPlacement again =
            PlaceWorldLabel(view, p.text, p.positionWorld, p.lineHeightWorld, false);
        EXPECT_NEAR(again.anchorPixels.x, p.rect.center().x, 0.05f);
        EXPECT_NEAR(again.anchorPixels.y, p.rect.center().y, 0.05f);
        EXPECT_NEAR(again.lineHeightPixels, p.lineHeightPixels, 0.01f);
        if (p.pointsAway) {
            EXPECT_TRUE(Inside(p.arrowRect, view.safeArea));
            // The arrow points from the label towards where it belongs.
            Vec2 towards = glm::normalize(p.anchorPixels - p.rect.center());
            float radians = glm::radians(p.arrowDegrees);
            EXPECT_NEAR(std::sin(radians), towards.x, 1e-3f);
            EXPECT_NEAR(-std::cos(radians), towards.y, 1e-3f);
        }
    }
}

TEST(WorldLabels, OnlyKeepOnScreenMovesThemAndBehindTheCameraHidesThem) {
    const WorldLabelView view = View();
    WorldLabelPlacement edge = PlaceWorldLabel(view, "Sail home", {5.6f, 0, 10}, 0.5f, false);
    EXPECT_FALSE(edge.clamped);
    EXPECT_GT(edge.rect.max.x, view.screenPixels.x);  // a board painted in the world stays put
    EXPECT_EQ(edge.positionWorld, Vec3(5.6f, 0, 10));
    EXPECT_FALSE(PlaceWorldLabel(view, "Sail", {0, 0, -5}, 0.5f, true).visible);
    EXPECT_FALSE(PlaceWorldLabel(view, "Sail", {0, 0, 0.2f}, 0.5f, true).visible);  // near plane
}

// Two labels pushed to the same edge stack instead of covering each other; one that shows where
// it belongs is not moved by another.
TEST(WorldLabels, LabelsPushedToTheSameEdgeStepAside) {
    const WorldLabelView view = View();
    WorldLabelPlacement first = PlaceWorldLabel(view, "SAIL", {40, 0, 10}, 0.5f, true);
    ScreenRect taken = LabelFootprint(first);
    std::vector<ScreenRect> avoid{taken};
    WorldLabelPlacement second =
        PlaceWorldLabel(view, "Sail to the islands", {40, 0.2f, 10}, 0.5f, true, avoid);
    ScreenRect mine = LabelFootprint(second);
    EXPECT_TRUE(mine.max.y <= taken.min.y + 0.01f || mine.min.y >= taken.max.y - 0.01f)
        << mine.min.y << ".." << mine.max.y << " against " << taken.min.y << ".." << taken.max.y;
    EXPECT_TRUE(Inside(second.rect, view.safeArea));
    WorldLabelPlacement inPlace = PlaceWorldLabel(
        view, "Sail", {0, 0, 10}, 0.5f, true, std::vector<ScreenRect>{{{450, 450}, {550, 550}}});
    EXPECT_FALSE(inPlace.clamped);
}

TEST(WorldLabels, LegibleSizeIs12CssPixelsOnTheSmallestPhone) {
    EXPECT_NEAR(LegibleLineHeightPixels({1080, 1920}), 36, 1e-3f);  // 360x640 at ratio 3
    EXPECT_NEAR(LegibleLineHeightPixels({360, 640}), 12, 1e-3f);
    EXPECT_NEAR(LegibleLineHeightPixels({640, 360}), 12, 1e-3f);  // landscape
    EXPECT_GT(LegibleLineHeightPixels({844, 390}), 12);
}

}  // namespace
