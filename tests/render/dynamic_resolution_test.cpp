#include "engine/render/dynamic_resolution.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace floe {
namespace {

// Feeds frames for `seconds`, each as long as `frame(scale)` says; returns the scales seen.
std::vector<float> Feed(DynamicResolution& resolution, float seconds,
                        const std::function<float(float)>& frame) {
    std::vector<float> scales;
    for (float t = 0.0f; t < seconds;) {
        const float dt = frame(resolution.scale());
        t += dt;
        scales.push_back(resolution.Update(dt));
    }
    return scales;
}

constexpr float kVsync = 1.0f / 60.0f;

TEST(DynamicResolutionTest, StepsDownUnderLoadToTheFloorAndBackUpWithHeadroom) {
    struct Case {
        const char* what;
        float slowSeconds;  // frame time for the first 6 s
        float fastSeconds;  // then for 12 s
        float scaleAfterSlow;
        float scaleAfterFast;
    };
    const Case cases[] = {
        {"always fast", kVsync, kVsync, 1.0f, 1.0f},
        {"slow, then fast again", 0.040f, kVsync, 0.6f, 1.0f},
        {"a little over budget", 0.022f, 0.022f, 0.6f, 0.6f},
        {"never below the floor however slow", 0.2f, 0.2f, 0.6f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DynamicResolution resolution;
        const std::vector<float> slow =
            Feed(resolution, 6.0f, [&](float) { return c.slowSeconds; });
        EXPECT_FLOAT_EQ(resolution.scale(), c.scaleAfterSlow);
        EXPECT_GE(*std::min_element(slow.begin(), slow.end()), 0.6f);
        Feed(resolution, 12.0f, [&](float) { return c.fastSeconds; });
        EXPECT_FLOAT_EQ(resolution.scale(), c.scaleAfterFast);
    }
}

TEST(DynamicResolutionTest, OneHitchOrAHiddenPageChangesNothing) {
    DynamicResolution resolution;
    Feed(resolution, 1.0f, [](float) { return kVsync; });
    resolution.Update(0.1f);  // one long frame
    resolution.Update(3.0f);  // the page was hidden
    Feed(resolution, 1.0f, [](float) { return kVsync; });
    EXPECT_FLOAT_EQ(resolution.scale(), 1.0f);
}

TEST(DynamicResolutionTest, AtTheEdgeItSettlesInsteadOfPumping) {
    // Frame cost grows with the pixels drawn; at 60 Hz, 0.8 fits the budget and 0.9 does not.
    auto frame = [](float scale) {
        const float work = 0.030f * scale * scale;
        return work <= kVsync ? kVsync : 2.0f * kVsync;
    };
    DynamicResolution resolution;
    const std::vector<float> scales = Feed(resolution, 120.0f, frame);
    int changes = 0;
    for (size_t i = 1; i < scales.size(); ++i) changes += scales[i] != scales[i - 1];
    // Climbing back every two seconds would change the scale about 100 times in two minutes.
    EXPECT_LE(changes, 16);
    EXPECT_LE(resolution.scale(), 0.8f);
}

}  // namespace
}  // namespace floe
