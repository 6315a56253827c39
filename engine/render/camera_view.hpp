#pragma once
// The view a frame is drawn from: camera matrices, projection to pixels, frustum tests.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>

namespace floe {

struct CameraView {
    glm::vec3 positionWorld{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // local +Z is the viewing direction
    float verticalFovDegrees = 60.0f;
    float nearMeters = 0.1f;
    float farMeters = 500.0f;
};

glm::mat4 ViewMatrix(const CameraView& camera);
// GL clip space (depth -1..1); aspect = width / height.
glm::mat4 ProjectionMatrix(const CameraView& camera, float aspect);
// World point to framebuffer pixels (origin top-left); nothing when behind the camera.
std::optional<glm::vec2> WorldToScreenPixels(const CameraView& camera, glm::ivec2 viewportPixels,
                                             glm::vec3 world);

struct Frustum {
    glm::vec4 planes[6];  // inward normals (xyz) and offset (w): inside when dot(n, p) + w >= 0
    bool IntersectsSphere(glm::vec3 centre, float radius) const;
    bool IntersectsBox(glm::vec3 boundsMin, glm::vec3 boundsMax) const;
};
// Planes of a view-projection matrix (GL clip space).
Frustum FrustumFromMatrix(const glm::mat4& viewProjection);
// The x/z rectangle (min x, min z, max x, max z) of the horizontal slab between two heights that
// the view of `viewProjection` (GL clip space) can see; nothing when it sees none of it.
std::optional<glm::vec4> HorizontalSlabInView(const glm::mat4& viewProjection, float lowMeters,
                                              float highMeters);
// World-space bounds of a mesh-space box under a model matrix.
void TransformBounds(const glm::mat4& model, glm::vec3 boundsMin, glm::vec3 boundsMax,
                     glm::vec3& outMin, glm::vec3& outMax);

}  // namespace floe
