// Narrowphase: every shape is a core (oriented box, segment or point) grown by a radius, so one
// distance routine serves all pairs. Separated cores: GJK distance minus both radii. Crossing
// cores: the separating-axis test over the 15 box axes gives the exact penetration of the cores
// (a segment and a point are flat boxes), and the radii add to it. Common pairs have direct
// formulas that skip GJK.

#include <algorithm>
#include <cmath>

#include "engine/physics/narrowphase.hpp"

namespace floe::physics {
namespace {

constexpr float kTiny = 1e-12f;
constexpr float kTouchUnits = 1e-5f;

float Clean(float v) {
    return std::isfinite(v) && v > 0.0f ? v : 0.0f;
}

glm::vec3 Support(const WorldShape& s, const glm::vec3& dir) {
    const glm::vec3 &x = s.axes[0], &y = s.axes[1], &z = s.axes[2];
    const glm::vec3& he = s.coreHalfExtents;
    float hx = glm::dot(x, dir) >= 0.0f ? he.x : -he.x;
    float hy = glm::dot(y, dir) >= 0.0f ? he.y : -he.y;
    float hz = glm::dot(z, dir) >= 0.0f ? he.z : -he.z;
    return s.center + x * hx + y * hy + z * hz;
}

// Simplex of Minkowski-difference points; the reductions keep only the sub-simplex whose hull
// holds the point closest to the origin.
struct Simplex {
    glm::vec3 p[4];
    int n = 0;
};

glm::vec3 ClosestOnSegment(Simplex& s) {
    glm::vec3 a = s.p[0], b = s.p[1];
    glm::vec3 ab = b - a;
    float den = glm::dot(ab, ab);
    float t = -glm::dot(a, ab);
    if (t <= 0.0f || den <= kTiny) {
        s.n = 1;
        return a;
    }
    if (t >= den) {
        s.p[0] = b;
        s.n = 1;
        return b;
    }
    return a + ab * (t / den);
}

glm::vec3 ClosestOnTriangle(Simplex& s) {
    // Voronoi regions of a triangle against the origin (corner, edge, face).
    glm::vec3 a = s.p[0], b = s.p[1], c = s.p[2];
    glm::vec3 ab = b - a, ac = c - a;
    float d1 = glm::dot(ab, -a), d2 = glm::dot(ac, -a);
    if (d1 <= 0.0f && d2 <= 0.0f) {
        s.n = 1;
        return a;
    }
    float d3 = glm::dot(ab, -b), d4 = glm::dot(ac, -b);
    if (d3 >= 0.0f && d4 <= d3) {
        s.p[0] = b;
        s.n = 1;
        return b;
    }
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f && d1 - d3 > kTiny) {
        float v = d1 / (d1 - d3);
        s.n = 2;
        return a + ab * v;
    }
    float d5 = glm::dot(ab, -c), d6 = glm::dot(ac, -c);
    if (d6 >= 0.0f && d5 <= d6) {
        s.p[0] = c;
        s.n = 1;
        return c;
    }
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f && d2 - d6 > kTiny) {
        float w = d2 / (d2 - d6);
        s.p[1] = c;
        s.n = 2;
        return a + ac * w;
    }
    float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f && (d4 - d3) + (d5 - d6) > kTiny) {
        float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        s.p[0] = b;
        s.p[1] = c;
        s.n = 2;
        return b + (c - b) * w;
    }
    float sum = va + vb + vc;
    if (sum <= kTiny) {
        // Degenerate (collinear) triangle: the best of its edges.
        Simplex best;
        glm::vec3 bestPoint{0.0f};
        float bestDist = std::numeric_limits<float>::max();
        const int edges[3][2] = {{0, 1}, {1, 2}, {0, 2}};
        for (const auto& e : edges) {
            Simplex t;
            t.p[0] = s.p[e[0]];
            t.p[1] = s.p[e[1]];
            t.n = 2;
            glm::vec3 q = ClosestOnSegment(t);
            float d = glm::dot(q, q);
            if (d < bestDist) {
                bestDist = d;
                bestPoint = q;
                best = t;
            }
        }
        s = best;
        return bestPoint;
    }
    float v = vb / sum, w = vc / sum;
    return a + ab * v + ac * w;
}

