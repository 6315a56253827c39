#include <algorithm>
#include <cmath>

#include "engine/physics/grid.hpp"
#include "engine/physics/physics.hpp"

namespace floe::physics {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr float kTouchUnits = 1e-5f;

enum : std::uint8_t { kAlive = 1, kEnabled = 2, kTrigger = 4 };

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool AabbOverlap(const Aabb& a, const Aabb& b) {
  return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y &&
         a.min.z <= b.max.z && a.max.z >= b.min.z;
}

Aabb Grow(Aabb a, float by) {
  a.min -= glm::vec3(by);
  a.max += glm::vec3(by);
  return a;
}

Aabb Swept(Aabb a, const glm::vec3& motion) {
  a.min += glm::min(motion, glm::vec3(0.0f));
  a.max += glm::max(motion, glm::vec3(0.0f));
  return a;
}

int CleanLayer(int layer) { return (layer >= 0 && layer < kLayerCount) ? layer : 0; }

std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
  if (a > b) std::swap(a, b);
  return (std::uint64_t(a) << 32) | b;
}

// Earliest fraction t of `motion` at which `a` comes within `skin` of `b`, by conservative
// advancement: the plane through the closest features separates the shapes, and translating `a`
// towards it by the gap cannot make them cross. The gap along a straight path is convex in t,
// so once it stops shrinking it never shrinks again.
bool Sweep(const WorldShape& a0, const glm::vec3& motion, const WorldShape& b, float skin, float& tOut,
           glm::vec3& normalOut) {
  const float eps = 1e-5f * glm::length(motion) + 1e-12f;
  WorldShape a = a0;
  float t = 0.0f;
  Separation s;
  for (int iter = 0; iter < 24; ++iter) {
    s = Separate(a, b);
    float closing = -glm::dot(motion, s.normal);
    if (closing <= eps) return false;
    if (s.distance <= skin) {
      tOut = t;
      normalOut = s.normal;
      return true;
    }
    t += (s.distance - 0.5f * skin) / closing;
    if (t > 1.0f) return false;
    a.center = a0.center + motion * t;
  }
  tOut = t;
  normalOut = s.normal;
  return true;
}

// Keeps the rest of a move out of every plane hit so far: slide along one, run along the crease
// of two, stop in the corner of three.
glm::vec3 ClipToPlanes(glm::vec3 rest, const glm::vec3& n, glm::vec3 (&planes)[3], int& count) {
  bool known = false;
  for (int i = 0; i < count; ++i) known = known || glm::dot(planes[i], n) > 0.999f;
  if (!known) {
    if (count == 3) return glm::vec3(0.0f);
    planes[count++] = n;
  }
  float into = glm::dot(rest, n);
  if (into < 0.0f) rest -= n * into;
  for (int i = 0; i < count; ++i) {
    if (glm::dot(planes[i], n) > 0.999f || glm::dot(rest, planes[i]) >= -1e-6f) continue;
    glm::vec3 crease = glm::cross(n, planes[i]);
    float len = glm::length(crease);
    if (len < 1e-6f) return glm::vec3(0.0f);
    crease /= len;
    rest = crease * glm::dot(rest, crease);
    for (int j = 0; j < count; ++j) {
      if (j == i || glm::dot(planes[j], n) > 0.999f) continue;
      if (glm::dot(rest, planes[j]) < -1e-6f) return glm::vec3(0.0f);
    }
    return rest;
  }
  return rest;
}

}  // namespace

struct World::Impl {
  struct Hot {  // read by every query
    Aabb aabb;
    std::uint32_t body = kNone;
    std::uint8_t layer = 0;
    std::uint8_t flags = 0;
  };
  struct Cold {
    Shape shape;
    Pose pose;
    WorldShape world;
    std::uint64_t userData = 0;
    std::uint32_t generation = 0;
  };
  struct Body {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    bool kinematic = false;
    bool gravity = true;
    bool alive = false;
    std::uint32_t generation = 0;
    std::vector<std::uint32_t> colliders;
  };

