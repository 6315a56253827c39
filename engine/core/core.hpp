#pragma once
// The engine core: objects in a hierarchy, components with a lifecycle, handles that go empty
// when their object dies, scenes, the frame loop, time, random numbers and logging.
//
// Lifecycle of a component (each hook virtual, default empty):
//   Awake      once, the first time its object is active in the hierarchy
//   OnEnable   each time it becomes active and enabled
//   Start      once, before its first Update / FixedUpdate
//   FixedUpdate / Update   every physics step / every frame while active and enabled
//   OnDisable  each time it stops being active and enabled (also before destruction)
//   OnDestroy  once, when destroyed, if it was awoken
// Frame order (World::Frame): pending starts -> physics steps due (FixedUpdate, then the
// physics systems) -> Update -> routine waits -> scheduled calls -> late systems (tweens,
// camera) -> render systems -> end-of-frame waits -> end-of-frame destruction -> scene load.
#include <algorithm>
#include <cassert>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/routines/routines.hpp"

namespace floe {

class World;
class GameObject;
class Transform;
class Component;
class Collider;
class Scene;
struct ComponentType;

// Base of every engine object: carries the life token that Ref<T> handles watch.
class Object {
  public:
    Object() : life_(std::make_shared<bool>(true)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;
    bool IsAlive() const { return *life_; }
    const std::shared_ptr<bool>& LifeToken() const { return life_; }

  protected:
    friend class World;
    void MarkDead() { *life_ = false; }

  private:
    std::shared_ptr<bool> life_;
};

// A non-owning handle to an object that reads as empty once the object is destroyed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) life_ = static_cast<const Object*>(p)->LifeToken();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.Get())) {}

    // The object, or nullptr when empty or destroyed.
    T* Get() const { return ptr_ && life_ && *life_ ? ptr_ : nullptr; }
    T* operator->() const {
        T* p = Get();
        assert(p && "dereferencing an empty or destroyed Ref");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    void Reset() {
        ptr_ = nullptr;
        life_.reset();
    }

  private:
    T* ptr_ = nullptr;
    std::shared_ptr<bool> life_;
};

// ---------------------------------------------------------------------------------------------
// Component

class Component : public Object {
  public:
    ~Component() override = default;
    // Components of one size share slabs, so the frame loop walks memory that sits together.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size) noexcept;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    // Name of the component's type as scene data names it ("PlayerController").
    virtual const char* TypeName() const = 0;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Active in the hierarchy and enabled: its Update runs and OnEnable has been called.
    bool isActiveAndEnabled() const { return activeAndEnabled_; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}

    // Runs the routine up to its first wait; it stops when this object is deactivated or destroyed.
    RoutineHandle StartRoutine(Routine routine);
    // Stops the routine if it is still running (the handle itself is left as it is).
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineHandle handle) const;
    // Calls method after `seconds` of game time unless this component is destroyed first.
    template <class T>
    void Invoke(void (T::*method)(), float seconds);
    void InvokeCall(std::function<void()> call, float seconds);
    void CancelInvoke();

    template <class T>
    T* GetComponent() const;

    World& world() const;

  private:
    friend class World;
    friend class GameObject;
    friend class ComponentList;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool activeAndEnabled_ = false;
    bool destroyed_ = false;
    bool hasUpdate_ = false;
    bool hasFixedUpdate_ = false;
    int updateSlot_ = -1;
    int fixedSlot_ = -1;
    int startSlot_ = -1;
};

// Declares a component's type name; put it in the public part of every component class.
#define FLOE_COMPONENT(Name)                        \
    static constexpr const char* kTypeName = #Name; \
    const char* TypeName() const override {         \
        return kTypeName;                           \
    }

// ---------------------------------------------------------------------------------------------
// Transform: local placement, parent and ordered children. Every object has exactly one, first.

// The part of a transform that moving things write every frame, kept in flat arrays apart from
// the Transform object so that bulk writers (10,000 tweens) stream through 24 bytes per object
// instead of the whole component. A slot outlives nothing: it is recycled once its transform is
// deleted, and `generation` changes when its transform dies, so a (slot, generation) pair taken
// from a live transform reads as stale from then on.
struct TransformSlot {
    static constexpr uint32_t kGenerationMask = (1u << 30) - 1;
    static constexpr uint32_t kHasParent = 1u << 30;
    static constexpr uint32_t kHasChildren = 1u << 31;