bool OriginOutsidePlane(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                        const glm::vec3& d) {
    glm::vec3 n = glm::cross(b - a, c - a);
    float signOrigin = glm::dot(-a, n);
    float signD = glm::dot(d - a, n);
    // A flat tetrahedron has no inside: treat every face as facing the origin.
    if (std::abs(signD) <= 1e-6f * std::sqrt(glm::dot(n, n) * glm::dot(d - a, d - a))) return true;
    return signOrigin * signD < 0.0f;
}

glm::vec3 ClosestOnTetrahedron(Simplex& s, bool& inside) {
    const int faces[4][4] = {{0, 1, 2, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {1, 3, 2, 0}};
    inside = true;
    Simplex best;
    glm::vec3 bestPoint{0.0f};
    float bestDist = std::numeric_limits<float>::max();
    for (const auto& f : faces) {
        if (!OriginOutsidePlane(s.p[f[0]], s.p[f[1]], s.p[f[2]], s.p[f[3]])) continue;
        inside = false;
        Simplex t;
        t.p[0] = s.p[f[0]];
        t.p[1] = s.p[f[1]];
        t.p[2] = s.p[f[2]];
        t.n = 3;
        glm::vec3 q = ClosestOnTriangle(t);
        float d = glm::dot(q, q);
        if (d < bestDist) {
            bestDist = d;
            bestPoint = q;
            best = t;
        }
    }
    if (inside) return glm::vec3(0.0f);
    s = best;
    return bestPoint;
}

struct CoreDistance {
    bool intersect = false;
    float distance = 0.0f;  // a proven gap: the cores are at least this far apart along `normal`
    glm::vec3 normal{0, 1, 0};
};

// GJK on the cores. Every support point gives a lower bound on the distance (the gap along the
// search direction); the best one is returned, so the answer is always a true separating plane
// even when rounding stops the iteration early.
CoreDistance GjkDistance(const WorldShape& a, const WorldShape& b) {
    glm::vec3 v = a.center;
    if (glm::dot(v, v) < kTiny) v = glm::vec3(1.0f, 0.0f, 0.0f);
    Simplex s;
    CoreDistance best{false, -std::numeric_limits<float>::max(), glm::vec3(0, 1, 0)};
    float prev = std::numeric_limits<float>::max();
    for (int iter = 0; iter < 48; ++iter) {
        glm::vec3 w = Support(a, -v) - Support(b, v);
        float vv = glm::dot(v, v);
        float vw = glm::dot(v, w);
        float len = std::sqrt(vv);
        if (vw / len > best.distance) {
            best.distance = vw / len;
            best.normal = v / len;
        }
        if (s.n > 0 && vv - vw <= 1e-5f * vv + 1e-14f) break;
        bool duplicate = false;
        for (int i = 0; i < s.n; ++i)
            duplicate = duplicate || glm::dot(s.p[i] - w, s.p[i] - w) <= 1e-14f;
        if (duplicate) break;
        s.p[s.n++] = w;
        bool inside = false;
        switch (s.n) {
            case 1:
                v = w;
                break;
            case 2:
                v = ClosestOnSegment(s);
                break;
            case 3:
                v = ClosestOnTriangle(s);
                break;
            default:
                v = ClosestOnTetrahedron(s, inside);
                break;
        }
        float d2 = glm::dot(v, v);
        if (inside || d2 <= 1e-14f) return {true, 0.0f, glm::vec3(0, 1, 0)};
        if (d2 >= prev) break;  // rounding took over
        prev = d2;
    }
    return best;
}

float ProjectedRadius(const WorldShape& s, const glm::vec3& axis) {
    return std::abs(glm::dot(axis, s.axes[0])) * s.coreHalfExtents.x +
           std::abs(glm::dot(axis, s.axes[1])) * s.coreHalfExtents.y +
           std::abs(glm::dot(axis, s.axes[2])) * s.coreHalfExtents.z;
}

// Minimum overlap of the cores over the 15 candidate axes; exact for boxes, segments and points.
Separation SatPenetration(const WorldShape& a, const WorldShape& b) {
    glm::vec3 d = a.center - b.center;
    float best = std::numeric_limits<float>::max();
    glm::vec3 bestAxis(0, 1, 0);
    auto test = [&](glm::vec3 axis, float bias) {
        float len2 = glm::dot(axis, axis);
        if (len2 < 1e-10f) return;
        axis /= std::sqrt(len2);
        float dist = glm::dot(axis, d);
        float overlap = ProjectedRadius(a, axis) + ProjectedRadius(b, axis) - std::abs(dist);
        // Edge axes get a small handicap so that nearly equal face axes win (steadier normals).
        if (overlap + bias < best) {
            best = overlap + bias;
            bestAxis = dist < 0.0f ? -axis : axis;
        }
    };
    for (int k = 0; k < 3; ++k) test(b.axes[k], 0.0f);
    for (int k = 0; k < 3; ++k) test(a.axes[k], 0.0f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) test(glm::cross(a.axes[i], b.axes[j]), 1e-5f);
    return {-(best + a.radius + b.radius), bestAxis};
}

// Sphere against an oriented box core (radius of the box included).
Separation PointBox(const glm::vec3& p, float radius, const WorldShape& box) {
    glm::vec3 rel = p - box.center;
    glm::vec3 local(glm::dot(rel, box.axes[0]), glm::dot(rel, box.axes[1]),
                    glm::dot(rel, box.axes[2]));
    glm::vec3 he = box.coreHalfExtents;
    glm::vec3 clamped = glm::clamp(local, -he, he);
    glm::vec3 diff = local - clamped;
    float dist2 = glm::dot(diff, diff);
    if (dist2 > 1e-12f) {
        float dist = std::sqrt(dist2);
        glm::vec3 n = box.axes * (diff / dist);
        return {dist - radius - box.radius, n};
    }
    // Centre inside the box: leave through the nearest face.
    int axis = 0;
    float depth = he.x - std::abs(local.x);
    for (int k = 1; k < 3; ++k) {
        float dk = he[k] - std::abs(local[k]);
        if (dk < depth) {
            depth = dk;
            axis = k;
        }
    }
    glm::vec3 n = box.axes[axis] * (local[axis] < 0.0f ? -1.0f : 1.0f);
    return {-(depth + radius + box.radius), n};
}

void SegmentOf(const WorldShape& s, glm::vec3& p, glm::vec3& q) {
    glm::vec3 half = s.axes * s.coreHalfExtents;
    p = s.center - half;
    q = s.center + half;
}

glm::vec3 ClosestOnSegmentTo(const glm::vec3& p, const glm::vec3& q, const glm::vec3& x) {
    glm::vec3 pq = q - p;
    float den = glm::dot(pq, pq);
    if (den <= kTiny) return p;
    float t = std::clamp(glm::dot(x - p, pq) / den, 0.0f, 1.0f);
    return p + pq * t;
}

glm::vec3 AnyPerpendicular(const glm::vec3& d) {
    glm::vec3 other = std::abs(d.x) < 0.6f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    glm::vec3 c = glm::cross(d, other);
    float len = glm::length(c);
    return len > 0.0f ? c / len : glm::vec3(0, 1, 0);
}

Separation FromPoints(const glm::vec3& onA, const glm::vec3& onB, float radiusSum,
                      const glm::vec3& fallback) {
    glm::vec3 d = onA - onB;
    float len = glm::length(d);
    if (len > 1e-6f) return {len - radiusSum, d / len};
    return {len - radiusSum, fallback};
}

// Closest points of two segments (p1,q1) and (p2,q2).
void ClosestSegmentSegment(const glm::vec3& p1, const glm::vec3& q1, const glm::vec3& p2,
                           const glm::vec3& q2, glm::vec3& c1, glm::vec3& c2) {
    glm::vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0.0f, t = 0.0f;
    if (a <= kTiny && e <= kTiny) {
        c1 = p1;
        c2 = p2;
        return;
    }
    if (a <= kTiny) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = glm::dot(d1, r);
        if (e <= kTiny) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float b = glm::dot(d1, d2);
            float denom = a * e - b * b;
            s = denom > kTiny ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

Separation SeparateOrdered(WorldShape a, WorldShape b) {
    // Relative to b's centre: keeps precision far from the origin.
    a.center -= b.center;
    b.center = glm::vec3(0.0f);
    const float radii = a.radius + b.radius;
    if (a.kind == ShapeKind::Sphere && b.kind == ShapeKind::Sphere) {
        glm::vec3 d = a.center - b.center;
        float len = glm::length(d);
        return {len - radii, len > 1e-6f ? d / len : glm::vec3(0, 1, 0)};
    }
    if (a.kind == ShapeKind::Sphere && b.kind == ShapeKind::Box)
        return PointBox(a.center, a.radius, b);
    if (a.kind == ShapeKind::Sphere && b.kind == ShapeKind::Capsule) {
        glm::vec3 p, q;
        SegmentOf(b, p, q);
        return FromPoints(a.center, ClosestOnSegmentTo(p, q, a.center), radii,
                          AnyPerpendicular(q - p));
    }
    if (a.kind == ShapeKind::Capsule && b.kind == ShapeKind::Capsule) {
        glm::vec3 p1, q1, p2, q2, c1, c2;
        SegmentOf(a, p1, q1);
        SegmentOf(b, p2, q2);
        ClosestSegmentSegment(p1, q1, p2, q2, c1, c2);
        glm::vec3 fallback = glm::cross(q1 - p1, q2 - p2);
        float len = glm::length(fallback);
        fallback = len > 1e-6f ? fallback / len : AnyPerpendicular(q1 - p1);
        if (glm::dot(fallback, a.center - b.center) < 0.0f) fallback = -fallback;
        return FromPoints(c1, c2, radii, fallback);
    }
    CoreDistance g = GjkDistance(a, b);
    if (!g.intersect && g.distance > kTouchUnits) return {g.distance - radii, g.normal};
    // Touching or crossing cores. The axis test is exact when they cross; when it finds a gap
    // instead, keep whichever proven gap is larger.
    Separation sat = SatPenetration(a, b);
    if (!g.intersect && g.distance - radii > sat.distance) return {g.distance - radii, g.normal};
    return sat;
}

}  // namespace

WorldShape PlaceShape(const Shape& shape, const Pose& pose) {
    glm::quat q = pose.rotation;
    float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    q = (std::isfinite(len) && len > 1e-6f) ? q / len : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    WorldShape w;
    w.kind = shape.kind;
    w.axes = glm::mat3_cast(q);
    w.center = pose.position + w.axes * shape.center;
    switch (shape.kind) {
        case ShapeKind::Box:
            w.coreHalfExtents = glm::vec3(Clean(shape.halfExtents.x), Clean(shape.halfExtents.y),
                                          Clean(shape.halfExtents.z));
            w.radius = 0.0f;
            break;
        case ShapeKind::Sphere:
            w.radius = Clean(shape.radius);
            break;
        case ShapeKind::Capsule: {
            w.radius = Clean(shape.radius);
            int dir = (shape.direction >= 0 && shape.direction <= 2) ? shape.direction : 1;
            w.coreHalfExtents[dir] = std::max(0.0f, Clean(shape.height) * 0.5f - w.radius);
            break;
        }
    }
    return w;
}

Aabb BoundsOf(const WorldShape& s) {
    glm::vec3 ext(s.radius);
    for (int k = 0; k < 3; ++k) ext += glm::abs(s.axes[k]) * s.coreHalfExtents[k];
    return {s.center - ext, s.center + ext};
}

Separation Separate(const WorldShape& a, const WorldShape& b) {
    // Direct formulas are written for one order of each pair; swap and flip the normal for the
    // other.
    bool swap = b.kind == ShapeKind::Sphere && a.kind != ShapeKind::Sphere;
    if (!swap) return SeparateOrdered(a, b);
    Separation s = SeparateOrdered(b, a);
    s.normal = -s.normal;
    return s;
}

namespace {

// b's axes and the centre offset seen in a's frame: the usual groundwork of box axis tests.
struct Frame {
    float r[3][3];     // r[i][j] = a.axis i . b.axis j
    float absR[3][3];  // |r|, nudged up so that near-parallel edges give no false separation
    float ta[3];       // (a.center - b.center) along a's axes
};

Frame FrameOf(const WorldShape& a, const WorldShape& b) {
    Frame f;
    const glm::vec3 d = a.center - b.center;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            f.r[i][j] = glm::dot(a.axes[i], b.axes[j]);
            f.absR[i][j] = std::abs(f.r[i][j]) + 1e-6f;
        }
        f.ta[i] = glm::dot(a.axes[i], d);
    }
    return f;
}

}  // namespace

