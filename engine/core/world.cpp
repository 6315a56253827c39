/*
 * Owns the game objects and drives their components through each frame, and also provides the
 * random generator and the log. Frame sets the order: pending Starts, fixed steps, Update,
 * routines and scheduled calls, systems, then destruction and any scene switch. Component
 * callbacks may create, destroy or re-parent objects while lists are being walked, so removal
 * leaves null holes and destroyed objects wait in graveyards until the frame ends. Scenes hold raw
 * pointers to root objects, while ownership stays in the World. An object becomes active through
 * RefreshActive and SetActiveInHierarchy, which run Awake and OnEnable and queue Start.
 */
#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>

#include "engine/core/core.hpp"

namespace floe {

namespace {
// The World constructed last becomes current, unless MakeCurrent picks another. The destructor
// clears this only if it still points to the dying World.
World* g_current = nullptr;
}

// ---------------------------------------------------------------------------------------------
// ComponentList

void ComponentList::Add(Component* c) {
    // slot_ is a pointer to the Component member that holds its index in this list, so one
    // component can be in several lists with a separate index for each. A negative index means
    // absent, and a second Add changes nothing.
    if (c->*slot_ >= 0) return;
    c->*slot_ = static_cast<int>(items_.size());
    items_.push_back(c);
}

void ComponentList::Remove(Component* c) {
    int i = c->*slot_;
    if (i < 0) return;
    // The entry is nulled rather than erased, so the other indices stay valid and a component can
    // leave while the list is walked by index. Walkers have to test for null.
    items_[static_cast<size_t>(i)] = nullptr;
    c->*slot_ = -1;
    ++holes_;
}

// Slides live entries down over the holes, keeps their order and rewrites each slot: [A, null, C]
// becomes [A, C] and C's index goes from 2 to 1. It must not run inside a walk by index, because
// later entries would shift under the walker.
void ComponentList::Compact() {
    if (holes_ == 0) return;
    size_t out = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (Component* c = items_[i]) {
            c->*slot_ = static_cast<int>(out);
            items_[out++] = c;
        }
    }
    items_.resize(out);
    holes_ = 0;
}

// ---------------------------------------------------------------------------------------------
// World

World::World() {
    activeScene_ = std::make_unique<Scene>();
    activeScene_->name_ = "Untitled";
    persistentScene_ = std::make_unique<Scene>();
    persistentScene_->name_ = "DontDestroyOnLoad";
    persistentScene_->persistent_ = true;
    // The layer table keeps 32 entries here and in SetLayerNames, which lets LayerToName index it
    // after a plain range check.
    layerNames_.assign(32, "");
    layerNames_[0] = "Default";
    tags_ = {"Untagged"};
    g_current = this;
}

World::~World() {
    for (Scene* s : {activeScene_.get(), persistentScene_.get()}) {
        // Copied, because DestroyNow takes each root out of the scene's own list. Objects go
        // before the systems are cleared, so systems_ is still filled while OnDestroy callbacks
        // run.
        std::vector<GameObject*> roots = s->roots();
        for (GameObject* r : roots) DestroyNow(r, true);
    }
    graveyard_.clear();
    componentGraveyard_.clear();
    lateOrder_.clear();
    systems_.clear();
    if (g_current == this) g_current = nullptr;
}

World& World::Current() {
    assert(g_current && "no current World");
    return *g_current;
}
World* World::CurrentOrNull() {
    return g_current;
}
void World::MakeCurrent() {
    g_current = this;
}

// Builds an object with its Transform as the first component and hangs it under the parent or,
// without one, in the active scene. With constructing set it stays inactive until
// ActivateConstructed.
GameObject* World::NewObject(std::string name, Transform* parent, bool activeSelf,
                             bool constructing) {
    auto go = std::unique_ptr<GameObject>(new GameObject());
    GameObject* raw = go.get();
    raw->world_ = this;
    raw->name_ = std::move(name);
    raw->activeSelf_ = activeSelf;
    raw->constructing_ = constructing;
    // Must equal the object's position in objects_. DestroyNow uses it to remove the object
    // without a search.
    raw->storeIndex_ = objects_.size();
    objects_.push_back(std::move(go));
    auto t = std::make_unique<Transform>();
    raw->transform_ = t.get();
    t->gameObject_ = raw;
    raw->components_.push_back(std::move(t));
    if (parent) {
        raw->transform_->AttachTo(parent);
    } else {
        AttachRoot(raw, activeScene_.get());
    }
    if (!constructing) RefreshActive(raw);
    return raw;
}

