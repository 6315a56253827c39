/*
 * Implements how components, transforms and game objects work together: where their memory comes
 * from, how placement spreads through the hierarchy, and which changes are passed on to the world.
 * Components are carved from per-size free lists, while each transform borrows a flat slot for its
 * position, flags and version. Any change of placement raises the version of the transform and its
 * descendants, and world matrices are rebuilt only when next read. Lifecycle work is not done
 * here: enabling, activation, routines and delayed calls go to the World that owns the object. The
 * free lists and the slot pool are shared by all worlds and take no locks.
 */
#include <algorithm>

#include "engine/core/core.hpp"

namespace floe {

// ---------------------------------------------------------------------------------------------
// Component

// A slab allocator per 16-byte size class. Memory is reused, never returned to the system; the
// engine runs on one thread. Sanitizer builds use the normal heap so they still see misuse.
#if defined(__SANITIZE_ADDRESS__)
#define FLOE_COMPONENT_SLABS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FLOE_COMPONENT_SLABS 0
#endif
#endif
#ifndef FLOE_COMPONENT_SLABS
#define FLOE_COMPONENT_SLABS 1
#endif

namespace {
constexpr size_t kSlabClass = 16;
constexpr size_t kSlabLargest = 512;
constexpr size_t kSlabObjects = 256;
// The link lives in the first bytes of the free block itself, so a free block costs no extra
// memory.
struct FreeNode {
    FreeNode* next;
};
// Indexed by size class. A 512-byte object falls in class 32, hence the extra entry.
FreeNode* g_free[kSlabLargest / kSlabClass + 1] = {};
}  // namespace

// Rounds the size up to a class and pops that class's free list. For example, 200 bytes gives
// class 13, so blocks of 208 bytes and a slab of 53,248 bytes.
void* Component::operator new(size_t size) {
    if (!FLOE_COMPONENT_SLABS || size > kSlabLargest) return ::operator new(size);
    size_t cls = (size + kSlabClass - 1) / kSlabClass;
    if (!g_free[cls]) {
        size_t bytes = cls * kSlabClass;
        char* slab = static_cast<char*>(::operator new(bytes* kSlabObjects));
        // Links the blocks from last to first, so the list hands them out in ascending address
        // order.
        for (size_t i = kSlabObjects; i-- > 0;) {
            auto* node = reinterpret_cast<FreeNode*>(slab + i * bytes);
            node->next = g_free[cls];
            g_free[cls] = node;
        }
    }
    FreeNode* node = g_free[cls];
    g_free[cls] = node->next;
    return node;
}

// Finds the list from the size alone, so it must be the size that was allocated. Component's
// virtual destructor ensures that deleting through a base pointer passes the size of the real
// type.
void Component::operator delete(void* p, size_t size) noexcept {
    if (!p) return;
    if (!FLOE_COMPONENT_SLABS || size > kSlabLargest) {
        ::operator delete(p);
        return;
    }
    size_t cls = (size + kSlabClass - 1) / kSlabClass;
    auto* node = static_cast<FreeNode*>(p);
    node->next = g_free[cls];
    g_free[cls] = node;
}

Transform& Component::transform() const {
    return *gameObject_->transform_;
}
World& Component::world() const {
    return *gameObject_->world_;
}

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // On an inactive, destroyed or not yet awoken component only the flag changes, and no hook
    // runs from here.
    if (destroyed_ || !gameObject_->activeInHierarchy_ || !awoken_) return;
    if (value)
        world().EnableComponent(this);
    else
        world().DisableComponent(this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // The component pointer identifies the owner for StopAllRoutines, and the life token lets the
    // scheduler tell whether that owner still lives.
    return world().routines_.Start(std::move(routine), this, LifeToken());
}
void Component::StopRoutine(RoutineHandle handle) {
    world().routines_.Stop(handle);
}
void Component::StopAllRoutines() {
    world().routines_.StopAllOf(this);
}
bool Component::IsRoutineRunning(RoutineHandle handle) const {
    return world().routines_.IsRunning(handle);
}
void Component::InvokeCall(std::function<void()> call, float seconds) {
    World& w = world();
    // The due time is absolute game time: a call made at 10 s with a delay of 2.5 is due at 12.5.
    w.scheduled_.Schedule(w.time() + seconds, this, LifeToken(), std::move(call));
}
void Component::CancelInvoke() {
    world().scheduled_.CancelAllOf(this);
}

// ---------------------------------------------------------------------------------------------
// Transform

namespace {

// Slots come in chunks that never move or return to the system; freed slots are reused last
// freed first. The engine runs on one thread.
class TransformSlots {
  public:
    TransformSlot* Take() {
        if (free_.empty()) {
            chunks_.push_back(std::make_unique<TransformSlot[]>(kChunk));
            TransformSlot* chunk = chunks_.back().get();
            for (size_t i = kChunk; i-- > 0;) free_.push_back(&chunk[i]);
        }
        TransformSlot* s = free_.back();
        free_.pop_back();
        return s;
    }
    void Give(TransformSlot* s) { free_.push_back(s); }