  WorldSettings settings;
  SpatialGrid grid;
  std::vector<Hot> hot;
  std::vector<Cold> cold;
  std::vector<Body> bodies;
  std::vector<std::uint32_t> freeColliders;
  std::vector<std::uint32_t> freeBodies;
  std::size_t liveColliders = 0;
  std::size_t liveBodies = 0;
  std::uint32_t matrix[kLayerCount];
  std::vector<std::uint64_t> pairs;  // sorted, overlapping after the last step
  std::vector<std::uint64_t> nextPairs;
  std::vector<TriggerEvent> events;
  StepStats stats;
  std::vector<std::uint32_t> solids;
  std::vector<std::uint32_t> candidates;

  explicit Impl(const WorldSettings& s) : settings(s), grid(s.cellSizeMeters) {
    if (!(settings.skinMeters >= 0.0f) || !std::isfinite(settings.skinMeters)) settings.skinMeters = 0.005f;
    if (!(settings.maxDepenetrationSpeed >= 0.0f)) settings.maxDepenetrationSpeed = 10.0f;
    if (!Finite(settings.gravity)) settings.gravity = glm::vec3(0.0f, -9.81f, 0.0f);
    settings.slideIterations = std::clamp(settings.slideIterations, 1, 16);
    std::fill(std::begin(matrix), std::end(matrix), kAllLayers);
  }

  bool UsesGrid() const { return settings.broadphase == Broadphase::Grid; }

  bool Valid(ColliderId id) const {
    return id.index < hot.size() && (hot[id.index].flags & kAlive) && cold[id.index].generation == id.generation;
  }
  bool Valid(BodyId id) const {
    return id.index < bodies.size() && bodies[id.index].alive && bodies[id.index].generation == id.generation;
  }
  ColliderId IdOf(std::uint32_t index) const { return {index, cold[index].generation}; }

  bool Collide(std::uint32_t a, std::uint32_t b) const { return (matrix[hot[a].layer] >> hot[b].layer) & 1u; }

  // Visits colliders that are alive, enabled and whose bounds overlap `box`.
  template <class F>
  void ForEachNear(const Aabb& box, F&& f) {
    if (UsesGrid()) {
      grid.Query(box, [&](std::uint32_t id) {
        if (AabbOverlap(hot[id].aabb, box)) f(id);
      });
      return;
    }
    for (std::uint32_t id = 0; id < hot.size(); ++id)
      if ((hot[id].flags & (kAlive | kEnabled)) == (kAlive | kEnabled) && AabbOverlap(hot[id].aabb, box)) f(id);
  }

  void Refresh(std::uint32_t c) {
    cold[c].world = PlaceShape(cold[c].shape, cold[c].pose);
    hot[c].aabb = BoundsOf(cold[c].world);
    if (UsesGrid() && grid.Contains(c)) grid.Update(c, hot[c].aabb);
  }

  void DropPairsOf(std::uint32_t c) {
    std::erase_if(pairs, [c](std::uint64_t key) { return std::uint32_t(key >> 32) == c || std::uint32_t(key) == c; });
  }

  void Translate(Body& b, const glm::vec3& d) {
    b.position += d;
    for (std::uint32_t c : b.colliders) {
      cold[c].pose.position += d;
      cold[c].world.center += d;
      hot[c].aabb.min += d;
      hot[c].aabb.max += d;
    }
  }

  void SyncGrid(const Body& b) {
    if (!UsesGrid()) return;
    for (std::uint32_t c : b.colliders)
      if (grid.Contains(c)) grid.Update(c, hot[c].aabb);
  }

  void Detach(std::uint32_t c) {
    std::uint32_t bi = hot[c].body;
    if (bi == kNone) return;
    auto& list = bodies[bi].colliders;
    list.erase(std::find(list.begin(), list.end(), c));
    hot[c].body = kNone;
  }