GameObject* World::CreateGameObject(std::string name, Transform* parent) {
    return NewObject(std::move(name), parent, true, false);
}

// While constructing_ is set, ComponentAdded returns early, so components can be added and their
// fields filled before any Awake runs.
GameObject* World::CreateUnderConstruction(std::string name, Transform* parent, bool activeSelf) {
    return NewObject(std::move(name), parent, activeSelf, true);
}

// Clears the flag in the whole subtree before the refresh. A child whose flag was still set would
// be skipped when SetActiveInHierarchy walks down, and would stay inactive.
void World::ActivateConstructed(GameObject* root) {
    std::function<void(GameObject*)> clear = [&](GameObject* go) {
        go->constructing_ = false;
        for (Transform* c : go->transform_->children_) clear(&c->gameObject());
    };
    clear(root);
    RefreshActive(root);
}

void Scene::Add(GameObject* root) {
    root->rootIndex_ = roots_.size();
    roots_.push_back(root);
}

void Scene::Remove(GameObject* root) {
    roots_[root->rootIndex_] = nullptr;
    ++gaps_;
    // Compacts only with more than 32 gaps that also make up over half the list: 33 gaps in 65
    // entries trigger it, 33 in 66 do not. This keeps the cost of many removals low.
    if (gaps_ > 32 && gaps_ * 2 > roots_.size()) Compact();
}

// Closes the gaps in place and renumbers rootIndex_. The write position never passes the read
// position, so no unread root is overwritten.
void Scene::Compact() const {
    if (gaps_ == 0) return;
    size_t out = 0;
    for (GameObject* root : roots_)
        if (root) {
            root->rootIndex_ = out;
            roots_[out++] = root;
        }
    roots_.resize(out);
    gaps_ = 0;
}

void World::AttachRoot(GameObject* go, Scene* scene) {
    go->rootScene_ = scene;
    scene->Add(go);
}

void World::DetachRoot(GameObject* go) {
    if (!go->rootScene_) return;
    go->rootScene_->Remove(go);
    go->rootScene_ = nullptr;
}

// Climbs to the topmost parent first, since rootScene_ is set on root objects and cleared when
// they are detached.
Scene* World::SceneOf(const GameObject* go) const {
    const Transform* t = go->transform_;
    while (t->parent_) t = t->parent_;
    return t->gameObject().rootScene_;
}

void World::DontDestroyOnLoad(GameObject* object) {
    // Scene membership belongs to the root, so a call on a child moves its whole tree. The
    // persistent scene is left alone when ApplyPendingSceneLoad unloads the active one.
    GameObject* root = &object->transform_->root()->gameObject();
    if (root->rootScene_ == persistentScene_.get()) return;
    DetachRoot(root);
    AttachRoot(root, persistentScene_.get());
}

// An object is active in the hierarchy when its own flag is set, its parent is active and it is
// not under construction. Callbacks run only if that result differs from the stored state.
void World::RefreshActive(GameObject* go) {
    if (go->destroyed_) return;
    Transform* p = go->transform_->parent_;
    bool parentActive = p ? p->gameObject().activeInHierarchy_ : true;
    bool want = go->activeSelf_ && parentActive && !go->constructing_;
    if (want != go->activeInHierarchy_) SetActiveInHierarchy(go, want);
}

// Handles the object's own components first and then descends into the children, in both
// directions. The flag changes before any callback, so callbacks already see the new state.
void World::SetActiveInHierarchy(GameObject* go, bool value) {
    // Callbacks may destroy, deactivate or re-parent anything: re-check after each one.
    go->activeInHierarchy_ = value;
    if (value) {
        // The size is read again on each pass because Awake or OnEnable may add components. One
        // that ComponentAdded has already handled is not run twice, thanks to awoken_ and
        // activeAndEnabled_.
        for (size_t i = 0; i < go->components_.size(); ++i) {
            Component* c = go->components_[i].get();
            if (c->destroyed_ || c == go->transform_) continue;
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
                // If Awake switched the object off, the nested call has already dealt with its
                // components and children, so this walk must stop.
                if (go->destroyed_ || !go->activeInHierarchy_) return;
            }
            if (c->enabled_ && !c->destroyed_) {
                EnableComponent(c);
                if (go->destroyed_ || !go->activeInHierarchy_) return;
            }
        }
    } else {
        for (size_t i = 0; i < go->components_.size(); ++i) {
            Component* c = go->components_[i].get();
            routines_.StopAllOf(c);
            if (c->activeAndEnabled_) DisableComponent(c);
            if (go->destroyed_) return;
        }
    }
    // A copy, since callbacks may change the child list. Its pointers stay valid because destroyed
    // objects are kept in graveyard_, and a child that has moved to another parent is skipped
    // below.
    std::vector<Transform*> children = go->transform_->children_;
    for (Transform* child : children) {
        if (go->destroyed_ || go->activeInHierarchy_ != value) return;
        GameObject* cg = &child->gameObject();
        if (cg->destroyed_ || child->parent_ != go->transform_) continue;
        bool want = value && cg->activeSelf_ && !cg->constructing_;
        if (want != cg->activeInHierarchy_) SetActiveInHierarchy(cg, want);
    }
}

