/*
 * Picks one virtual camera per frame and copies its world placement and lens onto the rendering
 * camera, easing between placements when the choice changes. Components enter the brain's lists
 * through OnEnable, and the lists are pruned whenever they are read. OnLateFrame then chooses a
 * winner, finds the rendering camera, starts a blend or cut if either changed, and writes the
 * pose. The live, driven and blend fields carry that state from one frame to the next.
 */
#include "engine/camera/camera.hpp"

#include <cmath>

namespace floe {

namespace {

// Drops entries that were destroyed or are no longer active and enabled (OnEnable adds them back).
template <class T>
std::vector<T*> Live(std::vector<Ref<T>>& list) {
    std::vector<T*> out;
    // Pruning here stands in for an OnDisable hook; the order of the remaining entries is kept,
    // which decides ties later.
    std::erase_if(list, [](const Ref<T>& r) { return !r || !r->isActiveAndEnabled(); });
    for (const Ref<T>& r : list) out.push_back(r.Get());
    return out;
}

template <class T>
void Add(std::vector<Ref<T>>& list, T* item) {
    // An entry disabled and enabled again between two reads is still listed, so without this check
    // it would appear twice.
    for (const Ref<T>& r : list)
        if (r.Get() == item) return;
    list.emplace_back(item);
}

}  // namespace

void CameraBrain::Track(Camera* camera) {
    Add(cameras_, camera);
}
void CameraBrain::Track(VirtualCamera* camera) {
    Add(virtualCameras_, camera);
}
std::vector<Camera*> CameraBrain::cameras() {
    return Live(cameras_);
}
std::vector<VirtualCamera*> CameraBrain::virtualCameras() {
    return Live(virtualCameras_);
}

Camera* Camera::MainIn(World& world) {
    CameraBrain* brain = world.FindSystem<CameraBrain>();
    if (!brain) return nullptr;
    Camera* first = nullptr;
    for (Camera* c : brain->cameras()) {
        if (c->gameObject().CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

Camera* Camera::main() {
    World* w = World::CurrentOrNull();
    return w ? MainIn(*w) : nullptr;
}

void Camera::OnEnable() {
    world().System<CameraBrain>().Track(this);
}

void Camera::Describe(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClip", &Camera::nearClip)
        .Field("farClip", &Camera::farClip)
        .Field("clearColor", &Camera::clearColor)
        .Field("blendSeconds", &Camera::blendSeconds)
        .Field("liveVirtualCamera", &Camera::liveVirtualCamera);
}

bool VirtualCamera::isLive() const {
    CameraBrain* brain = world().FindSystem<CameraBrain>();
    return brain && brain->liveCamera() == this;
}

void VirtualCamera::OnEnable() {
    world().System<CameraBrain>().Track(this);
}

void VirtualCamera::Describe(TypeBuilder<VirtualCamera>& t) {
    t.Field("priority", &VirtualCamera::priority).Field("lens", &VirtualCamera::lens);
}

float CameraBlendEase(float t) {
    // The negated test also sends NaN to 0. Inside the range, t = 0.25 gives 0.0625 * 2.5 = 0.156.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    return t * t * (3 - 2 * t);
}

float CameraBrain::blendProgress() const {
    if (!blending_ || blendDuration_ <= 0) return 1;
    return std::clamp(blendElapsed_ / blendDuration_, 0.0f, 1.0f);
}

void CameraBrain::OnLateFrame(World& world, float deltaSeconds) {
    // Choose: the highest priority wins; the live camera keeps its place on a tie.
    VirtualCamera* current = live_.Get();
    VirtualCamera* best = nullptr;
    bool currentCandidate = false;
    for (VirtualCamera* v : virtualCameras()) {
        if (v == current) currentCandidate = true;
        // The strict comparison leaves the earliest listed camera as winner among equal
        // priorities.
        if (!best || v->priority > best->priority) best = v;
    }
    // currentCandidate proves that current is non-null and still active, and that best is set, so
    // both can be dereferenced.
    if (currentCandidate && current->priority >= best->priority) best = current;

    Camera* cam = Camera::MainIn(world);
    bool cut = false;
    if (cam != driven_.Get()) {
        // A new rendering camera: remember its own lens, and cut to the live placement.
        driven_ = cam;
        if (cam) ownFieldOfView_ = cam->fieldOfView;
        blending_ = false;
        hasDriven_ = false;
        cut = true;
    }
    if (!cam) {
        // The choice is still recorded without a rendering camera, so isLive() stays correct;
        // driven_ is now null, so the next camera to appear starts with a cut.
        live_ = best;
        return;
    }

    if (best != current || cut) {
        // A NaN or infinite duration becomes 0, which cuts.
        float seconds = std::isfinite(cam->blendSeconds) ? cam->blendSeconds : 0.0f;
        // Blend from wherever the camera is now, also when a blend was under way; the very first
        // live camera is a cut.
        blending_ = hasDriven_ && best && seconds > 0;
        if (blending_) {
            // This must be read before the pose is written below, while the transform still holds
            // the last shown placement.
            blendFrom_ = {cam->transform().position(), cam->transform().rotation(),
                          cam->fieldOfView};
            blendElapsed_ = 0;
            blendDuration_ = seconds;
        }
        live_ = best;
    }
    cam->liveVirtualCamera = best ? Ref<GameObject>(&best->gameObject()) : Ref<GameObject>();
    if (!best) return;
    hasDriven_ = true;

    // The target is read afresh each frame, so a blend follows a virtual camera that is moving.
    Pose target{best->transform().position(), best->transform().rotation(),
                best->lens > 0 ? best->lens : ownFieldOfView_};
    Pose pose = target;
    if (blending_) {
        // Time counts from the frame that starts the blend: with 0.1 s of a 1 s blend, e is 0.028
        // and a lens going from 60 to 40 shows 59.44.
        blendElapsed_ += std::max(deltaSeconds, 0.0f);
        float t = blendElapsed_ / blendDuration_;
        if (t >= 1) {
            blending_ = false;
        } else {
            float e = CameraBlendEase(t);
            pose.position = glm::mix(blendFrom_.position, target.position, e);
            pose.rotation = glm::slerp(blendFrom_.rotation, target.rotation, e);
            pose.fieldOfView =
                blendFrom_.fieldOfView + (target.fieldOfView - blendFrom_.fieldOfView) * e;
        }
    }
    cam->transform().SetPositionAndRotation(pose.position, glm::normalize(pose.rotation));
    cam->fieldOfView = pose.fieldOfView;
}

void RegisterCameraComponents(TypeRegistry& registry) {
    registry.Add<Camera>();
    registry.Add<VirtualCamera>();
}

}  // namespace floe