  void MoveBody(std::uint32_t bi, float dt) {
    Body& b = bodies[bi];
    if (b.gravity) b.velocity += settings.gravity * dt;
    if (!Finite(b.velocity)) b.velocity = glm::vec3(0.0f);
    glm::vec3 motion = b.velocity * dt;

    solids.clear();
    for (std::uint32_t c : b.colliders)
      if ((hot[c].flags & (kEnabled | kTrigger)) == kEnabled) solids.push_back(c);
    if (solids.empty()) {
      Translate(b, motion);
      SyncGrid(b);
      return;
    }

    // Everything a path of this length could reach, whatever turns the slide takes.
    const float skin = settings.skinMeters;
    Aabb reach = hot[solids[0]].aabb;
    for (std::uint32_t s : solids) {
      reach.min = glm::min(reach.min, hot[s].aabb.min);
      reach.max = glm::max(reach.max, hot[s].aabb.max);
    }
    reach = Grow(reach, glm::length(motion) + 2.0f * skin);
    candidates.clear();
    ForEachNear(reach, [&](std::uint32_t id) {
      const Hot& o = hot[id];
      if (o.body == bi || (o.flags & kTrigger)) return;
      for (std::uint32_t s : solids)
        if (Collide(s, id)) {
          candidates.push_back(id);
          return;
        }
    });
    if (candidates.empty()) {
      Translate(b, motion);
      SyncGrid(b);
      return;
    }
    // Index order makes the outcome independent of how the broadphase lists them.
    std::sort(candidates.begin(), candidates.end());

    float budget = settings.maxDepenetrationSpeed * dt;
    for (std::uint32_t c : candidates) {
      for (std::uint32_t s : solids) {
        if (budget <= 0.0f || !Collide(s, c) || !AabbOverlap(hot[s].aabb, hot[c].aabb)) continue;
        Separation sep = Separate(cold[s].world, cold[c].world);
        if (sep.distance >= 0.0f) continue;
        float push = std::min(-sep.distance + 0.5f * skin, budget);
        budget -= push;
        Translate(b, sep.normal * push);
        float into = glm::dot(motion, sep.normal);
        if (into < 0.0f) motion -= sep.normal * into;
        into = glm::dot(b.velocity, sep.normal);
        if (into < 0.0f) b.velocity -= sep.normal * into;
        ++stats.depenetrations;
      }
    }

    glm::vec3 planes[3];
    int planeCount = 0;
    glm::vec3 rest = motion;
    for (int iter = 0; iter < settings.slideIterations; ++iter) {
      if (glm::dot(rest, rest) <= 1e-14f) break;
      float bestT = 2.0f;
      glm::vec3 bestNormal(0.0f);
      for (std::uint32_t s : solids) {
        Aabb swept = Grow(Swept(hot[s].aabb, rest), skin);
        for (std::uint32_t c : candidates) {
          if (!Collide(s, c) || !AabbOverlap(swept, hot[c].aabb)) continue;
          float t;
          glm::vec3 n;
          if (Sweep(cold[s].world, rest, cold[c].world, skin, t, n) && t < bestT) {
            bestT = t;
            bestNormal = n;
          }
        }
      }
      if (bestT > 1.0f) {
        Translate(b, rest);
        rest = glm::vec3(0.0f);
        break;
      }
      Translate(b, rest * bestT);
      rest *= 1.0f - bestT;
      ++stats.slideHits;
      float into = glm::dot(b.velocity, bestNormal);
      if (into < 0.0f) b.velocity -= bestNormal * into;
      rest = ClipToPlanes(rest, bestNormal, planes, planeCount);
    }
    SyncGrid(b);
  }

