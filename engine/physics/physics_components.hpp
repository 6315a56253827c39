#pragma once

// The physics components (Rigidbody, BoxCollider, SphereCollider, CapsuleCollider), the system
// that runs the simulation in the frame loop and calls OnTriggerEnter / OnTriggerExit, and the
// Physics queries game code uses. The simulation itself is in world.hpp.

#include <string>
#include <vector>

#include "engine/data/data.hpp"
#include "engine/physics/world.hpp"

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