// On an inactive or unfinished object nothing happens yet: SetActiveInHierarchy runs Awake later.
// On an active one, Awake and OnEnable run at once.
void World::ComponentAdded(Component* c) {
    GameObject* go = c->gameObject_;
    if (go->constructing_ || !go->activeInHierarchy_) return;
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
    }
    if (c->enabled_ && !c->destroyed_ && go->activeInHierarchy_) EnableComponent(c);
}

// A component that has already started rejoins the update lists directly. A new one waits in
// startList_ and joins them after its Start. The flag and lists are set before OnEnable, so an
// OnEnable that disables the component undoes them properly.
void World::EnableComponent(Component* c) {
    if (c->activeAndEnabled_ || c->destroyed_) return;
    c->activeAndEnabled_ = true;
    if (c->started_) {
        if (c->hasUpdate_) updateList_.Add(c);
        if (c->hasFixedUpdate_) fixedList_.Add(c);
    } else {
        startList_.Add(c);
    }
    c->OnEnable();
}

void World::DisableComponent(Component* c) {
    if (!c->activeAndEnabled_) return;
    c->activeAndEnabled_ = false;
    // Remove does nothing on a list that does not hold the component, so all three can be called
    // without knowing where it is.
    updateList_.Remove(c);
    fixedList_.Remove(c);
    startList_.Remove(c);
    c->OnDisable();
}

// Runs Start in batches. A Start that enables further components fills startList_ again, and the
// next round takes them; after 64 rounds the rest wait for the next call.
void World::RunPendingStarts() {
    for (int guard = 0; guard < 64 && startList_.size() > 0; ++guard) {
        startList_.Compact();
        std::vector<Component*> batch;
        for (size_t i = 0; i < startList_.size(); ++i) batch.push_back(startList_[i]);
        for (Component* c : batch) startList_.Remove(c);
        startList_.Compact();
        for (Component* c : batch) {
            // An earlier Start in the batch may have disabled or destroyed this component. If only
            // disabled, it returns to startList_ when enabled again, as started_ is still false.
            if (c->destroyed_ || c->started_ || !c->activeAndEnabled_) continue;
            // Set before the call, so that a component which disables and re-enables itself inside
            // Start goes to the update lists and does not start twice.
            c->started_ = true;
            c->Start();
            if (c->activeAndEnabled_ && !c->destroyed_) {
                if (c->hasUpdate_) updateList_.Add(c);
                if (c->hasFixedUpdate_) fixedList_.Add(c);
            }
        }
    }
}

// Queues the object for RunEndOfFrameDestruction. A positive delay is measured on time_, which
// advances by the clamped deltaTime_; zero or a negative delay means the end of this frame.
// Repeated immediate requests are dropped through pendingDestroy_.
void World::Destroy(GameObject* object, float delaySeconds) {
    if (!object || object->destroyed_) return;
    if (delaySeconds > 0) {
        delayedDestroy_.push_back({time_ + delaySeconds, Ref<GameObject>(object)});
        return;
    }
    if (object->pendingDestroy_) return;
    object->pendingDestroy_ = true;
    endOfFrameDestroy_.emplace_back(object);
}

void World::Destroy(Component* component) {
    if (!component || component->destroyed_) return;
    // The Transform is refused because the rest of the World uses transform_ without a null check.
    if (component == component->gameObject_->transform_) {
        Log::Error("Destroy: a Transform cannot be removed from its object");
        return;
    }
    endOfFrameComponentDestroy_.emplace_back(component);
}

