/*
 * Turns a camera description into matrices, and uses those matrices to place points on screen and
 * to decide what is in view. ViewMatrix and ProjectionMatrix read the camera; their product,
 * projection times view, is what FrustumFromMatrix and HorizontalSlabInView take apart. The planes
 * from FrustumFromMatrix then serve the sphere and box tests, which expect world-space input.
 * Nothing here keeps state between calls.
 */
#include "engine/render/camera_view.hpp"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <limits>

namespace floe {

glm::mat4 ViewMatrix(const CameraView& camera) {
    // The rotation is normalised first, since a quaternion that is not of unit length would put
    // scale or skew into the matrix.
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), camera.positionWorld) *
                            glm::mat4_cast(glm::normalize(camera.rotation));
    return glm::inverse(world);
}

glm::mat4 ProjectionMatrix(const CameraView& camera, float aspect) {
    // The clamps keep the matrix finite for odd input. Far is at least twice near, so the depth
    // range cannot collapse: near 0.1 with far 0.05 is drawn with far 0.2.
    const float nearMeters = std::max(camera.nearMeters, 1e-4f);
    const float farMeters = std::max(camera.farMeters, nearMeters * 2.0f);
    const float fov = glm::radians(std::clamp(camera.verticalFovDegrees, 1.0f, 179.0f));
    // Left-handed view space: +Z is in front of the camera.
    return glm::perspectiveLH_NO(fov, std::max(aspect, 1e-4f), nearMeters, farMeters);
}

std::optional<glm::vec2> WorldToScreenPixels(const CameraView& camera, glm::ivec2 viewportPixels,
                                             glm::vec3 world) {
    // A viewport of zero height falls back to a square aspect instead of dividing by zero.
    const float aspect = viewportPixels.y > 0 ? static_cast<float>(viewportPixels.x) /
                                                    static_cast<float>(viewportPixels.y)
                                              : 1.0f;
    const glm::vec4 clip =
        ProjectionMatrix(camera, aspect) * ViewMatrix(camera) * glm::vec4(world, 1.0f);
    // With this projection clip.w is the distance in front of the camera, so the test drops points
    // behind it and guards the division below. Points off to the side still get a result, which
    // then lies outside the viewport.
    if (clip.w <= 1e-6f) return std::nullopt;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // NDC y points up and pixel y points down, hence the flipped sign: in an 800x600 viewport, NDC
    // (0, 1) becomes pixel (400, 0).
    return glm::vec2((ndc.x * 0.5f + 0.5f) * static_cast<float>(viewportPixels.x),
                     (0.5f - ndc.y * 0.5f) * static_cast<float>(viewportPixels.y));
}

Frustum FrustumFromMatrix(const glm::mat4& m) {
    // Rows of the matrix combine into the six clip planes (-w <= x, y, z <= w).
    const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    // The order is left, right, bottom, top, near, far. The left plane, for example, is x >= -w
    // rewritten as row3 + row0 >= 0.
    Frustum frustum{{row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2}};
    // Dividing by the normal's length makes dot(n, p) + w a distance in metres, which
    // IntersectsSphere needs to compare it with a radius.
    for (glm::vec4& plane : frustum.planes) {
        const float length = glm::length(glm::vec3(plane));
        if (length > 0.0f) plane /= length;
    }
    return frustum;
}

std::optional<glm::vec4> HorizontalSlabInView(const glm::mat4& viewProjection, float lowMeters,
                                              float highMeters) {
    // The frustum's corners; the slab's visible part is bounded by where the frustum's edges
    // cross its two planes and by the corners that lie between them.
    const glm::mat4 inverse = glm::inverse(viewProjection);
    // The bits of the index choose the side on x, y and z: corner 5 (binary 101) is (+1, -1, +1).
    glm::vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 clip(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f,
                             1.0f);
        const glm::vec4 world = inverse * clip;
        corners[i] = glm::vec3(world) / world.w;
    }
    // Each pair differs in one bit of the corner index, so it is an edge of the clip cube: four
    // along x, then four along y, then four along z.
    constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                   {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    glm::vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    bool any = false;
    auto add = [&](glm::vec3 p) {
        lo = glm::min(lo, glm::vec2(p.x, p.z));
        hi = glm::max(hi, glm::vec2(p.x, p.z));
        any = true;
    };
    for (const glm::vec3& c : corners)
        if (c.y >= lowMeters && c.y <= highMeters) add(c);
    for (const auto& [a, b] : kEdges) {
        const glm::vec3 p = corners[a], q = corners[b];
        for (float height : {lowMeters, highMeters}) {
            // A positive product means both ends lie on the same side of the height. Level edges
            // are skipped because the division below would be by zero; the corner loop already
            // covers them when they lie in the slab.
            if ((p.y - height) * (q.y - height) > 0.0f || p.y == q.y) continue;
            // Linear interpolation along the edge: from y = 10 to y = -10, height 5 is reached at
            // (5 - 10) / (-10 - 10) = 0.25 of the way.
            add(p + (q - p) * ((height - p.y) / (q.y - p.y)));
        }
    }
    if (!any) return std::nullopt;
    return glm::vec4(lo.x, lo.y, hi.x, hi.y);
}

// One plane with the whole sphere behind it is enough to reject. The test errs towards true: a
// sphere near a frustum corner can pass every plane and still be out of view.
bool Frustum::IntersectsSphere(glm::vec3 centre, float radius) const {
    for (const glm::vec4& plane : planes)
        if (glm::dot(glm::vec3(plane), centre) + plane.w < -radius) return false;
    return true;
}

bool Frustum::IntersectsBox(glm::vec3 boundsMin, glm::vec3 boundsMax) const {
    for (const glm::vec4& plane : planes) {
        // The corner farthest along the plane normal; if even it is outside, the box is.
        const glm::vec3 positive(plane.x >= 0.0f ? boundsMax.x : boundsMin.x,
                                 plane.y >= 0.0f ? boundsMax.y : boundsMin.y,
                                 plane.z >= 0.0f ? boundsMax.z : boundsMin.z);
        if (glm::dot(glm::vec3(plane), positive) + plane.w < 0.0f) return false;
    }
    return true;
}

void TransformBounds(const glm::mat4& model, glm::vec3 boundsMin, glm::vec3 boundsMax,
                     glm::vec3& outMin, glm::vec3& outMax) {
    // Each output axis is the translation plus the extreme of every column's contribution.
    outMin = outMax = glm::vec3(model[3]);
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            // A negative coefficient swaps the ends, so both products are compared: -2 applied to
            // the range 1..3 gives -2 and -6, and the minimum takes -6.
            const float a = model[column][row] * boundsMin[column];
            const float b = model[column][row] * boundsMax[column];
            outMin[row] += std::min(a, b);
            outMax[row] += std::max(a, b);
        }
    }
}

}  // namespace floe
