/*
 * Checks the camera's world-to-pixel mapping and the culling helpers built on the same matrices.
 * The tests start from one camera at the origin that looks along +Z, so expected pixels, planes
 * and bounds can be worked out by hand. The frustum and slab tests multiply projection by view
 * first and pass in that world-to-clip matrix. Results that may be absent are asserted before they
 * are dereferenced.
 */
#include <gtest/gtest.h>

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/camera_view.hpp"

namespace floe {
namespace {

// Position and rotation keep their defaults, which the tests rely on being the origin and no turn.
CameraView CameraAtOriginLookingForward() {
    CameraView camera;
    camera.verticalFovDegrees = 60.0f;
    camera.nearMeters = 0.1f;
    camera.farMeters = 100.0f;
    return camera;
}

TEST(CameraTest, WorldToScreenFollowsTheEngineAxes) {
    const CameraView camera = CameraAtOriginLookingForward();
    const glm::ivec2 viewport{400, 800};
    struct Case {
        glm::vec3 world;
        glm::vec2 expectedPixels;
    };
    // +X is right on screen, +Y is up (smaller pixel y), +Z is in front.
    const auto centre = WorldToScreenPixels(camera, viewport, {0.0f, 0.0f, 10.0f});
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, 200.0f, 1e-3f);
    EXPECT_NEAR(centre->y, 400.0f, 1e-3f);
    const auto right = WorldToScreenPixels(camera, viewport, {1.0f, 0.0f, 10.0f});
    const auto up = WorldToScreenPixels(camera, viewport, {0.0f, 1.0f, 10.0f});
    ASSERT_TRUE(right && up);
    EXPECT_GT(right->x, 200.0f);
    EXPECT_LT(up->y, 400.0f);
    // A point on the top edge of the field of view lands on the top row.
    const float edge = 10.0f * std::tan(glm::radians(30.0f));
    const auto top = WorldToScreenPixels(camera, viewport, {0.0f, edge, 10.0f});
    ASSERT_TRUE(top);
    EXPECT_NEAR(top->y, 0.0f, 1e-2f);
    // Behind the camera there is no pixel to report, so the result is empty instead of a mirrored
    // position.
    EXPECT_FALSE(WorldToScreenPixels(camera, viewport, {0.0f, 0.0f, -5.0f}));
}

TEST(CameraTest, PositiveYawLooksTowardsPlusX) {
    CameraView camera = CameraAtOriginLookingForward();
    // A quarter turn about +Y carries the forward axis +Z onto +X, so a point on +X must land in
    // the middle of the square viewport.
    camera.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    const auto ahead = WorldToScreenPixels(camera, {100, 100}, {10.0f, 0.0f, 0.0f});
    ASSERT_TRUE(ahead);
    EXPECT_NEAR(ahead->x, 50.0f, 1e-3f);
    EXPECT_NEAR(ahead->y, 50.0f, 1e-3f);
}

TEST(FrustumTest, SpheresAndBoxesAgainstTheViewVolume) {
    const CameraView camera = CameraAtOriginLookingForward();
    const Frustum frustum = FrustumFromMatrix(ProjectionMatrix(camera, 1.0f) * ViewMatrix(camera));
    struct Case {
        const char* what;
        glm::vec3 centre;
        float radius;
        bool visible;
    };
    // At z = 10 the view is 10 * tan(30°) = 5.77 m to each side. The sphere at x = -6.2 has its
    // centre outside, but only 6.2 * cos(30°) - 10 * sin(30°) = 0.37 m from the left plane, less
    // than its radius of 1.
    const Case cases[] = {
        {"straight ahead", {0, 0, 10}, 0.5f, true},
        {"behind", {0, 0, -10}, 0.5f, false},
        {"far left", {-50, 0, 10}, 0.5f, false},
        {"poking in from the left", {-6.2f, 0, 10}, 1.0f, true},
        {"past the far plane", {0, 0, 120}, 1.0f, false},
        {"straddling the near plane", {0, 0, 0}, 0.3f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frustum.IntersectsSphere(c.centre, c.radius), c.visible) << c.what;
        // The box is the cube around the sphere, so both tests must agree in each case.
        EXPECT_EQ(frustum.IntersectsBox(c.centre - c.radius, c.centre + c.radius), c.visible)
            << c.what;
    }
}

TEST(FrustumTest, TransformBoundsCoversARotatedScaledBox) {
    // Each glm call multiplies on the right, so the box is scaled first, then turned, then moved.
    glm::mat4 model = glm::translate(glm::mat4(1.0f), {5.0f, 0.0f, 0.0f});
    model = glm::rotate(model, glm::radians(45.0f), glm::vec3(0, 1, 0));
    model = glm::scale(model, {2.0f, 1.0f, 1.0f});
    glm::vec3 min, max;
    TransformBounds(model, glm::vec3(-0.5f), glm::vec3(0.5f), min, max);
    // x extent of a 2 x 1 rectangle turned 45 degrees: (2 + 1) / sqrt(2) / 2 each side.
    const float half = 3.0f / std::sqrt(2.0f) / 2.0f;
    EXPECT_NEAR(min.x, 5.0f - half, 1e-4f);
    EXPECT_NEAR(max.x, 5.0f + half, 1e-4f);
    EXPECT_NEAR(max.y, 0.5f, 1e-4f);
    EXPECT_NEAR(max.z, half, 1e-4f);
}

TEST(FrustumTest, TheSeenPartOfAHorizontalSlab) {
    CameraView down;
    down.positionWorld = {3.0f, 10.0f, -2.0f};
    // A quarter turn about +X points the forward axis +Z straight down.
    down.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    down.verticalFovDegrees = 90.0f;
    const glm::mat4 vp = ProjectionMatrix(down, 1.0f) * ViewMatrix(down);
    const auto seen = HorizontalSlabInView(vp, -0.1f, 0.1f);
    // The result packs the ground rectangle as min x, min z, max x, max z. The lower plane at y =
    // -0.1 is 10.1 m below the camera and, at 45 degrees either way, sets the extent.
    ASSERT_TRUE(seen);
    // 90 degrees from 10 m up: 10 m either way of the point below (a little more at the lower
    // plane).
    EXPECT_NEAR(seen->x, 3.0f - 10.1f, 0.05f);
    EXPECT_NEAR(seen->z, 3.0f + 10.1f, 0.05f);
    EXPECT_NEAR(seen->y, -2.0f - 10.1f, 0.05f);
    EXPECT_NEAR(seen->w, -2.0f + 10.1f, 0.05f);

    CameraView up = down;
    up.rotation = glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0));
    EXPECT_FALSE(HorizontalSlabInView(ProjectionMatrix(up, 1.0f) * ViewMatrix(up), -0.1f, 0.1f))
        << "looking at the sky";
}

}  // namespace
}  // namespace floe