void World::DestroyImmediate(GameObject* object) {
    if (object) DestroyNow(object, true);
}

// Deactivates the subtree first, then runs OnDestroy on the components, then destroys the
// children. Children pass detach as false, because their parent is going too and only the top
// object has to be unhooked.
void World::DestroyNow(GameObject* go, bool detach) {
    if (go->destroyed_) return;
    if (go->activeInHierarchy_) SetActiveInHierarchy(go, false);
    // An OnDisable callback may have destroyed this same object in the step above.
    if (go->destroyed_) return;
    go->destroyed_ = true;
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (c->destroyed_) continue;
        routines_.StopAllOf(c);
        scheduled_.CancelAllOf(c);
        // A component that never had Awake gets no OnDestroy, so a build that is removed before
        // activation runs neither.
        if (c->awoken_ && c != go->transform_) c->OnDestroy();
        c->destroyed_ = true;
        updateList_.Remove(c);
        fixedList_.Remove(c);
        startList_.Remove(c);
        c->MarkDead();
    }
    go->transform_->Retire();
    std::vector<Transform*> children = go->transform_->children_;
    for (Transform* child : children) DestroyNow(&child->gameObject(), false);
    if (detach) {
        if (go->transform_->parent_) {
            go->transform_->DetachFromParent();
        } else {
            DetachRoot(go);
        }
    }
    go->MarkDead();
    size_t idx = go->storeIndex_;
    if (idx < objects_.size() && objects_[idx].get() == go) {
        // Ownership moves to graveyard_, so raw pointers held further up the call stack stay valid
        // until Frame clears it. The last object fills the slot: destroying index 1 of 4 moves
        // index 3 to 1 and updates its storeIndex_.
        graveyard_.push_back(std::move(objects_[idx]));
        if (idx + 1 != objects_.size()) {
            objects_[idx] = std::move(objects_.back());
            objects_[idx]->storeIndex_ = idx;
        }
        objects_.pop_back();
    }
}

void World::DestroyComponentNow(Component* c) {
    if (c->destroyed_) return;
    GameObject* go = c->gameObject_;
    if (c->activeAndEnabled_) DisableComponent(c);
    routines_.StopAllOf(c);
    scheduled_.CancelAllOf(c);
    if (c->awoken_) c->OnDestroy();
    c->destroyed_ = true;
    updateList_.Remove(c);
    fixedList_.Remove(c);
    startList_.Remove(c);
    c->MarkDead();
    auto& v = go->components_;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->get() == c) {
            componentGraveyard_.push_back(std::move(*it));
            // Erasing shifts the later components down, so this must not happen while a loop walks
            // the same object's components_. Destroy queues the component instead of calling this.
            v.erase(it);
            break;
        }
}

// Moves due delayed requests into the queue, then destroys queued components, then queued objects.
void World::RunEndOfFrameDestruction() {
    for (auto it = delayedDestroy_.begin(); it != delayedDestroy_.end();) {
        // The small margin accepts a due time that time_ misses only through rounding.
        if (it->due <= time_ + 1e-6) {
            if (GameObject* g = it->object.Get()) {
                if (!g->pendingDestroy_) {
                    g->pendingDestroy_ = true;
                    endOfFrameDestroy_.emplace_back(g);
                }
            }
            it = delayedDestroy_.erase(it);
        } else {
            ++it;
        }
    }
    // Taken into a local, so callbacks can append to the member during the loop. Components queued
    // by these callbacks wait for the next frame.
    auto comps = std::move(endOfFrameComponentDestroy_);
    endOfFrameComponentDestroy_.clear();
    for (auto& r : comps)
        if (Component* c = r.Get()) DestroyComponentNow(c);
    // OnDestroy may queue more objects, which the next round takes. After eight rounds the rest
    // stay queued for the next frame.
    for (int guard = 0; guard < 8 && !endOfFrameDestroy_.empty(); ++guard) {
        auto list = std::move(endOfFrameDestroy_);
        endOfFrameDestroy_.clear();
        for (auto& r : list)
            if (GameObject* g = r.Get()) DestroyNow(g, true);
    }
}

// Only records the index; the switch happens at the end of Frame. A later request in the same
// frame replaces this one, and the first matching name wins.
bool World::LoadScene(std::string_view name) {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i].name == name) {
            pendingScene_ = static_cast<int>(i);
            return true;
        }
    Log::Error("LoadScene: no scene named '" + std::string(name) + "' in the build list");
    return false;
}