  // A pair is tracked when one side is a trigger, one side belongs to a body and the layers
  // collide. Each pair is found once: from the body side, and between two bodies from the
  // collider with the lower index.
  void UpdateTriggers() {
    nextPairs.clear();
    for (std::uint32_t bi = 0; bi < bodies.size(); ++bi) {
      if (!bodies[bi].alive) continue;
      for (std::uint32_t c : bodies[bi].colliders) {
        const Hot& hc = hot[c];
        if (!(hc.flags & kEnabled)) continue;
        ForEachNear(Grow(hc.aabb, kTouchUnits), [&](std::uint32_t id) {
          const Hot& o = hot[id];
          if (o.body == bi || !((hc.flags | o.flags) & kTrigger)) return;
          if (o.body != kNone && id < c) return;
          if (!Collide(c, id)) return;
          if (Overlaps(cold[c].world, cold[id].world)) nextPairs.push_back(PairKey(c, id));
        });
      }
    }
    std::sort(nextPairs.begin(), nextPairs.end());
    nextPairs.erase(std::unique(nextPairs.begin(), nextPairs.end()), nextPairs.end());

    auto event = [&](TriggerEvent::Kind kind, std::uint64_t key) {
      events.push_back({kind, IdOf(std::uint32_t(key >> 32)), IdOf(std::uint32_t(key))});
    };
    std::size_t i = 0, j = 0;
    while (i < pairs.size() || j < nextPairs.size()) {
      if (j == nextPairs.size() || (i < pairs.size() && pairs[i] < nextPairs[j])) {
        event(TriggerEvent::Kind::Exit, pairs[i++]);
      } else if (i == pairs.size() || nextPairs[j] < pairs[i]) {
        ++j;
      } else {
        ++i;
        ++j;
      }
    }
    i = j = 0;
    while (j < nextPairs.size()) {
      if (i < pairs.size() && pairs[i] < nextPairs[j]) {
        ++i;
      } else if (i < pairs.size() && pairs[i] == nextPairs[j]) {
        ++i;
        ++j;
      } else {
        event(TriggerEvent::Kind::Enter, nextPairs[j++]);
      }
    }
    pairs.swap(nextPairs);
    stats.triggerPairs = int(pairs.size());
  }
};

World::World(const WorldSettings& settings) : impl_(std::make_unique<Impl>(settings)) {}
World::~World() = default;
World::World(World&&) noexcept = default;
World& World::operator=(World&&) noexcept = default;

const WorldSettings& World::Settings() const { return impl_->settings; }

BodyId World::AddBody(const BodyDesc& desc) {
  Impl& m = *impl_;
  std::uint32_t index;
  if (!m.freeBodies.empty()) {
    index = m.freeBodies.back();
    m.freeBodies.pop_back();
  } else {
    index = std::uint32_t(m.bodies.size());
    m.bodies.emplace_back();
  }
  Impl::Body& b = m.bodies[index];
  b.position = Finite(desc.position) ? desc.position : glm::vec3(0.0f);
  b.velocity = Finite(desc.velocity) ? desc.velocity : glm::vec3(0.0f);
  b.kinematic = desc.isKinematic;
  b.gravity = desc.useGravity;
  b.alive = true;
  b.colliders.clear();
  ++m.liveBodies;
  return {index, b.generation};
}

void World::RemoveBody(BodyId id) {
  Impl& m = *impl_;
  if (!m.Valid(id)) return;
  Impl::Body& b = m.bodies[id.index];
  for (std::uint32_t c : b.colliders) m.hot[c].body = kNone;
  b.colliders.clear();
  b.alive = false;
  ++b.generation;
  m.freeBodies.push_back(id.index);
  --m.liveBodies;
}

bool World::IsValid(BodyId id) const { return impl_->Valid(id); }

glm::vec3 World::BodyPosition(BodyId id) const {
  return impl_->Valid(id) ? impl_->bodies[id.index].position : glm::vec3(0.0f);
}

void World::SetBodyPosition(BodyId id, const glm::vec3& position) {
  Impl& m = *impl_;
  if (!m.Valid(id) || !Finite(position)) return;
  Impl::Body& b = m.bodies[id.index];
  m.Translate(b, position - b.position);
  b.position = position;
  m.SyncGrid(b);
}

