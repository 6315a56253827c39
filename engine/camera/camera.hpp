#pragma once
// Cameras: the rendering camera, virtual cameras with a priority, and the brain that makes the
// highest-priority virtual camera drive the rendering camera, blending on every change.
//
// Virtual cameras follow nothing by themselves: the game moves their objects, and the brain
// copies the live one's world position, rotation and lens onto the rendering camera after the
// frame's steps and tweens (LateOrder 200), so the camera shows this frame's placements.
#include "engine/data/data.hpp"

namespace floe {

class VirtualCamera;

// The camera the renderer draws from: its object's world position and rotation (+Z looks ahead).
class Camera : public Component {
  public:
    FLOE_COMPONENT(Camera)
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.1f;   // world units
    float farClip = 500;     // world units
    Color clearColor{0.55f, 0.80f, 0.95f, 1};
    float blendSeconds = 1;  // blend time when the live virtual camera changes; <= 0 cuts
    // Written by the brain for the driver and tests: the live virtual camera's object.
    Ref<GameObject> liveVirtualCamera;

    // World axes of the view (unit; forward includes the camera's pitch).
    Vec3 forward() const { return transform().forward(); }
    Vec3 right() const { return transform().right(); }
    Vec3 up() const { return transform().up(); }

    // The first enabled, active Camera tagged "MainCamera" in the current world, else the first
    // enabled, active one (in the order they were enabled), else nullptr. Cheap: no scene walk.
    static Camera* main();
    static Camera* MainIn(World& world);

    void OnEnable() override;
    static void Describe(TypeBuilder<Camera>& t);
};

// A placement the rendering camera can take. The active, enabled one with the highest priority
// is live; on equal priorities the one already live stays live.
class VirtualCamera : public Component {
  public:
    FLOE_COMPONENT(VirtualCamera)
    int priority = 0;
    float lens = 0;  // vertical field of view in degrees; 0 or less keeps the camera's own

    // Live right now (the brain's choice of the last frame).
    bool isLive() const;
    void OnEnable() override;
    static void Describe(TypeBuilder<VirtualCamera>& t);
};

// Pure: the ease in-out of blends (smooth start and stop), t clamped to [0, 1].
float CameraBlendEase(float t);

// Chooses the live virtual camera each frame and drives Camera::main() with it. Created by the
// first Camera or VirtualCamera that is enabled (or world.System<CameraBrain>()); it keeps the
// list of enabled cameras so that nothing walks the scene each frame.
class CameraBrain : public WorldSystem {
  public:
    // Called from the components' OnEnable; disabled and destroyed ones drop out by themselves.
    void Track(Camera* camera);
    void Track(VirtualCamera* camera);
    // Enabled, active cameras in the order they were enabled.
    std::vector<Camera*> cameras();
    std::vector<VirtualCamera*> virtualCameras();

    int LateOrder() const override { return 200; }
    void OnLateFrame(World& world, float deltaSeconds) override;

    // The live virtual camera, or nullptr when none is active.
    VirtualCamera* liveCamera() const { return live_.Get(); }
    // A blend is running (the camera is between two placements).
    bool isBlending() const { return blending_; }
    // 0..1 progress of the running blend (1 when none runs).
    float blendProgress() const;

  private:
    struct Pose {
        Vec3 position{0, 0, 0};
        Quat rotation{1, 0, 0, 0};
        float fieldOfView = 60;
    };
    std::vector<Ref<Camera>> cameras_;
    std::vector<Ref<VirtualCamera>> virtualCameras_;
    Ref<VirtualCamera> live_;
    Ref<Camera> driven_;
    float ownFieldOfView_ = 60;  // the driven camera's field of view before the brain took it
    bool hasDriven_ = false;     // the brain has placed the driven camera at least once
    bool blending_ = false;
    float blendElapsed_ = 0;
    float blendDuration_ = 0;
    Pose blendFrom_;
};

void RegisterCameraComponents(TypeRegistry& registry);

}  // namespace floe
