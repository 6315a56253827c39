/*
 * Checks which points of an image a partial fill covers. Radial fills are measured by sampling a
 * grid over the inscribed circle, linear fills and limits by single points in a table, and the
 * last test asks through a laid-out element in screen pixels. The first two work in uv with v
 * pointing up, so the last also proves the y flip.
 */
#include <cmath>
#include <functional>
#include <limits>

#include "tests/ui/ui_fixture.hpp"

using namespace floe;
using Fill = UIImage::FillMethod;
using Origin = UIImage::FillOrigin;

namespace {

// Share of the inscribed circle's sample points that the fill covers, and whether every
// covered point satisfies `inHalf`.
struct Coverage {
    float share = 0;
    bool allInHalf = true;
};
// Samples the cell centres of a 201 by 201 grid. With an odd count the middle row and column fall
// exactly on 0.5 (100.5 / 201), so the half predicates need >= and <= to accept points on the
// dividing line.
Coverage CircleCoverage(Origin origin, float amount, const std::function<bool(Vec2)>& inHalf) {
    const int n = 201;
    int inside = 0, covered = 0;
    Coverage c;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            Vec2 uv{(x + 0.5f) / n, (y + 0.5f) / n};
            if (glm::length(uv - Vec2(0.5f)) > 0.5f) continue;
            ++inside;
            if (UIImage::FillCovers(Fill::Radial360, origin, amount, uv)) {
                ++covered;
                // One stray point clears the flag for good. An empty fill would leave it true,
                // which is why callers check the share as well.
                if (!inHalf(uv)) c.allInHalf = false;
            }
        }
    // The cast comes before the division; two ints would give 0 for a partial cover.
    c.share = static_cast<float>(covered) / inside;
    return c;
}

TEST(ImageFill, RadialHalfCoversHalfTheCircleClockwiseFromItsOrigin) {
    struct Case {
        Origin origin;
        const char* half;
        std::function<bool(Vec2)> inHalf;  // uv: u right, v up
    } cases[] = {
        {Origin::Top, "right", [](Vec2 p) { return p.x >= 0.5f; }},
        {Origin::Right, "bottom", [](Vec2 p) { return p.y <= 0.5f; }},
        {Origin::Bottom, "left", [](Vec2 p) { return p.x <= 0.5f; }},
        {Origin::Left, "top", [](Vec2 p) { return p.y >= 0.5f; }},
    };
    for (const Case& c : cases) {
        Coverage cov = CircleCoverage(c.origin, 0.5f, c.inHalf);
        // The tolerance absorbs samples on the dividing line: one radius holds about 100 of some
        // 31,700 points, or 0.3%.
        EXPECT_NEAR(cov.share, 0.5f, 0.01f) << c.half;
        EXPECT_TRUE(cov.allInHalf) << c.half;
    }
    // A quarter from the top is the top-right quadrant.
    Coverage quarter =
        CircleCoverage(Origin::Top, 0.25f, [](Vec2 p) { return p.x >= 0.5f && p.y >= 0.5f; });
    EXPECT_NEAR(quarter.share, 0.25f, 0.01f);
    EXPECT_TRUE(quarter.allInHalf);
}

TEST(ImageFill, LinearFillsAndLimits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Fill method;
        Origin origin;
        float amount;
        Vec2 uv;
        bool covered;
    } cases[] = {
        {Fill::Horizontal, Origin::Left, 0.3f, {0.2f, 0.9f}, true},
        {Fill::Horizontal, Origin::Left, 0.3f, {0.4f, 0.9f}, false},
        {Fill::Horizontal, Origin::Right, 0.3f, {0.8f, 0.1f}, true},
        {Fill::Horizontal, Origin::Right, 0.3f, {0.6f, 0.1f}, false},
        {Fill::Horizontal, Origin::Bottom, 0.3f, {0.2f, 0.5f}, true},  // not Right: from the left
        {Fill::Vertical, Origin::Bottom, 0.6f, {0.9f, 0.5f}, true},
        {Fill::Vertical, Origin::Bottom, 0.6f, {0.9f, 0.7f}, false},
        {Fill::Vertical, Origin::Top, 0.6f, {0.1f, 0.5f}, true},
        {Fill::Vertical, Origin::Top, 0.6f, {0.1f, 0.3f}, false},
        {Fill::None, Origin::Left, 0.1f, {0.9f, 0.9f}, true},  // no fill method: all of it
        {Fill::Radial360, Origin::Top, 0.0f, {0.6f, 0.9f}, false},
        {Fill::Radial360, Origin::Top, 1.0f, {0.4f, 0.9f}, true},
        {Fill::Radial360, Origin::Top, 1.5f, {0.4f, 0.9f}, true},  // clamped
        {Fill::Horizontal, Origin::Left, -1.0f, {0.0f, 0.0f}, false},
        {Fill::Horizontal, Origin::Left, nan, {0.5f, 0.5f}, false},
        {Fill::None, Origin::Left, 1.0f, {1.2f, 0.5f}, false},  // outside the rect
    };
    for (const Case& c : cases)
        EXPECT_EQ(UIImage::FillCovers(c.method, c.origin, c.amount, c.uv), c.covered)
            << static_cast<int>(c.method) << "/" << static_cast<int>(c.origin) << " amount "
            << c.amount << " at " << c.uv.x << "," << c.uv.y;
}

// The same question asked with screen pixels, where y runs down.
class ImageOnScreen : public floe::testing::UiTest {};

TEST_F(ImageOnScreen, ScreenPointsMapToTheFillWithYUp) {
    // The 200 px square is centred on (540, 960), spanning x 440 to 640 and y 860 to 1060. Pixel
    // (590, 910) is thus uv (0.75, 0.75), and (590, 1010) is (0.75, 0.25).
    UIRect* r = Element("Circle", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
    UIImage* img = r->gameObject().AddComponent<UIImage>();
    img->fillMethod = Fill::Radial360;
    img->fillOrigin = Origin::Top;
    img->fillAmount = 0.25f;                            // the top-right quarter
    EXPECT_TRUE(img->CoversScreenPoint({590, 910}));    // right of and above the centre
    EXPECT_FALSE(img->CoversScreenPoint({590, 1010}));  // right and below
    EXPECT_FALSE(img->CoversScreenPoint({490, 910}));   // left and above
    EXPECT_FALSE(img->CoversScreenPoint({700, 910}));   // off the rectangle
}

}  // namespace