    Vec3 localPosition{0, 0, 0};
    // The generation in the low 30 bits, then the two hierarchy flags: one compare tells a bulk
    // writer both that the transform is still the same and that nothing else needs updating.
    uint32_t tag = 0;
    // Bumped on every change of the transform or an ancestor.
    uint64_t version = 1;

    uint32_t generation() const { return tag & kGenerationMask; }
    bool hasChildren() const { return tag & kHasChildren; }
    // Same live transform as when `g` was read from it.
    bool Holds(uint32_t g) const { return generation() == g; }
    // ... and it has no parent and no children: its local position is its world position.
    bool HoldsRootLeaf(uint32_t g) const { return tag == g; }
    // ... and it has no children.
    bool HoldsLeaf(uint32_t g) const { return (tag & ~kHasParent) == g; }
    // Writes the local position of a transform without children (nothing below to mark).
    void SetLeafLocalPosition(const Vec3& p) {
        localPosition = p;
        ++version;
    }
};

class Transform final : public Component {
  public:
    FLOE_COMPONENT(Transform)
    Transform();
    ~Transform() override;

    Vec3 localPosition() const { return slot_->localPosition; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return QuatToEuler(localRotation_); }
    void SetLocalPosition(const Vec3& p) {
        // Leaves (most moving objects) skip the walk over children.
        if (!slot_->hasChildren())
            slot_->SetLeafLocalPosition(p);
        else
            SetLocalPositionOfParent(p);
    }
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(EulerToQuat(e)); }

    // World placement.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 eulerAngles() const { return QuatToEuler(rotation()); }
    Vec3 lossyScale() const;
    void SetPosition(const Vec3& p) {
        if (!parent_)
            SetLocalPosition(p);
        else
            SetPositionUnderParent(p);
    }
    void SetRotation(const Quat& q);
    void SetEulerAngles(const Vec3& e) { SetRotation(EulerToQuat(e)); }
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    const Mat4& localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }
    // Turns the transform so that +Z points at the world point.
    void LookAt(const Vec3& worldPoint, const Vec3& worldUp = kUp);

    Transform* parent() const { return parent_; }
    // Re-parents (nullptr = scene root). keepWorld keeps the world placement, else the local one.
    void SetParent(Transform* newParent, bool keepWorld = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    // Finds a descendant by a slash-separated path of names ("Arm/Hand").
    Transform* Find(std::string_view path) const;
    Transform* root();
    bool IsChildOf(const Transform* other) const;

    // Bumped on every change of this transform or an ancestor (cheap change detection).
    uint64_t version() const { return slot_->version; }

    // The flat slot, for bulk writers that keep it with its generation() and check Holds()
    // before each write instead of holding a reference.
    TransformSlot& slot() const { return *slot_; }

  private:
    friend class World;
    friend class GameObject;
    void MarkDirty();
    void SetLocalPositionOfParent(const Vec3& p);
    void SetPositionUnderParent(const Vec3& p);
    // Hierarchy edits go through these so that the slot's flags stay true.
    void AttachTo(Transform* parent);
    void DetachFromParent();
    // Called when the transform dies and again when it is deleted: stale (slot, generation)
    // pairs stop matching (a second bump changes nothing for them).
    void Retire();

    TransformSlot* slot_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    // The world matrix is valid while cachedVersion_ equals the slot's version.
    mutable uint64_t cachedVersion_ = 0;
    mutable Mat4 world_{1};
};

// ---------------------------------------------------------------------------------------------
// GameObject

