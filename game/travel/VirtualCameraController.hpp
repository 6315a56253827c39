#pragma once
// The camera rig's singleton: the player's virtual cameras and the switch between them and a
// ship (or reveal) camera; the rig moves itself under the persistent root after its first frame.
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

}  // namespace floe
