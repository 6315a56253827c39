#pragma once
// Vectors, rotations and colours. World axes: +X right, +Y up, +Z forward (left-handed).
// Euler angles are degrees: x = pitch, y = yaw, z = roll, composed yaw * pitch * roll;
// positive yaw turns +Z towards +X, positive pitch turns +Z downwards.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace floe {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};

// Rotation from Euler angles in degrees (yaw about Y, then pitch about X, then roll about Z).
Quat EulerToQuat(const Vec3& eulerDegrees);
// Euler angles in degrees, each in [0, 360), of a rotation (inverse of EulerToQuat).
Vec3 QuatToEuler(const Quat& q);
// Rotation whose +Z looks along `forward` with `up` as up; identity when forward is ~zero.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
// Normalised linear interpolation, taking the shorter way; t is clamped to [0, 1].
Quat Nlerp(const Quat& a, const Quat& b, float t);
// Wraps an angle in degrees to [0, 360).
float WrapDegrees(float degrees);
// Shortest signed difference b - a in degrees, in (-180, 180].
float DeltaAngleDegrees(float a, float b);
// Vector equality within the tolerance a player could never see (squared distance < 1e-10).
inline bool ApproxEqual(const Vec3& a, const Vec3& b) {
    Vec3 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}

// Colour of four 0..1 float channels.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};
// Colour of four 8-bit channels.
struct Color32 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color32&) const = default;
    Color ToColor() const { return {r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }
    static Color32 FromColor(const Color& c);
};
Color Lerp(const Color& a, const Color& b, float t);

}  // namespace floe
