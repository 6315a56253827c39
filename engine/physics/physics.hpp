#pragma once

// Physics. Two layers in one header:
//  - floe::physics: shapes, overlap tests and a fixed-step world that moves bodies by velocity,
//    slides them along solid colliders, tracks trigger pairs (enter/exit) and answers box overlap
//    queries. Plain data and functions; no scene, no window.
//  - floe: the components (Rigidbody, BoxCollider, SphereCollider, CapsuleCollider), the system
//    that runs the simulation in the frame loop and calls OnTriggerEnter / OnTriggerExit, and the
//    Physics queries game code uses.
// Single-threaded: nothing here may be called from two threads at once (queries reuse scratch
// memory).

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "engine/data/data.hpp"

namespace floe::physics {

// ---------------------------------------------------------------------------------------------
// Shapes

enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule };

// A collider's shape in the frame of its pose, already scaled to world units.
struct Shape {
    ShapeKind kind = ShapeKind::Box;
    // Offset of the shape's centre from the pose origin, in the pose's frame.
    glm::vec3 center{0.0f};
    // Box: half size along each local axis; negative or NaN counts as 0.
    glm::vec3 halfExtents{0.5f};
    // Sphere, Capsule; negative or NaN counts as 0.
    float radius = 0.5f;
    // Capsule: full length including both caps; below 2 * radius it is a sphere.
    float height = 2.0f;
    // Capsule: local axis of its length, 0 = X, 1 = Y, 2 = Z; anything else is Y.
    int direction = 1;
};

// Where an owner sits in the world: position in units, rotation as a unit quaternion.
struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Axis-aligned bounds in world units.
struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

// A shape placed in the world: a core (an oriented box that may be flat, a segment or a point)
// grown by a radius. Box: core = the box, radius 0. Sphere: core = its centre. Capsule: core = the
// segment between its cap centres.
struct WorldShape {
    ShapeKind kind = ShapeKind::Box;
    glm::vec3 center{0.0f};  // world centre, units
    glm::mat3 axes{1.0f};    // columns: the shape's local X, Y, Z axes in world space (unit)
    glm::vec3 coreHalfExtents{0.0f};  // half extents of the core along `axes`, units (>= 0)
    float radius = 0.0f;              // units (>= 0)
};

// Places `shape` at `pose`. A non-unit rotation is normalised; a zero one counts as identity.
WorldShape PlaceShape(const Shape& shape, const Pose& pose);

// Tight bounds of a placed shape.
Aabb BoundsOf(const WorldShape& shape);

// Signed distance between two placed shapes and the direction to push `a` out of / away from `b`.
struct Separation {
    float distance = 0.0f;      // gap in units; negative is the penetration depth
    glm::vec3 normal{0, 1, 0};  // unit, points from b towards a
};

// Exact for every pair of box, sphere and capsule (up to float rounding).
Separation Separate(const WorldShape& a, const WorldShape& b);

// True when the shapes overlap or touch (gap within 1e-5 units).
bool Overlaps(const WorldShape& a, const WorldShape& b);

// ---------------------------------------------------------------------------------------------
// World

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
    // Static grid for colliders that stay put, hash grid for those that move, sweep and prune
    // for bodies: cost follows what is near.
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

namespace floe {

class Rigidbody;
class PhysicsSystem;

// ---------------------------------------------------------------------------------------------
// Components

// Base of the collider components. The shape follows its object's world position, rotation and
// scale; it takes part while the component is enabled and the object active, on the object's
// layer. It moves with the Rigidbody on its object or nearest ancestor, if any. Disabling,
// deactivating or destroying it ends its trigger contacts without OnTriggerExit.
class Collider : public Component {
  public:
    Vec3 center{0, 0, 0};    // shape centre in the object's local space (scales with the object)
    bool isTrigger = false;  // never blocks; reports OnTriggerEnter / OnTriggerExit instead

    // The rigid body this collider moves with (as of the last physics step or query), or nullptr.
    Rigidbody* attachedRigidbody() const { return body_.Get(); }
    // World bounds of the shape as the simulation holds it (zero while not taking part).
    physics::Aabb bounds() const;

    void OnEnable() override;
    void OnDisable() override;

    // The shape in the object's frame, scaled by its world scale `lossyScale`.
    virtual physics::Shape ScaledShape(const Vec3& lossyScale) const = 0;
    // What is wrong with the field values ("size: expected ..."), or empty. Bad values are
    // used as 0 (a capsule direction as Y) and logged once.
    virtual std::string Problem() const { return {}; }