class GameObject final : public Object {
  public:
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);

    Transform& transform() const { return *transform_; }
    World& world() const { return *world_; }
    Scene* scene() const;
    // Path from the root: "/Root/Child/Leaf".
    std::string Path() const;

    template <class T>
    T* AddComponent();
    template <class T>
    T* GetComponent() const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    Component* GetComponentByTypeName(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Adds an already constructed component (used by data loading through the type registry).
    Component* AddComponentInstance(std::unique_ptr<Component> c, bool hasUpdate,
                                    bool hasFixedUpdate);

  private:
    friend class World;
    friend class Transform;
    friend class Component;
    friend class Scene;
    GameObject() = default;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    bool pendingDestroy_ = false;
    bool constructing_ = false;
    World* world_ = nullptr;
    Scene* rootScene_ = nullptr;  // set on root objects only
    size_t rootIndex_ = 0;        // where in rootScene_'s list
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    size_t storeIndex_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Scenes

class Scene {
  public:
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    // The root objects in the order they became roots.
    const std::vector<GameObject*>& roots() const {
        Compact();
        return roots_;
    }
    bool isPersistent() const { return persistent_; }

  private:
    friend class World;
    friend class Transform;
    void Add(GameObject* root);
    void Remove(GameObject* root);
    // Closes the gaps left by removed roots (keeping the order).
    void Compact() const;

    std::string name_;
    int buildIndex_ = -1;
    bool persistent_ = false;
    // A removed root leaves a gap (nullptr) until enough gaps pile up, so that destroying one
    // of many roots costs no search and no shift.
    mutable std::vector<GameObject*> roots_;
    mutable size_t gaps_ = 0;
};

struct SceneInfo {
    std::string name;
    std::string path;  // data file, relative to the assets folder
};

// Fills a freshly created scene; returns false (after logging why) if the data is invalid.
using SceneLoader = std::function<bool(World&, const SceneInfo&, Scene&)>;

// A service that joins the frame loop (physics, tweens, camera, rendering).
class WorldSystem {
  public:
    virtual ~WorldSystem() = default;
    // After the components' FixedUpdate of each physics step.
    virtual void OnPhysicsStep(World&, float /*stepSeconds*/) {}
    // After scheduled calls, every frame; systems run by ascending LateOrder().
    virtual void OnLateFrame(World&, float /*deltaSeconds*/) {}
    virtual int LateOrder() const { return 0; }
    // After the late systems: drawing.
    virtual void OnRender(World&) {}
    // A scene is about to be unloaded (its objects are still alive).
    virtual void OnSceneUnloading(World&, Scene&) {}
};

// Tombstoned list of components used by the frame loop (removals never shift during a pass).
class ComponentList {
  public:
    explicit ComponentList(int Component::*slot) : slot_(slot) {}
    void Add(Component* c);
    void Remove(Component* c);
    void Compact();
    // Compacts only once holes make up a quarter of the list: toggling a few of many
    // components then costs no walk over all of them (the frame loop skips holes).
    void CompactIfSparse() {
        if (holes_ * 4 > items_.size()) Compact();
    }
    size_t size() const { return items_.size(); }
    Component* operator[](size_t i) const { return items_[i]; }

  private:
    int Component::*slot_;
    std::vector<Component*> items_;
    size_t holes_ = 0;
};

// ---------------------------------------------------------------------------------------------
// World: owns every object and runs the frame loop. One world is current at a time.

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static World* CurrentOrNull();
    void MakeCurrent();

    // Creates an active object (in the active scene, or under parent). Components added
    // afterwards run Awake/OnEnable at once, as the object is live.
    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
    // Creates an object whose lifecycle waits until ActivateConstructed is called on its root;
    // used by data loading so that nothing runs on half-built objects.
    GameObject* CreateUnderConstruction(std::string name, Transform* parent, bool activeSelf);
    void ActivateConstructed(GameObject* root);
    // Destroys at the end of the frame (delaySeconds 0) or after that much game time.
    void Destroy(GameObject* object, float delaySeconds = 0);
    void Destroy(Component* component);
    // Destroys now: disable and destroy hooks run, handles go empty, memory is freed later.
    void DestroyImmediate(GameObject* object);
    void DontDestroyOnLoad(GameObject* object);

    // Scenes.
    void SetBuildList(std::vector<SceneInfo> scenes) { buildList_ = std::move(scenes); }
    const std::vector<SceneInfo>& buildList() const { return buildList_; }
    int sceneCountInBuildSettings() const { return static_cast<int>(buildList_.size()); }
    void SetSceneLoader(SceneLoader loader) { sceneLoader_ = std::move(loader); }
    // Requests a load; it replaces the active scene at the end of the frame. False if unknown.
    bool LoadScene(std::string_view name);
    bool LoadScene(int buildIndex);
    // Performs a pending load now (tests and the driver between frames).
    void ApplyPendingSceneLoad();
    Scene& activeScene() { return *activeScene_; }
    Scene& persistentScene() { return *persistentScene_; }
    bool hasPendingSceneLoad() const { return pendingScene_ >= 0; }

    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    // Finds the first object whose path ("/Root/Child") matches, active or not.
    GameObject* FindByPath(std::string_view path) const;
    void ForEachRoot(const std::function<void(GameObject*)>& fn) const;

    // Frame loop.
    void Frame(float deltaSeconds);
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    void SetFixedDeltaTime(float s) { fixedDeltaTime_ = s; }
    float maximumDeltaTime() const { return maximumDeltaTime_; }
    void SetMaximumDeltaTime(float s) { maximumDeltaTime_ = s; }
    double time() const { return time_; }
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double realtimeSinceStartup() const { return time_; }
    uint64_t frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }
    int targetFrameRate = -1;

    RoutineScheduler& routines() { return routines_; }
    ScheduledCalls& scheduledCalls() { return scheduled_; }

    // Systems, created on first request.
    template <class T>
    T& System();
    template <class T>
    T* FindSystem() const;

    // Layers (index 0..31) and tags from the build settings.
    void SetLayerNames(std::vector<std::string> names);
    int NameToLayer(std::string_view name) const;  // -1 if unknown
    const std::string& LayerToName(int layer) const;
    void SetTags(std::vector<std::string> tags) { tags_ = std::move(tags); }
    const std::vector<std::string>& tags() const { return tags_; }
    bool HasTag(std::string_view tag) const;

    // A fatal data error: the program should stop (exit non-zero) after this frame.
    void Fail(const std::string& message);
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }

    size_t objectCount() const { return objects_.size(); }

  private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    GameObject* NewObject(std::string name, Transform* parent, bool activeSelf, bool constructing);
    void RefreshActive(GameObject* root);
    void SetActiveInHierarchy(GameObject* go, bool value);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void ComponentAdded(Component* c);
    void DestroyNow(GameObject* go, bool detach);
    void DestroyComponentNow(Component* c);
    void RunPendingStarts();
    void RunEndOfFrameDestruction();
    void UnloadScene(Scene& scene);
    Scene* SceneOf(const GameObject* go) const;
    void AttachRoot(GameObject* go, Scene* scene);
    void DetachRoot(GameObject* go);

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;
    std::unique_ptr<Scene> activeScene_;
    std::unique_ptr<Scene> persistentScene_;
    std::vector<SceneInfo> buildList_;
    SceneLoader sceneLoader_;
    int pendingScene_ = -1;

    ComponentList updateList_{&Component::updateSlot_};
    ComponentList fixedList_{&Component::fixedSlot_};
    ComponentList startList_{&Component::startSlot_};
    std::vector<Ref<GameObject>> endOfFrameDestroy_;
    std::vector<Ref<Component>> endOfFrameComponentDestroy_;
    struct DelayedDestroy {
        double due;
        Ref<GameObject> object;
    };
    std::vector<DelayedDestroy> delayedDestroy_;

    RoutineScheduler routines_;
    ScheduledCalls scheduled_;
    std::vector<std::pair<const void*, std::unique_ptr<WorldSystem>>> systems_;
    std::vector<WorldSystem*> lateOrder_;
    std::vector<WorldSystem*> systemsPass_;

    double time_ = 0;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    float fixedDeltaTime_ = 0.02f;
    float maximumDeltaTime_ = 0.1f;
    double fixedAccumulator_ = 0;
    uint64_t frameCount_ = 0;
    bool inFixedStep_ = false;
    std::vector<std::string> layerNames_;
    std::vector<std::string> tags_;
    std::string failure_;
    std::vector<std::unique_ptr<Scene>> oldScenes_;
};