  private:
    static constexpr size_t kChunk = 4096;
    std::vector<std::unique_ptr<TransformSlot[]>> chunks_;
    std::vector<TransformSlot*> free_;
};

TransformSlots& Slots() {
    static TransformSlots* slots = new TransformSlots();  // lives to the end, after every world
    return *slots;
}

}  // namespace

Transform::Transform() : slot_(Slots().Take()) {
    // A recycled slot keeps counting its version, so no old reading of it matches again.
    slot_->localPosition = Vec3(0);
    // Drops both hierarchy flags but keeps the generation, since a new transform starts with
    // neither parent nor children.
    slot_->tag = slot_->generation();
    ++slot_->version;
}

Transform::~Transform() {
    Retire();
    Slots().Give(slot_);
}

// The mask keeps the increment out of the flag bits: the highest generation, 2^30 - 1, wraps to 0
// and leaves the parent and child flags as they were.
void Transform::Retire() {
    slot_->tag = (slot_->tag & ~TransformSlot::kGenerationMask) |
                 ((slot_->generation() + 1) & TransformSlot::kGenerationMask);
}

// Descendants must be marked too, because a cached world matrix is checked against its own slot's
// version only, never against the parent's.
void Transform::MarkDirty() {
    ++slot_->version;
    for (Transform* c : children_) c->MarkDirty();
}

void Transform::SetLocalPositionOfParent(const Vec3& p) {
    slot_->localPosition = p;
    MarkDirty();
}

// Expects a transform that has no parent at this point; SetParent detaches it first. Marking the
// subtree dirty is also left to the caller.
void Transform::AttachTo(Transform* parent) {
    parent_ = parent;
    slot_->tag |= TransformSlot::kHasParent;
    parent->children_.push_back(this);
    parent->slot_->tag |= TransformSlot::kHasChildren;
}

void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& v = parent_->children_;
    auto it = std::find(v.begin(), v.end(), this);
    if (it != v.end()) v.erase(it);
    if (v.empty()) parent_->slot_->tag &= ~TransformSlot::kHasChildren;
    parent_ = nullptr;
    slot_->tag &= ~TransformSlot::kHasParent;
}

void Transform::SetLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    MarkDirty();
}

// Rebuilds from the parent's matrix only when the version has moved. The constructor raises the
// version above the initial cachedVersion_ of 0, so the first read always computes. The reference
// points at the cache, so a later call after a change overwrites what it shows.
const Mat4& Transform::localToWorldMatrix() const {
    if (cachedVersion_ != slot_->version) {
        Mat4 local = glm::translate(Mat4(1), slot_->localPosition) *
                     glm::mat4_cast(localRotation_) * glm::scale(Mat4(1), localScale_);
        world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        cachedVersion_ = slot_->version;
    }
    return world_;
}

Vec3 Transform::position() const {
    if (!parent_) return slot_->localPosition;  // a root's local space is the world
    return Vec3(localToWorldMatrix()[3]);
}
// Multiplies rotations up the chain instead of extracting them from the matrix, which also
// contains scale.
Quat Transform::rotation() const {
    return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}
// Multiplies scales axis by axis and ignores rotations, so under a rotated, unevenly scaled parent
// it only approximates the true world scale.
Vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

Vec3 Transform::TransformPoint(const Vec3& p) const {
    return Vec3(localToWorldMatrix() * Vec4(p, 1));
}
Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
    return Vec3(glm::inverse(localToWorldMatrix()) * Vec4(p, 1));
}

void Transform::SetPositionUnderParent(const Vec3& p) {
    SetLocalPosition(parent_->InverseTransformPoint(p));
}
void Transform::SetRotation(const Quat& q) {
    // Solves parent * local = q for the local rotation.
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}
void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
    Vec3 d = target - position();
    // A target within a millionth of a unit gives no usable direction, so the rotation stays as it
    // is.
    if (glm::dot(d, d) < 1e-12f) return;
    SetRotation(LookRotation(d, worldUp));
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