  private:
    friend class PhysicsSystem;
    physics::ColliderId id_;
    physics::BodyId bodyId_;
    Ref<Rigidbody> body_;
    std::uint64_t poseVersion_ = 0;
    std::uint64_t bodyEpoch_ = 0;
    physics::Shape shape_;
    Vec3 scale_{1, 1, 1};
    int layer_ = 0;
    bool trigger_ = false;
    bool reported_ = false;  // bad values were logged once
};

// An oriented box of `size` (full edge lengths in local units) around `center`.
class BoxCollider final : public Collider {
  public:
    FLOE_COMPONENT(BoxCollider)
    Vec3 size{1, 1, 1};
    physics::Shape ScaledShape(const Vec3& lossyScale) const override;
    std::string Problem() const override;
    static void Describe(TypeBuilder<BoxCollider>& t);
};

// A sphere of `radius` (local units, scaled by the largest axis of the object's scale).
class SphereCollider final : public Collider {
  public:
    FLOE_COMPONENT(SphereCollider)
    float radius = 0.5f;
    physics::Shape ScaledShape(const Vec3& lossyScale) const override;
    std::string Problem() const override;
    static void Describe(TypeBuilder<SphereCollider>& t);
};

// A capsule along local axis `direction` (0 = X, 1 = Y, 2 = Z): `height` is its full length
// including both caps; below 2 * radius it is a sphere.
class CapsuleCollider final : public Collider {
  public:
    FLOE_COMPONENT(CapsuleCollider)
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
    physics::Shape ScaledShape(const Vec3& lossyScale) const override;
    std::string Problem() const override;
    static void Describe(TypeBuilder<CapsuleCollider>& t);
};

// A rigid body: each physics step it moves its object by `velocity` and slides along the solid
// colliders in the way (the part of the velocity into a wall is removed). Kinematic bodies are
// moved only through their transform and ignore velocity and gravity; they still block other
// bodies and count as bodies for trigger contacts. Moving the transform directly teleports.
class Rigidbody final : public Component {
  public:
    FLOE_COMPONENT(Rigidbody)
    Vec3 velocity{0, 0, 0};  // units per second, world axes
    bool isKinematic = false;
    bool useGravity = true;  // gravity is 9.81 units/s^2 downwards

    void OnEnable() override;
    void OnDisable() override;
    static void Describe(TypeBuilder<Rigidbody>& t);

  private:
    friend class PhysicsSystem;
    physics::BodyId id_;
    std::uint64_t poseVersion_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The system in the frame loop

// Runs the simulation after the components' FixedUpdate of each physics step, then calls
// OnTriggerEnter / OnTriggerExit on every component of both objects of each contact (and of the
// rigid body's object when the collider sits on a child). Contacts count only when one side
// has a rigid body. Calls of one step come exits first, then enters, in a fixed order.
// Settings from the build settings: "queriesHitTriggers" (bool) and the optional
// "ignoreLayerCollisions": [["LayerA", "LayerB"], ...].
class PhysicsSystem final : public WorldSystem {
  public:
    PhysicsSystem();
    void OnPhysicsStep(World& world, float stepSeconds) override;

    // Pushes every collider's and body's transform and fields into the simulation (done before
    // each step and each query).
    void SyncTransforms();
    // Colliders on `layerMask` layers overlapping or touching the box, in a fixed order.
    std::vector<Collider*> OverlapBox(const Vec3& center, const Vec3& halfExtents,
                                      const Quat& rotation, std::uint32_t layerMask,
                                      bool queriesHitTriggers);

    physics::World& simulation() { return sim_; }
    bool queriesHitTriggers = true;

  private:
    friend class Collider;
    friend class Rigidbody;
    void Add(Collider& c);
    void Remove(Collider& c);
    void Add(Rigidbody& rb);
    void Remove(Rigidbody& rb);
    void Sync(Collider& c);
    Rigidbody* BodyFor(const Collider& c) const;
    Collider* Find(physics::ColliderId id) const;
    void Deliver(Collider& self, Collider& other, bool enter);

    physics::World sim_;
    std::vector<Collider*> colliders_;  // by simulation index
    std::vector<Rigidbody*> bodies_;    // by simulation index
    std::uint64_t bodyEpoch_ = 1;       // bumped whenever a rigid body comes or goes
    std::vector<physics::TriggerEvent> events_;
    std::vector<physics::ColliderId> hits_;
    std::vector<glm::vec3> before_;
};

// Physics queries and settings of the current world, as game code calls them.
struct Physics {
    // Colliders on `layerMask` layers that overlap or touch the box (half extents in units,
    // rotation of the box); triggers count as queriesHitTriggers() says.
    static std::vector<Collider*> OverlapBox(const Vec3& center, const Vec3& halfExtents,
                                             const Quat& rotation = Quat(1, 0, 0, 0),
                                             LayerMask layerMask = LayerMask{physics::kAllLayers});
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
    // Layers 0..31; other values are ignored.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
};

// Registers Rigidbody, BoxCollider, SphereCollider and CapsuleCollider for scene data, and a
// check that rejects negative sizes and bad capsule directions in scene files.
void RegisterPhysicsComponents(TypeRegistry& registry);

}  // namespace floe
