// Glue between the scene and the simulation: components register themselves while active, the
// system copies transforms and fields in before each step and query, writes body positions and
// velocities back after a step, and turns trigger events into calls on the objects' components.

#include "engine/physics/physics_components.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace floe {
namespace {

PhysicsSystem& SystemOf(const Component& c) {
    return c.world().System<PhysicsSystem>();
}

float MaxAbs(float a, float b) {
    return std::max(std::abs(a), std::abs(b));
}

// Exact float comparison is enough here: both sides come from the same ScaledShape formula, so
// unchanged fields and scale give equal values, while a small real change still counts as one.
bool SameShape(const physics::Shape& a, const physics::Shape& b) {
    return a.kind == b.kind && a.center == b.center && a.halfExtents == b.halfExtents &&
           a.radius == b.radius && a.height == b.height && a.direction == b.direction;
}

// NaN fails the first test because comparisons with it are false; positive infinity passes that
// one and is stopped by isfinite. Zero is accepted.
bool NonNegative(float v) {
    return v >= 0.0f && std::isfinite(v);
}

std::string Text(const Vec3& v) {
    std::ostringstream out;
    out << "[" << v.x << ", " << v.y << ", " << v.z << "]";
    return out.str();
}

// The fields every collider has (declared on the base, hence the explicit field types).
template <class T>
void DescribeCollider(TypeBuilder<T>& t) {
    // The `template` keyword is required because the type of `t` depends on T; without it the `<`
    // would parse as less-than.
    t.template Field<Vec3>("center", &T::center).template Field<bool>("isTrigger", &T::isTrigger);
}

// Depth first, an object's own colliders before those of its children. Active state is not looked
// at, so colliders on switched-off objects are visited too.
void VisitColliders(GameObject& go, const std::function<void(Collider&)>& visit) {
    for (const auto& c : go.components())
        if (auto* collider = dynamic_cast<Collider*>(c.get())) visit(*collider);
    for (Transform* child : go.transform().children()) VisitColliders(child->gameObject(), visit);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Components

physics::Aabb Collider::bounds() const {
    const physics::World& sim = SystemOf(*this).simulation();
    // The id is valid between Add and Remove; outside that span there is no simulated shape to
    // measure. Inside it the result reflects the last sync, not a transform changed since.
    if (!sim.IsValid(id_)) return {};
    return physics::BoundsOf(sim.ColliderWorldShape(id_));
}

// The system keeps a raw pointer to this component from here until OnDisable, so the two calls
// must stay paired.
void Collider::OnEnable() {
    SystemOf(*this).Add(*this);
}
void Collider::OnDisable() {
    SystemOf(*this).Remove(*this);
}

physics::Shape BoxCollider::ScaledShape(const Vec3& s) const {
    physics::Shape shape;
    shape.kind = physics::ShapeKind::Box;
    // The centre keeps the sign of the scale, so a mirrored object mirrors its offset, while the
    // extents take the absolute value. With centre x 1, size x 2 and scale x -3, the centre lands
    // at -3 and the half extent is 3.
    shape.center = center * s;
    shape.halfExtents = 0.5f * size * glm::abs(s);
    return shape;
}

std::string BoxCollider::Problem() const {
    // Tests the field as written, before scaling, so a negative object scale is not reported as a
    // bad size.
    if (NonNegative(size.x) && NonNegative(size.y) && NonNegative(size.z)) return {};
    return "size: expected three sizes of 0 or more, got " + Text(size);
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
    DescribeCollider(t);
    t.Field("size", &BoxCollider::size);
}

physics::Shape SphereCollider::ScaledShape(const Vec3& s) const {
    physics::Shape shape;
    shape.kind = physics::ShapeKind::Sphere;
    shape.center = center * s;
    // A sphere cannot stretch unevenly, so the largest absolute scale wins: radius 0.5 under scale
    // (1, -3, 2) becomes 1.5.
    shape.radius = radius * std::max(MaxAbs(s.x, s.y), std::abs(s.z));
    return shape;
}

std::string SphereCollider::Problem() const {
    if (NonNegative(radius)) return {};
    return "radius: expected 0 or more, got " + std::to_string(radius);
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
    DescribeCollider(t);
    t.Field("radius", &SphereCollider::radius);
}

physics::Shape CapsuleCollider::ScaledShape(const Vec3& s) const {
    physics::Shape shape;
    shape.kind = physics::ShapeKind::Capsule;
    shape.center = center * s;
    // The fallback must come before `axis` is used as an index into the scale below. PlaceShape
    // applies the same rule, so a direction of 5 means Y in both places.
    int axis = (direction >= 0 && direction <= 2) ? direction : 1;
    shape.direction = axis;
    // The two axes across the capsule set the radius and the one along it sets the height. For
    // direction 1 those are z and x: scale (2, 3, 1) with radius 0.5 and height 2 gives radius 1
    // and height 6.
    shape.radius = radius * MaxAbs(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    shape.height = height * std::abs(s[axis]);
    return shape;
}

std::string CapsuleCollider::Problem() const {
    // Checks run in order and the first failure is returned, so one capsule yields one message
    // even if several fields are bad.
    if (direction < 0 || direction > 2)
        return "direction: expected 0 (X), 1 (Y) or 2 (Z), got " + std::to_string(direction);
    if (!NonNegative(radius)) return "radius: expected 0 or more, got " + std::to_string(radius);
    if (!NonNegative(height)) return "height: expected 0 or more, got " + std::to_string(height);
    return {};
}

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
    DescribeCollider(t);
    t.Field("radius", &CapsuleCollider::radius).Field("height", &CapsuleCollider::height);
    t.Field("direction", &CapsuleCollider::direction);
}

void Rigidbody::OnEnable() {
    SystemOf(*this).Add(*this);
}
void Rigidbody::OnDisable() {
    SystemOf(*this).Remove(*this);
}

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
    t.Field("velocity", &Rigidbody::velocity).Field("isKinematic", &Rigidbody::isKinematic);
    t.Field("useGravity", &Rigidbody::useGravity);
}

// ---------------------------------------------------------------------------------------------
// System

PhysicsSystem::PhysicsSystem() {
    const BuildSettings& settings = CurrentBuildSettings();
    queriesHitTriggers = settings.queriesHitTriggers;
    if (!settings.raw.is_object() || !settings.raw.contains("ignoreLayerCollisions")) return;
    const Json& list = settings.raw["ignoreLayerCollisions"];
    // Turns a layer name into its index in the settings' list. Both a non-string and an unknown
    // name give -1, so the caller needs a single test.
    auto layerOf = [&](const Json& name) {
        if (!name.is_string()) return -1;
        auto it =
            std::find(settings.layers.begin(), settings.layers.end(), name.get<std::string>());
        return it == settings.layers.end() ? -1 : int(it - settings.layers.begin());
    };
    if (!list.is_array()) {
        Log::Error(
            "build settings: ignoreLayerCollisions: expected a list of [layer, layer] pairs, got " +
            JsonTypeName(list));
        return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& pair = list[i];
        // Shape and size are tested before indexing, so a malformed entry ends as -1 as well. With
        // layers "Default", "Player", "Enemy", the pair ["Player", "Enemy"] gives 1 and 2.
        int a = pair.is_array() && pair.size() == 2 ? layerOf(pair[0]) : -1;
        int b = pair.is_array() && pair.size() == 2 ? layerOf(pair[1]) : -1;
        if (a < 0 || b < 0) {
            Log::Error("build settings: ignoreLayerCollisions[" + std::to_string(i) +
                       "]: expected two layer names from \"layers\", got " + pair.dump());
            // One bad entry does not discard the list; the remaining pairs are still applied.
            continue;
        }
        sim_.SetLayersCollide(a, b, false);
    }
}

// Starts at the collider's own object and climbs, so the nearest body wins. A Rigidbody that is
// not registered in the simulation, such as a disabled one, is passed over and the search
// continues above it.
Rigidbody* PhysicsSystem::BodyFor(const Collider& c) const {
    for (Transform* t = &c.transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>())
            if (sim_.IsValid(rb->id_)) return rb;
    return nullptr;
}

void PhysicsSystem::Add(Collider& c) {
    // Makes a repeated Add harmless: a second registration would leave the first simulated
    // collider without an owner.
    if (sim_.IsValid(c.id_)) return;
    Transform& t = c.transform();
    Rigidbody* rb = BodyFor(c);
    physics::ColliderDesc d;
    // The values sent to the simulation are also kept on the component. Sync compares against
    // these copies, so each one must match what the description carries.
    c.scale_ = t.lossyScale();
    c.shape_ = c.ScaledShape(c.scale_);
    c.layer_ = c.gameObject().layer();
    c.trigger_ = c.isTrigger;
    d.shape = c.shape_;
    d.pose = {t.position(), t.rotation()};
    d.body = rb ? rb->id_ : physics::BodyId{};
    d.layer = c.layer_;
    d.isTrigger = c.trigger_;
    c.id_ = sim_.AddCollider(d);
    c.bodyId_ = d.body;
    c.body_ = rb;
    c.poseVersion_ = t.version();
    c.bodyEpoch_ = bodyEpoch_;
    // The table is indexed by simulation index and grows on demand with null gaps: index 5 in a
    // table of 3 resizes it to 6. Loops over it therefore have to skip nulls.
    if (colliders_.size() <= c.id_.index) colliders_.resize(c.id_.index + 1, nullptr);
    colliders_[c.id_.index] = &c;
    // Remove leaves this flag set, so switching a badly configured collider off and on does not
    // log it again.
    if (!c.reported_) {
        std::string problem = c.Problem();
        if (c.layer_ < 0 || c.layer_ >= physics::kLayerCount)
            problem = "layer: expected 0 to 31, got " + std::to_string(c.layer_);
        if (!problem.empty()) {
            Log::Error(c.gameObject().Path() + ": " + c.TypeName() + "." + problem);
            c.reported_ = true;
        }
    }
}

void PhysicsSystem::Remove(Collider& c) {
    if (!sim_.IsValid(c.id_)) return;
    // The slot is cleared while the id still holds its index; resetting the id first would lose
    // track of which entry to clear.
    colliders_[c.id_.index] = nullptr;
    sim_.RemoveCollider(c.id_);
    c.id_ = {};
    c.bodyId_ = {};
    c.body_.Reset();
}

void PhysicsSystem::Add(Rigidbody& rb) {
    if (sim_.IsValid(rb.id_)) return;
    physics::BodyDesc d;
    d.position = rb.transform().position();
    d.velocity = rb.velocity;
    d.isKinematic = rb.isKinematic;
    d.useGravity = rb.useGravity;
    rb.id_ = sim_.AddBody(d);
    rb.poseVersion_ = rb.transform().version();
    if (bodies_.size() <= rb.id_.index) bodies_.resize(rb.id_.index + 1, nullptr);
    bodies_[rb.id_.index] = &rb;
    // Colliders that registered before this body, for instance on the same object, have found no
    // body or one further up. The new epoch makes their next Sync search again.
    ++bodyEpoch_;
}

void PhysicsSystem::Remove(Rigidbody& rb) {
    if (!sim_.IsValid(rb.id_)) return;
    bodies_[rb.id_.index] = nullptr;
    sim_.RemoveBody(rb.id_);
    rb.id_ = {};
    // Colliders that moved with this body still hold its old id; the bump makes their next Sync
    // attach them to a body further up, or to none.
    ++bodyEpoch_;
}

void PhysicsSystem::Sync(Collider& c) {
    Transform& t = c.transform();
    const std::uint64_t version = t.version();
    // The body search climbs the hierarchy, so it is repeated only when the set of bodies or this
    // transform's version has changed.
    if (c.bodyEpoch_ != bodyEpoch_ || version != c.poseVersion_) {
        Rigidbody* rb = BodyFor(c);
        physics::BodyId id = rb ? rb->id_ : physics::BodyId{};
        if (!(id == c.bodyId_)) {
            sim_.SetColliderBody(c.id_, id);
            c.bodyId_ = id;
        }
        c.body_ = rb;
        c.bodyEpoch_ = bodyEpoch_;
    }
    if (version != c.poseVersion_) {
        sim_.SetColliderPose(c.id_, {t.position(), t.rotation()});
        // The scale has to be refreshed before the shape is rebuilt below, otherwise a rescaled
        // object would keep its old size until its transform changed again.
        c.scale_ = t.lossyScale();
        c.poseVersion_ = version;
    }
    // Rebuilt on each sync because fields like size or radius are plain members: writing them does
    // not touch the transform version.
    physics::Shape shape = c.ScaledShape(c.scale_);
    if (!SameShape(shape, c.shape_)) {
        sim_.SetColliderShape(c.id_, shape);
        c.shape_ = shape;
        std::string problem = c.Problem();
        if (!problem.empty() && !c.reported_) {
            Log::Error(c.gameObject().Path() + ": " + c.TypeName() + "." + problem);
            c.reported_ = true;
        }
    }
    if (c.gameObject().layer() != c.layer_) {
        c.layer_ = c.gameObject().layer();
        sim_.SetColliderLayer(c.id_, c.layer_);
    }
    if (c.isTrigger != c.trigger_) {
        c.trigger_ = c.isTrigger;
        sim_.SetColliderTrigger(c.id_, c.trigger_);
    }
}

void PhysicsSystem::SyncTransforms() {
    for (Rigidbody* rb : bodies_) {
        if (!rb) continue;
        Transform& t = rb->transform();
        // A version other than the recorded one means that something besides the step's own
        // write-back changed the transform, so its position replaces the simulated one.
        if (t.version() != rb->poseVersion_) {
            sim_.SetBodyPosition(rb->id_, t.position());
            rb->poseVersion_ = t.version();
        }
        // These are public fields with no change counter, so they are sent each time without a
        // comparison.
        sim_.SetBodyVelocity(rb->id_, rb->velocity);
        sim_.SetBodyKinematic(rb->id_, rb->isKinematic);
        sim_.SetBodyGravity(rb->id_, rb->useGravity);
    }
    for (Collider* c : colliders_)
        if (c) Sync(*c);
}

Collider* PhysicsSystem::Find(physics::ColliderId id) const {
    if (id.index >= colliders_.size()) return nullptr;
    Collider* c = colliders_[id.index];
    // The whole id is compared, not just the index, so an old id is refused when its slot now
    // belongs to a different collider.
    return c && c->id_ == id ? c : nullptr;
}

// Tells one side of a contact about the other; the step calls it twice with the roles swapped.
void PhysicsSystem::Deliver(Collider& self, Collider& other, bool enter) {
    // A snapshot, since the calls may add, remove or destroy components and objects.
    std::vector<Ref<Component>> targets;
    for (const auto& comp : self.gameObject().components()) targets.emplace_back(comp.get());
    Rigidbody* rb = self.attachedRigidbody();
    // When the body sits on the same object its components are already in the list, and adding
    // them again would call each of them twice.
    if (rb && &rb->gameObject() != &self.gameObject())
        for (const auto& comp : rb->gameObject().components()) targets.emplace_back(comp.get());
    Ref<Collider> otherRef(&other);
    for (const Ref<Component>& target : targets) {
        Component* c = target.Get();
        // Checked before each call because the previous one may have destroyed `other`, which is
        // passed by reference. Nobody further down the list is told in that case.
        if (!otherRef) return;
        // A target may have been destroyed, or its object deactivated, by an earlier call in this
        // same loop.
        if (!c || !c->gameObject().activeInHierarchy()) continue;
        if (enter) {
            c->OnTriggerEnter(other);
        } else {
            c->OnTriggerExit(other);
        }
    }
}

void PhysicsSystem::OnPhysicsStep(World&, float stepSeconds) {
    SyncTransforms();
    // Positions are recorded after the sync and before the step, so the comparison below sees
    // movement made by the simulation and not a teleport by game code.
    before_.assign(bodies_.size(), glm::vec3(0.0f));
    for (std::size_t i = 0; i < bodies_.size(); ++i)
        if (bodies_[i]) before_[i] = sim_.BodyPosition(bodies_[i]->id_);
    sim_.Step(stepSeconds);
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        Rigidbody* rb = bodies_[i];
        // Kinematic bodies are driven by their transform, so nothing is written back to them.
        if (!rb || rb->isKinematic) continue;
        glm::vec3 p = sim_.BodyPosition(rb->id_);
        // A body that did not move leaves its transform alone, which keeps the version steady and
        // spares its colliders a new pose on the next sync.
        if (p != before_[i]) rb->transform().SetPosition(p);
        // Must follow SetPosition: recording the version earlier would make the next sync mistake
        // the step's own result for a teleport.
        rb->poseVersion_ = rb->transform().version();
        rb->velocity = sim_.BodyVelocity(rb->id_);
    }