// A root's index comes from its scene's root list, which is copied on each call. Without a parent
// or a scene the result is 0.
int Transform::GetSiblingIndex() const {
    const std::vector<Transform*>* list = nullptr;
    std::vector<Transform*> rootList;
    if (parent_) {
        list = &parent_->children_;
    } else if (Scene* s = gameObject().scene()) {
        for (GameObject* r : s->roots()) rootList.push_back(&r->transform());
        list = &rootList;
    }
    if (!list) return 0;
    auto it = std::find(list->begin(), list->end(), this);
    return it == list->end() ? 0 : static_cast<int>(it - list->begin());
}

void Transform::SetSiblingIndex(int index) {
    // The order of roots cannot be changed here; the call does nothing for them.
    if (!parent_) return;
    auto& v = parent_->children_;
    v.erase(std::find(v.begin(), v.end(), this));
    // Clamped after the erase, so the size is that of the other siblings. With three children,
    // SetAsLastSibling's huge index becomes 2, which appends.
    index = std::clamp(index, 0, static_cast<int>(v.size()));
    v.insert(v.begin() + index, this);
}

// Empty parts are skipped, so "Arm//Hand" equals "Arm/Hand", and an empty path returns this
// transform. Among siblings of the same name only the first is followed, with no backtracking if
// the rest of the path is missing below it.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    // A cycle would make the walks up through parents and MarkDirty's walk down run without end.
    if (newParent == this || (newParent && newParent->IsChildOf(this))) {
        Log::Error("SetParent: cannot parent " + gameObject().name() + " under itself");
        return;
    }
    World& w = world();
    if (newParent == parent_) return;
    // Read before detaching, while the old parent still contributes to the world placement.
    Vec3 pos = position();
    Quat rot = rotation();
    Vec3 scale = lossyScale();
    if (parent_)
        DetachFromParent();
    else
        w.DetachRoot(&gameObject());
    if (newParent) {
        AttachTo(newParent);
    } else {
        // A transform that becomes a root joins the active scene, whichever scene it was in
        // before.
        w.AttachRoot(&gameObject(), w.activeScene_.get());
    }
    if (keepWorld) {
        if (parent_) {
            slot_->localPosition = parent_->InverseTransformPoint(pos);
            localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * rot);
            Vec3 ps = parent_->lossyScale();
            // A world scale of 2 under a parent scale of 4 becomes 0.5 locally. Where the parent's
            // scale is 0 the division is skipped and the world value is kept.
            localScale_ =
                Vec3(ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                     ps.z != 0 ? scale.z / ps.z : scale.z);
        } else {
            slot_->localPosition = pos;
            localRotation_ = rot;
            localScale_ = scale;
        }
    }
    // Needed even when the local values are kept, as the new parent changes the world placement;
    // the fields above were written without raising the version.
    MarkDirty();
    w.RefreshActive(&gameObject());
}

// ---------------------------------------------------------------------------------------------
// GameObject

void GameObject::SetActive(bool value) {
    if (destroyed_ || activeSelf_ == value) return;
    activeSelf_ = value;
    world_->RefreshActive(this);
}

Scene* GameObject::scene() const {
    return world_->SceneOf(this);
}

std::string GameObject::Path() const {
    std::string path;
    for (const Transform* t = transform_; t; t = t->parent())
        path = "/" + t->gameObject().name() + path;
    return path;
}

Component* GameObject::GetComponentByTypeName(std::string_view typeName) const {
    // Destroyed components can still be in the list, so they are passed over.
    for (auto& c : components_)
        if (!c->destroyed_ && typeName == c->TypeName()) return c.get();
    return nullptr;
}

Component* GameObject::AddComponentInstance(std::unique_ptr<Component> c, bool hasUpdate,
                                            bool hasFixedUpdate) {
    Component* raw = c.get();
    // The owner and the flags must be set before ComponentAdded, which receives only the component
    // and reaches its object through them.
    raw->gameObject_ = this;
    raw->hasUpdate_ = hasUpdate;
    raw->hasFixedUpdate_ = hasFixedUpdate;
    components_.push_back(std::move(c));
    // On a destroyed object the component is still stored and owned, so the returned pointer is
    // valid, but its lifecycle is not started.
    if (!destroyed_) world_->ComponentAdded(raw);
    return raw;
}

}  // namespace floe