AxisGap FaceAxisGap(const WorldShape& a, const WorldShape& b) {
    const Frame f = FrameOf(a, b);
    const glm::vec3 &ha = a.coreHalfExtents, &hb = b.coreHalfExtents;
    const float radii = a.radius + b.radius;
    AxisGap best{-std::numeric_limits<float>::max(), glm::vec3(0, 1, 0)};
    for (int i = 0; i < 3; ++i) {
        float gap = std::abs(f.ta[i]) - ha[i] -
                    (hb.x * f.absR[i][0] + hb.y * f.absR[i][1] + hb.z * f.absR[i][2]) - radii;
        if (gap > best.gap) best = {gap, f.ta[i] < 0.0f ? -a.axes[i] : a.axes[i]};
    }
    for (int j = 0; j < 3; ++j) {
        float tb = f.ta[0] * f.r[0][j] + f.ta[1] * f.r[1][j] + f.ta[2] * f.r[2][j];
        float gap = std::abs(tb) - hb[j] -
                    (ha.x * f.absR[0][j] + ha.y * f.absR[1][j] + ha.z * f.absR[2][j]) - radii;
        if (gap > best.gap) best = {gap, tb < 0.0f ? -b.axes[j] : b.axes[j]};
    }
    return best;
}

bool Overlaps(const WorldShape& a, const WorldShape& b) {
    if (a.kind == ShapeKind::Box && b.kind == ShapeKind::Box) {
        // Two boxes overlap exactly when none of the 15 axes separates them.
        if (FaceAxisGap(a, b).gap > kTouchUnits) return false;
        const Frame f = FrameOf(a, b);
        const glm::vec3 &ha = a.coreHalfExtents, &hb = b.coreHalfExtents;
        for (int i = 0; i < 3; ++i) {
            int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
            for (int j = 0; j < 3; ++j) {
                int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                // Axis a_i x b_j, not normalised: its length is the sine of the angle between them.
                float dist = std::abs(f.ta[i2] * f.r[i1][j] - f.ta[i1] * f.r[i2][j]);
                float ra = ha[i1] * f.absR[i2][j] + ha[i2] * f.absR[i1][j];
                float rb = hb[j1] * f.absR[i][j2] + hb[j2] * f.absR[i][j1];
                float len = std::sqrt(std::max(0.0f, 1.0f - f.r[i][j] * f.r[i][j]));
                if (dist > ra + rb + kTouchUnits * len) return false;
            }
        }
        return true;
    }
    if (IsIterativePair(a.kind, b.kind) && FaceAxisGap(a, b).gap > kTouchUnits) return false;
    return Separate(a, b).distance <= kTouchUnits;
}

}  // namespace floe::physics