bool World::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        Log::Error("LoadScene: build index " + std::to_string(buildIndex) + " out of range");
        return false;
    }
    pendingScene_ = buildIndex;
    return true;
}

void World::UnloadScene(Scene& scene) {
    // Systems hear about the unload while the scene's objects still exist.
    for (WorldSystem* s : lateOrder_) s->OnSceneUnloading(*this, scene);
    std::vector<GameObject*> roots = scene.roots();
    for (GameObject* r : roots) DestroyNow(r, true);
}

void World::ApplyPendingSceneLoad() {
    if (pendingScene_ < 0) return;
    int index = pendingScene_;
    // Reset before anything else runs, so a load requested by a callback during this switch is
    // kept for the next frame.
    pendingScene_ = -1;
    UnloadScene(*activeScene_);
    // The old Scene object is kept, so pointers to it do not dangle. The new one must be in place
    // before the loader runs, because NewObject attaches roots to activeScene_.
    oldScenes_.push_back(std::move(activeScene_));
    activeScene_ = std::make_unique<Scene>();
    activeScene_->name_ = buildList_[static_cast<size_t>(index)].name;
    activeScene_->buildIndex_ = index;
    if (sceneLoader_ && !sceneLoader_(*this, buildList_[static_cast<size_t>(index)], *activeScene_))
        Fail("scene '" + activeScene_->name_ + "' could not be loaded");
}

// Splits off the root name and lets Transform::Find handle the rest: "/A/B/C" looks for root "A"
// and then "B/C". An empty path gives null.
GameObject* World::FindByPath(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return nullptr;
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    GameObject* found = nullptr;
    ForEachRoot([&](GameObject* r) {
        // When several roots share the name, one without the remaining path is passed over and the
        // next is tried.
        if (found || r->name() != rootName) return;
        if (rest.empty()) {
            found = r;
        } else if (Transform* t = r->transform().Find(rest)) {
            found = &t->gameObject();
        }
    });
    return found;
}

void World::ForEachRoot(const std::function<void(GameObject*)>& fn) const {
    for (Scene* s : {activeScene_.get(), persistentScene_.get()}) {
        // Works on a copy so that fn may add or remove roots. Those destroyed along the way are
        // skipped.
        std::vector<GameObject*> roots = s->roots();
        for (GameObject* r : roots)
            if (!r->destroyed_) fn(r);
    }
}

void World::Frame(float deltaSeconds) {
    if (!(deltaSeconds >= 0)) deltaSeconds = 0;  // also catches NaN
    ++frameCount_;
    unscaledDeltaTime_ = deltaSeconds;
    // A long frame is cut to maximumDeltaTime_, so time_ can fall behind real time.
    // unscaledDeltaTime_ keeps the uncut value.
    deltaTime_ = std::min(deltaSeconds, maximumDeltaTime_);
    time_ += deltaTime_;

    RunPendingStarts();
    fixedAccumulator_ += deltaTime_;
    // With a step of 0.02 and 0.05 accumulated, two steps run and 0.01 carries over. The margin
    // absorbs rounding, and ten steps is the limit for one frame.
    for (int steps = 0; fixedAccumulator_ + 1e-7 >= fixedDeltaTime_ && steps < 10; ++steps) {
        fixedAccumulator_ -= fixedDeltaTime_;
        inFixedStep_ = true;
        RunPendingStarts();
        // Taken before the loop, so components added during the step wait for the next one.
        // Removed ones show up as null.
        size_t n = fixedList_.size();
        for (size_t i = 0; i < n; ++i)
            if (Component* c = fixedList_[i]) c->FixedUpdate();
        fixedList_.CompactIfSparse();
        // By index: a system created during the step is appended, never moved in front.
        for (size_t i = 0; i < systems_.size(); ++i)
            systems_[i].second->OnPhysicsStep(*this, fixedDeltaTime_);
        inFixedStep_ = false;
    }
    // Drops the backlog left by the step limit, so slow frames do not pile up ever more steps.
    if (fixedAccumulator_ > fixedDeltaTime_) fixedAccumulator_ = 0;

    RunPendingStarts();
    size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i) {
        // Components live in separate allocations: fetch a few ahead to hide the memory latency.
        if (i + 8 < n) __builtin_prefetch(updateList_[i + 8]);
        if (Component* c = updateList_[i]) c->Update();
    }
    updateList_.CompactIfSparse();

    routines_.RunFrameWaits(time_, frameCount_);
    scheduled_.RunDue(time_);
    // A snapshot, since a system may create another; the scratch vector keeps its capacity.
    systemsPass_.assign(lateOrder_.begin(), lateOrder_.end());
    for (WorldSystem* s : systemsPass_) s->OnLateFrame(*this, deltaTime_);
    // Taken again, so a system created during OnLateFrame already renders in this frame.
    systemsPass_.assign(lateOrder_.begin(), lateOrder_.end());
    for (WorldSystem* s : systemsPass_) s->OnRender(*this);
    routines_.RunEndOfFrame(time_, frameCount_);
    RunEndOfFrameDestruction();
    ApplyPendingSceneLoad();
    // Emptied last, since both the destruction pass and the scene switch fill the graveyards.
    graveyard_.clear();
    componentGraveyard_.clear();
}

