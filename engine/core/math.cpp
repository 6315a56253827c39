/*
 * Converts between Euler angles in degrees and quaternions, builds look rotations, and blends
 * rotations and colors. The two Euler functions share one axis order, so a change to either must
 * be mirrored in the other. Everything here is stateless.
 */
#include "engine/core/math.hpp"

#include <algorithm>
#include <cmath>

namespace floe {

// Applied to a vector, the product rolls about Z first, then pitches about X, then yaws about Y.
Quat EulerToQuat(const Vec3& e) {
    const Vec3 r = glm::radians(e);
    Quat qy = glm::angleAxis(r.y, kUp);
    Quat qx = glm::angleAxis(r.x, kRight);
    Quat qz = glm::angleAxis(r.z, kForward);
    return glm::normalize(qy * qx * qz);
}

float WrapDegrees(float d) {
    float w = std::fmod(d, 360.f);
    if (w < 0) w += 360.f;
    // A tiny negative remainder plus 360 can round to exactly 360, which this folds to 0 to keep
    // the result in [0, 360).
    if (w >= 360.f) w -= 360.f;
    return w;
}

// Signed shortest turn from a to b, in (-180, 180]: 350 to 10 gives -340, then 20.
float DeltaAngleDegrees(float a, float b) {
    float d = std::fmod(b - a, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d <= -180.f) d += 360.f;
    return d;
}

Vec3 QuatToEuler(const Quat& qIn) {
    // R = Ry * Rx * Rz; read pitch from the forward axis' height, yaw from its heading.
    Quat q = glm::normalize(qIn);
    glm::mat3 m = glm::mat3_cast(q);
    // Column-major: m[col][row]. Forward axis = column 2, up = column 1, right = column 0.
    float sinPitch = -m[2][1];
    // Rounding can push the sine just past 1, where asin returns NaN.
    sinPitch = std::clamp(sinPitch, -1.f, 1.f);
    float pitch = std::asin(sinPitch);
    float yaw, roll;
    if (std::abs(sinPitch) < 0.99999f) {
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: fold roll into yaw.
        yaw = std::atan2(-m[0][2], m[0][0]);
        roll = 0;
    }
    return {WrapDegrees(glm::degrees(pitch)), WrapDegrees(glm::degrees(yaw)),
            WrapDegrees(glm::degrees(roll))};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    float len = glm::length(forward);
    // Written as a negated test so that a NaN length also yields the identity.
    if (!(len > 1e-6f)) return Quat(1, 0, 0, 0);
    Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    // forward parallel to up: any right axis perpendicular to forward will do
    if (glm::length(r) < 1e-6f) r = glm::cross(std::abs(f.x) < 0.9f ? kRight : kForward, f);
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Quat Nlerp(const Quat& a, const Quat& b, float t) {
    t = std::clamp(t, 0.f, 1.f);
    // q and -q are the same rotation; flipping b blends along the shorter arc.
    Quat bb = glm::dot(a, b) < 0 ? -b : b;
    Quat r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
           a.z + (bb.z - a.z) * t);
    float len = glm::length(r);
    return len > 1e-9f ? r / len : b;
}

Color32 Color32::FromColor(const Color& c) {
    auto ch = [](float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// Unlike Nlerp, t is not clamped, so values outside [0, 1] extrapolate.
Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

}  // namespace floe
