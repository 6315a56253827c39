#pragma once

// Moving one shape among others: how far it can go before it meets another (sweep), how deep it
// sits in one it overlaps (push-out), and which part of the rest of a move survives the planes
// it has hit (slide). The world's step is built from these; so is any other mover that wants the
// same contacts.

#include <glm/glm.hpp>

#include "engine/physics/shapes.hpp"

namespace floe::physics {

// Earliest fraction `t` in [0, 1] of `motion` at which `a` comes within `skin` units of `b`,
// and the contact normal there (unit, from b towards a). False when `a` can make the whole move,
// or when the move does not close the gap.
struct SweepHit {
    float t = 0.0f;
    glm::vec3 normal{0, 1, 0};
};
bool Sweep(const WorldShape& a, const glm::vec3& motion, const WorldShape& b, float skin,
           SweepHit& hit);

// The separation of `a` from `b` when they overlap (distance < 0), settling separated box pairs
// by their face axes before the exact distance; false when they do not overlap.
bool Penetration(const WorldShape& a, const WorldShape& b, Separation& out);

// How far to push a shape out of the overlap `s` (a little past touching, to the skin's middle),
// within what is left of `budget`, which shrinks by it.
float PushOutDistance(const Separation& s, float skin, float& budget);

// `v` without its part into the plane of unit normal `n` (unchanged when it points away).
glm::vec3 WithoutInto(glm::vec3 v, const glm::vec3& n);

// The planes a sliding move has hit so far (up to three).
class SlidePlanes {
  public:
    // Keeps `rest` out of every plane hit so far after adding `normal`: slide along one plane,
    // run along the crease of two, stop in the corner of three (returns zero).
    glm::vec3 Clip(glm::vec3 rest, const glm::vec3& normal);

  private:
    glm::vec3 planes_[3];
    int count_ = 0;
};

}  // namespace floe::physics