// Static views of the current world, as game code reads them.
struct Time {
    static float deltaTime() { return World::Current().deltaTime(); }
    static float unscaledDeltaTime() { return World::Current().unscaledDeltaTime(); }
    static float fixedDeltaTime() { return World::Current().fixedDeltaTime(); }
    static double time() { return World::Current().time(); }
    static double realtimeSinceStartup() { return World::Current().realtimeSinceStartup(); }
    static uint64_t frameCount() { return World::Current().frameCount(); }
};

// Seedable random numbers (one stream for the whole game, deterministic for a seed).
struct Random {
    static void Seed(uint32_t seed);
    // Uniform float in [min, max] (both included).
    static float Range(float min, float max);
    // Uniform int in [min, maxExclusive); returns min when the range is empty.
    static int Range(int min, int maxExclusive);
    static float value();  // [0, 1]
};

// Plain one-line log at three levels; tests and the driver capture the lines.
struct Log {
    enum class Level { Info, Warning, Error };
    struct Line {
        Level level;
        std::string text;
    };
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    // While capturing, lines are kept for TakeCaptured (and still echoed unless quiet).
    static void StartCapture(bool quiet = false);
    static std::vector<Line> TakeCaptured();
    static void StopCapture();
    // Echo to stderr (default on).
    static void SetEcho(bool echo);
    static void SetSink(std::function<void(Level, std::string_view)> sink);
};