    const auto events = sim_.TriggerEvents();
    // The loop runs over the system's own copy, because the component calls inside it may change
    // the simulation.
    events_.assign(events.begin(), events.end());
    for (const physics::TriggerEvent& e : events_) {
        const bool enter = e.kind == physics::TriggerEvent::Kind::Enter;
        Collider* a = Find(e.a);
        Collider* b = Find(e.b);
        if (!a || !b) continue;  // left the simulation during an earlier call
        Deliver(*a, *b, enter);
        // Looked up again because the first delivery may have disabled or destroyed either
        // collider, leaving these pointers dangling.
        a = Find(e.a);
        b = Find(e.b);
        if (a && b) Deliver(*b, *a, enter);
    }
}

std::vector<Collider*> PhysicsSystem::OverlapBox(const Vec3& center, const Vec3& halfExtents,
                                                 const Quat& rotation, std::uint32_t layerMask,
                                                 bool hitTriggers) {
    // Syncing first lets a query see transforms and fields changed since the last step.
    SyncTransforms();
    sim_.OverlapBox(center, halfExtents, rotation, layerMask, hitTriggers, hits_);
    // `hits_` is a working buffer shared between queries; the caller gets a separate vector of
    // pointers it does not own, which lose their meaning once a collider is destroyed.
    std::vector<Collider*> out;
    out.reserve(hits_.size());
    for (physics::ColliderId id : hits_)
        if (Collider* c = Find(id)) out.push_back(c);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Static queries and registration

std::vector<Collider*> Physics::OverlapBox(const Vec3& center, const Vec3& halfExtents,
                                           const Quat& rotation, LayerMask layerMask) {
    PhysicsSystem& system = World::Current().System<PhysicsSystem>();
    return system.OverlapBox(center, halfExtents, rotation, layerMask.bits,
                             system.queriesHitTriggers);
}

bool Physics::queriesHitTriggers() {
    return World::Current().System<PhysicsSystem>().queriesHitTriggers;
}

void Physics::SetQueriesHitTriggers(bool hit) {
    World::Current().System<PhysicsSystem>().queriesHitTriggers = hit;
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    // The simulation stores which layers do collide, hence the negation.
    World::Current().System<PhysicsSystem>().simulation().SetLayersCollide(layerA, layerB, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    const physics::World& sim = World::Current().System<PhysicsSystem>().simulation();
    // The range tests come first, so an invalid layer such as 32 answers false without reaching
    // the simulation.
    return layerA >= 0 && layerA < physics::kLayerCount && layerB >= 0 &&
           layerB < physics::kLayerCount && !sim.LayersCollide(layerA, layerB);
}

void RegisterPhysicsComponents(TypeRegistry& registry) {
    registry.Add<Rigidbody>();
    registry.Add<BoxCollider>();
    registry.Add<SphereCollider>();
    registry.Add<CapsuleCollider>();
    // The types go into whichever registry is passed, but the validator is added without one. A
    // second copy would report each problem twice, so the flag limits it to the first call.
    static bool checking = false;
    if (checking) return;
    checking = true;
    AddSceneValidator([](World&, const std::vector<GameObject*>& roots, LoadContext& ctx) {
        // Copies of the caller's position in the data; the visits overwrite these context fields,
        // and they are put back at the end so that later messages name the right place.
        const std::string path = ctx.objectPath, component = ctx.component, field = ctx.field;
        for (GameObject* root : roots)
            VisitColliders(*root, [&](Collider& c) {
                std::string problem = c.Problem();
                if (problem.empty()) return;
                ctx.objectPath = c.gameObject().Path();
                ctx.component = c.TypeName();
                // The problem text already begins with its field name, as in "radius: expected
                // ...", so a leftover field from the caller would be misleading.
                ctx.field.clear();
                ctx.Error(problem);
            });
        ctx.objectPath = path;
        ctx.component = component;
        ctx.field = field;
    });
}

}  // namespace floe
