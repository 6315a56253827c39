#pragma once

// The simulation: a fixed-step world that moves bodies by velocity, slides them along solid
// colliders, tracks trigger pairs (enter/exit) and answers overlap queries. Plain data and
// functions over GLM; the scene components in physics_components.hpp drive it.
// Single-threaded: nothing here may be called from two threads at once (queries reuse scratch
// memory).

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "engine/physics/shapes.hpp"

namespace floe::physics {

constexpr int kLayerCount = 32;
constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

// Handles stay safe to use after removal: a stale handle is ignored by setters, reads as defaults
// from getters and reports false from IsValid.
struct BodyId {
    std::uint32_t index = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t generation = 0;
    explicit operator bool() const { return index != std::numeric_limits<std::uint32_t>::max(); }
    friend bool operator==(BodyId, BodyId) = default;
};

struct ColliderId {
    std::uint32_t index = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t generation = 0;
    explicit operator bool() const { return index != std::numeric_limits<std::uint32_t>::max(); }
    friend bool operator==(ColliderId, ColliderId) = default;
};

enum class Broadphase : std::uint8_t {
    // A static grid for colliders that stay put, a hash grid for those that move, and per body
    // kept lists of what is near it and of the bodies it may meet: cost follows what moves.
    Grid,
    // Every pair, for reference runs in tests and benchmarks; same results, far slower.
    AllPairs,
};

struct WorldSettings {
    // Units/s^2, applied to dynamic bodies with gravity on.
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    // Grid cell edge; about the size of a typical collider works best.
    float cellSizeMeters = 4.0f;
    // Hits handled per body and step; the rest of the move is dropped after that many (1..16).
    int slideIterations = 4;
    // Gap that moving bodies keep from solid colliders.
    float skinMeters = 0.005f;
    // Units/s at which a body found overlapping a solid collider is pushed out.
    float maxDepenetrationSpeed = 10.0f;
    Broadphase broadphase = Broadphase::Grid;
};

// A rigid body. Dynamic bodies move by velocity each step and slide along solid colliders.
// Kinematic bodies are moved only by their owner (SetBodyPosition); they block dynamic bodies and
// count as bodies for trigger events.
struct BodyDesc {
    glm::vec3 position{0.0f};  // world position of the owner, units
    glm::vec3 velocity{0.0f};  // units/s
    bool isKinematic = false;
    bool useGravity = true;
};

// A collider. Solid colliders block dynamic bodies; triggers never block and report enter/exit
// with other colliders when at least one of the two belongs to a body.
struct ColliderDesc {
    Shape shape;
    Pose pose;      // world pose of the owner; moves along with its body
    BodyId body;    // empty: a static collider
    int layer = 0;  // 0..31; out-of-range values count as layer 0
    bool isTrigger = false;
    bool enabled = true;  // a disabled collider takes part in nothing
    std::uint64_t userData = 0;
};

struct TriggerEvent {
    enum class Kind : std::uint8_t { Enter, Exit };
    Kind kind = Kind::Enter;
    ColliderId a;  // the collider with the lower index
    ColliderId b;
};

// Counters of the last step, for tests and benchmarks.
struct StepStats {
    int slideHits = 0;       // times a body was stopped by a solid collider and slid on
    int depenetrations = 0;  // pushes out of an overlap
    int triggerPairs = 0;    // trigger pairs overlapping after the step
};

class World {
  public:
    explicit World(const WorldSettings& settings = {});
    ~World();
    World(World&&) noexcept;
    World& operator=(World&&) noexcept;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    const WorldSettings& Settings() const;

    // Bodies.
    BodyId AddBody(const BodyDesc& desc);
    // Removes a body; its colliders stay where they are, as colliders without a body.
    void RemoveBody(BodyId body);
    bool IsValid(BodyId body) const;
    glm::vec3 BodyPosition(BodyId body) const;
    // Teleports the body and its colliders (no sweep; overlaps are resolved by later steps).
    void SetBodyPosition(BodyId body, const glm::vec3& position);
    glm::vec3 BodyVelocity(BodyId body) const;
    // A non-finite velocity is stored as zero.
    void SetBodyVelocity(BodyId body, const glm::vec3& velocityPerSecond);
    bool BodyIsKinematic(BodyId body) const;
    void SetBodyKinematic(BodyId body, bool isKinematic);
    bool BodyUsesGravity(BodyId body) const;
    void SetBodyGravity(BodyId body, bool useGravity);

    // Colliders.
    ColliderId AddCollider(const ColliderDesc& desc);
    // Removes a collider; its trigger pairs end without exit events.
    void RemoveCollider(ColliderId collider);
    bool IsValid(ColliderId collider) const;
    // Current description (pose follows the body); defaults for a stale handle.
    ColliderDesc ColliderInfo(ColliderId collider) const;
    WorldShape ColliderWorldShape(ColliderId collider) const;
    void SetColliderPose(ColliderId collider, const Pose& pose);
    void SetColliderShape(ColliderId collider, const Shape& shape);
    // Disabling ends the collider's trigger pairs without exit events, like removal.
    void SetColliderEnabled(ColliderId collider, bool enabled);
    void SetColliderTrigger(ColliderId collider, bool isTrigger);
    void SetColliderLayer(ColliderId collider, int layer);
    // Attaches the collider to a body (or detaches it with an empty id).
    void SetColliderBody(ColliderId collider, BodyId body);
    void SetColliderUserData(ColliderId collider, std::uint64_t userData);

    // Collision matrix between layers (symmetric). Default: every layer collides with every layer.
    // Pairs whose layers do not collide neither block nor trigger. Out-of-range layers are ignored.
    void SetLayersCollide(int layerA, int layerB, bool collide);
    bool LayersCollide(int layerA, int layerB) const;

    // One fixed step of `dtSeconds` (> 0; other values do nothing): gravity, moves with sliding,
    // then trigger pairs. The events of the step replace the previous ones.
    void Step(float dtSeconds);
    // Events of the last step: exits first, then enters, each in order of (a, b) index.
    std::span<const TriggerEvent> TriggerEvents() const;
    const StepStats& LastStepStats() const;

    // Colliders on layers in `layerMask` that overlap or touch the box, in order of index.
    // Triggers count only when `queriesHitTriggers`. Disabled colliders never count.
    void OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                    const glm::quat& rotation, std::uint32_t layerMask, bool queriesHitTriggers,
                    std::vector<ColliderId>& hits) const;
    // Same for any placed shape.
    void OverlapShape(const WorldShape& shape, std::uint32_t layerMask, bool queriesHitTriggers,
                      std::vector<ColliderId>& hits) const;

    std::size_t BodyCount() const;
    std::size_t ColliderCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace floe::physics