// ---------------------------------------------------------------------------------------------
// Template definitions

template <class T>
void Component::Invoke(void (T::*method)(), float seconds) {
    T* self = static_cast<T*>(this);
    InvokeCall([self, method] { (self->*method)(); }, seconds);
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}

template <class T>
constexpr bool kOverridesUpdate = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
template <class T>
constexpr bool kOverridesFixedUpdate =
    !std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;

template <class T>
T* GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>();
    T* raw = c.get();
    AddComponentInstance(std::move(c), kOverridesUpdate<T>, kOverridesFixedUpdate<T>);
    return raw;
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
void GameObject::GetComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->children())
        if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents<T>(out);
    for (Transform* child : transform_->children())
        child->gameObject().GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (Transform* t = transform_; t; t = t->parent())
        if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    ForEachRoot([&](GameObject* root) {
        std::vector<T*> found;
        root->GetComponentsInChildren<T>(found, includeInactive);
        for (T* t : found)
            if (includeInactive || t->enabled()) out.push_back(t);
    });
    return out;
}

template <class T>
T& World::System() {
    static const char key = 0;
    for (auto& [k, s] : systems_)
        if (k == &key) return *static_cast<T*>(s.get());
    auto sys = std::make_unique<T>();
    T& ref = *sys;
    systems_.emplace_back(&key, std::move(sys));
    lateOrder_.clear();
    for (auto& [k, s] : systems_) lateOrder_.push_back(s.get());
    std::stable_sort(lateOrder_.begin(), lateOrder_.end(), [](WorldSystem* a, WorldSystem* b) {
        return a->LateOrder() < b->LateOrder();
    });
    return ref;
}

template <class T>
T* World::FindSystem() const {
    for (auto& [k, s] : systems_)
        if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
}

}  // namespace floe
