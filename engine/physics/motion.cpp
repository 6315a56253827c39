#include "engine/physics/motion.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/narrowphase.hpp"

namespace floe::physics {

// Conservative advancement: the plane through the closest features separates the shapes, and
// translating `a` towards it by the gap cannot make them cross. The gap along a straight path is
// convex in t, so once it stops shrinking it never shrinks again.
bool Sweep(const WorldShape& a0, const glm::vec3& motion, const WorldShape& b, float skin,
           SweepHit& hit) {
    const float eps = 1e-5f * glm::length(motion) + 1e-12f;
    if (IsIterativePair(a0.kind, b.kind)) {
        // A face axis that separates the shapes settles most cases without the iterative distance:
        // it keeps them apart for the whole move, or they already touch across it. Sliding along
        // that axis can never close the gap, so it serves as the contact normal.
        AxisGap g = FaceAxisGap(a0, b);
        if (g.gap > 0.0f) {
            float closing = -glm::dot(motion, g.axis);
            if (closing <= eps || g.gap - closing > skin) return false;
            if (g.gap <= skin) {
                hit = {0.0f, g.axis};
                return true;
            }
        }
    }
    WorldShape a = a0;
    float t = 0.0f;
    Separation s;
    for (int iter = 0; iter < 24; ++iter) {
        s = Separate(a, b);
        float closing = -glm::dot(motion, s.normal);
        if (closing <= eps) return false;
        if (s.distance <= skin) {
            hit = {t, s.normal};
            return true;
        }
        t += (s.distance - 0.5f * skin) / closing;
        if (t > 1.0f) return false;
        a.center = a0.center + motion * t;
    }
    hit = {t, s.normal};
    return true;
}

bool Penetration(const WorldShape& a, const WorldShape& b, Separation& out) {
    if (IsIterativePair(a.kind, b.kind) && FaceAxisGap(a, b).gap >= 0.0f) return false;
    out = Separate(a, b);
    return out.distance < 0.0f;
}

float PushOutDistance(const Separation& s, float skin, float& budget) {
    float push = std::min(-s.distance + 0.5f * skin, budget);
    budget -= push;
    return push;
}

glm::vec3 WithoutInto(glm::vec3 v, const glm::vec3& n) {
    float into = glm::dot(v, n);
    if (into < 0.0f) v -= n * into;
    return v;
}

glm::vec3 SlidePlanes::Clip(glm::vec3 rest, const glm::vec3& n) {
    bool known = false;
    for (int i = 0; i < count_; ++i) known = known || glm::dot(planes_[i], n) > 0.999f;
    if (!known) {
        if (count_ == 3) return glm::vec3(0.0f);
        planes_[count_++] = n;
    }
    rest = WithoutInto(rest, n);
    for (int i = 0; i < count_; ++i) {
        if (glm::dot(planes_[i], n) > 0.999f || glm::dot(rest, planes_[i]) >= -1e-6f) continue;
        glm::vec3 crease = glm::cross(n, planes_[i]);
        float len = glm::length(crease);
        if (len < 1e-6f) return glm::vec3(0.0f);
        crease /= len;
        rest = crease * glm::dot(rest, crease);
        for (int j = 0; j < count_; ++j) {
            if (j == i || glm::dot(planes_[j], n) > 0.999f) continue;
            if (glm::dot(rest, planes_[j]) < -1e-6f) return glm::vec3(0.0f);
        }
        return rest;
    }
    return rest;
}

}  // namespace floe::physics