glm::vec3 World::BodyVelocity(BodyId id) const {
  return impl_->Valid(id) ? impl_->bodies[id.index].velocity : glm::vec3(0.0f);
}

void World::SetBodyVelocity(BodyId id, const glm::vec3& velocity) {
  if (impl_->Valid(id)) impl_->bodies[id.index].velocity = Finite(velocity) ? velocity : glm::vec3(0.0f);
}

bool World::BodyIsKinematic(BodyId id) const { return impl_->Valid(id) && impl_->bodies[id.index].kinematic; }

void World::SetBodyKinematic(BodyId id, bool isKinematic) {
  if (impl_->Valid(id)) impl_->bodies[id.index].kinematic = isKinematic;
}

bool World::BodyUsesGravity(BodyId id) const { return impl_->Valid(id) && impl_->bodies[id.index].gravity; }

void World::SetBodyGravity(BodyId id, bool useGravity) {
  if (impl_->Valid(id)) impl_->bodies[id.index].gravity = useGravity;
}

ColliderId World::AddCollider(const ColliderDesc& desc) {
  Impl& m = *impl_;
  std::uint32_t index;
  if (!m.freeColliders.empty()) {
    index = m.freeColliders.back();
    m.freeColliders.pop_back();
  } else {
    index = std::uint32_t(m.hot.size());
    m.hot.emplace_back();
    m.cold.emplace_back();
  }
  Impl::Cold& c = m.cold[index];
  Impl::Hot& h = m.hot[index];
  c.shape = desc.shape;
  c.pose = desc.pose;
  if (!Finite(c.pose.position)) c.pose.position = glm::vec3(0.0f);
  c.userData = desc.userData;
  h.layer = std::uint8_t(CleanLayer(desc.layer));
  h.flags = std::uint8_t(kAlive | (desc.enabled ? kEnabled : 0) | (desc.isTrigger ? kTrigger : 0));
  h.body = kNone;
  if (m.Valid(desc.body)) {
    h.body = desc.body.index;
    m.bodies[desc.body.index].colliders.push_back(index);
  }
  c.world = PlaceShape(c.shape, c.pose);
  h.aabb = BoundsOf(c.world);
  if (desc.enabled && m.UsesGrid()) m.grid.Insert(index, h.aabb);
  ++m.liveColliders;
  return {index, c.generation};
}

void World::RemoveCollider(ColliderId id) {
  Impl& m = *impl_;
  if (!m.Valid(id)) return;
  std::uint32_t c = id.index;
  m.Detach(c);
  if (m.UsesGrid()) m.grid.Remove(c);
  m.DropPairsOf(c);
  m.hot[c] = Impl::Hot{};
  ++m.cold[c].generation;
  m.freeColliders.push_back(c);
  --m.liveColliders;
}

bool World::IsValid(ColliderId id) const { return impl_->Valid(id); }

ColliderDesc World::Collider(ColliderId id) const {
  const Impl& m = *impl_;
  ColliderDesc d;
  if (!m.Valid(id)) return d;
  const Impl::Cold& c = m.cold[id.index];
  const Impl::Hot& h = m.hot[id.index];
  d.shape = c.shape;
  d.pose = c.pose;
  if (h.body != kNone) d.body = {h.body, m.bodies[h.body].generation};
  d.layer = h.layer;
  d.isTrigger = h.flags & kTrigger;
  d.enabled = h.flags & kEnabled;
  d.userData = c.userData;
  return d;
}

WorldShape World::ColliderWorldShape(ColliderId id) const {
  return impl_->Valid(id) ? impl_->cold[id.index].world : WorldShape{};
}

void World::SetColliderPose(ColliderId id, const Pose& pose) {
  Impl& m = *impl_;
  if (!m.Valid(id) || !Finite(pose.position)) return;
  m.cold[id.index].pose = pose;
  m.Refresh(id.index);
}

void World::SetColliderShape(ColliderId id, const Shape& shape) {
  Impl& m = *impl_;
  if (!m.Valid(id)) return;
  m.cold[id.index].shape = shape;
  m.Refresh(id.index);
}

