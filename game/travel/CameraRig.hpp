#pragma once
// The camera rig: the player's virtual cameras, the follower that trails the player (or the
// ship while it travels), and objects that face the player's camera.
#include <vector>

#include "engine/camera/camera.hpp"
#include "engine/data/data.hpp"

namespace floe {

class CameraController;

class VirtualCameraController : public Component {
  public:
    FLOE_COMPONENT(VirtualCameraController)
    static inline Ref<VirtualCameraController> instance;

    Ref<CameraController> cameraController;
    Ref<Transform> playerCams;
    Ref<VirtualCamera> activeCam;
    Ref<VirtualCamera> activeSecondaryCM;
    std::vector<Ref<VirtualCamera>> playerCamsList;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    // Makes the player's camera (changeToPlayer) or _derivedCM live and retargets the follower.
    void ChangeCamera(bool changeToPlayer, VirtualCamera* _derivedCM, Transform* _target);
    static void Describe(TypeBuilder<VirtualCameraController>& t);

  private:
    Routine WaitFrame();
    bool duplicate_ = false;
};

class CameraController : public Component {
  public:
    FLOE_COMPONENT(CameraController)

    bool activateFollowing = false;
    float followSpeed = 0;
    Ref<Transform> follower;
    Ref<Transform> target;

    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void ChangeTarget(bool changeToPlayer, Transform* _target, Transform* _follower);
    static void Describe(TypeBuilder<CameraController>& t);

  private:
    void Following(float deltaTime);
    Vec3 playerOffset{0, 0, 0};
    Vec3 fixedOffset{0, 0, 0};
    bool followWithUpdate = false;
};

class CameraLooker : public Component {
  public:
    FLOE_COMPONENT(CameraLooker)
    bool look = false;
    void Update() override;
    static void Describe(TypeBuilder<CameraLooker>& t) { t.Field("look", &CameraLooker::look); }
};

}  // namespace floe