void World::SetLayerNames(std::vector<std::string> names) {
    layerNames_.assign(32, "");
    for (size_t i = 0; i < names.size() && i < 32; ++i) layerNames_[i] = names[i];
}

int World::NameToLayer(std::string_view name) const {
    // Blank entries are unnamed layers and never match, not even an empty name.
    for (size_t i = 0; i < layerNames_.size(); ++i)
        if (!layerNames_[i].empty() && layerNames_[i] == name) return static_cast<int>(i);
    return -1;
}

const std::string& World::LayerToName(int layer) const {
    static const std::string empty;
    if (layer < 0 || layer >= 32) return empty;
    return layerNames_[static_cast<size_t>(layer)];
}

bool World::HasTag(std::string_view tag) const {
    return std::find(tags_.begin(), tags_.end(), tag) != tags_.end();
}

void World::Fail(const std::string& message) {
    // Keeps the first failure, while later ones are only logged.
    if (failure_.empty()) failure_ = message;
    Log::Error(message);
}

// ---------------------------------------------------------------------------------------------
// Random

namespace {
std::mt19937& Rng() {
    // The fixed seed gives the same sequence on every run until Seed is called.
    static std::mt19937 rng(12345u);
    return rng;
}
}  // namespace

void Random::Seed(uint32_t seed) {
    Rng().seed(seed);
}
float Random::value() {
    // Keeps the top 24 bits, which a float holds exactly, and divides by the largest such value,
    // so both 0 and 1 can occur.
    return static_cast<float>(Rng()() >> 8) / 16777215.0f;
}
float Random::Range(float min, float max) {
    return min + (max - min) * value();
}
// Scales a 32-bit draw by the span and keeps the high half: for Range(0, 10), a draw of 2147483648
// gives 5. The 64-bit span cannot overflow, and an empty or reversed range returns min without
// using a draw.
int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    return static_cast<int>(min +
                            static_cast<int64_t>((static_cast<uint64_t>(Rng()()) * span) >> 32));
}

// ---------------------------------------------------------------------------------------------
// Log

namespace {
struct LogState {
    bool capturing = false;
    bool quiet = false;
    bool echo = true;
    std::vector<Log::Line> lines;
    std::function<void(Log::Level, std::string_view)> sink;
};
LogState& State() {
    static LogState s;
    return s;
}
void Write(Log::Level level, std::string_view text) {
    LogState& s = State();
    if (s.capturing) s.lines.push_back({level, std::string(text)});
    if (s.sink) s.sink(level, text);
    // The quiet flag silences stderr only while capturing. The sink gets the line either way.
    if (s.echo && !(s.capturing && s.quiet)) {
        const char* tag = level == Log::Level::Error     ? "error: "
                          : level == Log::Level::Warning ? "warning: "
                                                         : "";
        std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
    }
}
}  // namespace

void Log::Info(std::string_view text) {
    Write(Level::Info, text);
}
void Log::Warning(std::string_view text) {
    Write(Level::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(Level::Error, text);
}
void Log::StartCapture(bool quiet) {
    State().capturing = true;
    State().quiet = quiet;
}
std::vector<Log::Line> Log::TakeCaptured() {
    // Hands over the lines and leaves an empty list, while capturing goes on. StopCapture discards
    // whatever was not taken.
    return std::exchange(State().lines, {});
}
void Log::StopCapture() {
    State().capturing = false;
    State().lines.clear();
}
void Log::SetEcho(bool echo) {
    State().echo = echo;
}
void Log::SetSink(std::function<void(Level, std::string_view)> sink) {
    State().sink = std::move(sink);
}

}  // namespace floe