void World::SetColliderEnabled(ColliderId id, bool enabled) {
  Impl& m = *impl_;
  if (!m.Valid(id)) return;
  Impl::Hot& h = m.hot[id.index];
  if (bool(h.flags & kEnabled) == enabled) return;
  if (enabled) {
    h.flags |= kEnabled;
    if (m.UsesGrid()) m.grid.Insert(id.index, h.aabb);
  } else {
    h.flags &= std::uint8_t(~kEnabled);
    if (m.UsesGrid()) m.grid.Remove(id.index);
    m.DropPairsOf(id.index);
  }
}

void World::SetColliderTrigger(ColliderId id, bool isTrigger) {
  if (!impl_->Valid(id)) return;
  std::uint8_t& flags = impl_->hot[id.index].flags;
  flags = std::uint8_t(isTrigger ? (flags | kTrigger) : (flags & ~kTrigger));
}

void World::SetColliderLayer(ColliderId id, int layer) {
  if (impl_->Valid(id)) impl_->hot[id.index].layer = std::uint8_t(CleanLayer(layer));
}

void World::SetColliderBody(ColliderId id, BodyId body) {
  Impl& m = *impl_;
  if (!m.Valid(id)) return;
  m.Detach(id.index);
  if (m.Valid(body)) {
    m.hot[id.index].body = body.index;
    m.bodies[body.index].colliders.push_back(id.index);
  }
}

void World::SetColliderUserData(ColliderId id, std::uint64_t userData) {
  if (impl_->Valid(id)) impl_->cold[id.index].userData = userData;
}

void World::SetLayersCollide(int a, int b, bool collide) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return;
  Impl& m = *impl_;
  if (collide) {
    m.matrix[a] |= 1u << b;
    m.matrix[b] |= 1u << a;
  } else {
    m.matrix[a] &= ~(1u << b);
    m.matrix[b] &= ~(1u << a);
  }
}

bool World::LayersCollide(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return (impl_->matrix[a] >> b) & 1u;
}

void World::Step(float dt) {
  Impl& m = *impl_;
  m.events.clear();
  m.stats = {};
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  for (std::uint32_t bi = 0; bi < m.bodies.size(); ++bi)
    if (m.bodies[bi].alive && !m.bodies[bi].kinematic) m.MoveBody(bi, dt);
  m.UpdateTriggers();
}

std::span<const TriggerEvent> World::TriggerEvents() const { return impl_->events; }

const StepStats& World::LastStepStats() const { return impl_->stats; }

void World::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                       std::uint32_t layerMask, bool queriesHitTriggers, std::vector<ColliderId>& hits) const {
  Shape box;
  box.kind = ShapeKind::Box;
  box.halfExtents = halfExtents;
  OverlapShape(PlaceShape(box, Pose{center, rotation}), layerMask, queriesHitTriggers, hits);
}

void World::OverlapShape(const WorldShape& shape, std::uint32_t layerMask, bool queriesHitTriggers,
                         std::vector<ColliderId>& hits) const {
  Impl& m = *impl_;
  hits.clear();
  if (!Finite(shape.center)) return;
  std::vector<std::uint32_t>& found = m.candidates;
  found.clear();
  m.ForEachNear(Grow(BoundsOf(shape), kTouchUnits), [&](std::uint32_t id) {
    const Impl::Hot& o = m.hot[id];
    if (!((layerMask >> o.layer) & 1u)) return;
    if ((o.flags & kTrigger) && !queriesHitTriggers) return;
    if (Overlaps(shape, m.cold[id].world)) found.push_back(id);
  });
  std::sort(found.begin(), found.end());
  hits.reserve(found.size());
  for (std::uint32_t id : found) hits.push_back(m.IdOf(id));
}

std::size_t World::BodyCount() const { return impl_->liveBodies; }
std::size_t World::ColliderCount() const { return impl_->liveColliders; }

}  // namespace floe::physics
