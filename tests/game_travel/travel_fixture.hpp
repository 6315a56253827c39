#pragma once
// The travel fixture game in a fresh world: a splash scene with the persistent root (game,
// tutorial, HUD, player) and the camera rig, a base with its port and three levels that share
// one scene file. The settings store outlives the world, as it does across runs of the game.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/camera/camera.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/settings/settings.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/ui.hpp"
#include "game/core/GameController.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/player/PlayerController.hpp"
#include "game/travel/BaseController.hpp"
#include "game/travel/CameraController.hpp"
#include "game/travel/CameraLooker.hpp"
#include "game/travel/Port.hpp"
#include "game/travel/VirtualCameraController.hpp"
#include "game/travel/travel.hpp"
#include "game/tutorial/TutorialController.hpp"
#include "game/ui/InGamePanel.hpp"
#include "game/ui/UIController.hpp"
#include "tests/game_fixture/game_fixture.hpp"

namespace floe::testing {

// Records its object's lifecycle as "label:Hook@step" (step = the tutorial's active step then),
// and counts physics steps, so tests can see what ran, in which step, before which load.
class TravelProbe : public Component {
  public:
    FLOE_COMPONENT(TravelProbe)
    std::string label;
    static inline std::vector<std::string> events;
    static inline std::map<std::string, int> physicsSteps;  // by label

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void FixedUpdate() override { ++physicsSteps[label]; }
    static void Describe(TypeBuilder<TravelProbe>& t) { t.Field("label", &TravelProbe::label); }

  private:
    void Note(const char* hook) {
        int step =
            TutorialController::instance ? TutorialController::instance->activeTutorialIndex : -1;
        events.push_back(label + ":" + hook + "@" + std::to_string(step));
    }
};

inline int CountOf(const std::vector<std::string>& lines, const std::string& line) {
    int n = 0;
    for (const std::string& l : lines) n += l == line;
    return n;
}

inline Vec3 ToVec3(const Json& j) {
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}
inline bool Near(const Vec3& a, const Vec3& b, float tolerance) {
    return glm::length(a - b) <= tolerance;
}
// Same orientation (either sign of the quaternion) within a fraction of a degree.
inline bool SameRotation(const Quat& a, const Quat& b) {
    return std::abs(glm::dot(a, b)) > 0.99999f;
}

class TravelTest : public gametest::GameFixture {
  protected:
    TravelTest() : GameFixture("game_travel") {}
    void SetUp() override {
        GameFixture::SetUp();
        TypeRegistry::Global().Add<TravelProbe>();
        TravelProbe::events.clear();
        TravelProbe::physicsSteps.clear();
    }

    // Loads a scene at once and runs its first frame (its start steps).
    void LoadNow(const std::string& scene) {
        ASSERT_NO_FATAL_FAILURE(LoadScene(scene));
        Frames(1);
    }
    // A run of the game: the splash scene, then the base that it loads after one second.
    void Boot() {
        NewWorld();
        LoadNow("Splash");
        Seconds(1.1);
        ASSERT_EQ(SceneName(), "S_Base");
        player = PlayerController::instance.Get();
        ASSERT_NE(player, nullptr);
    }
    // A run with the base port open (the tutorial is past the exchange building).
    void BootWithPortOpen(int tutorialStep = 2) {
        CurrentSettings().SetInt("activeTutorialIndex", tutorialStep);
        Boot();
    }

    std::string SceneName() const { return world->activeScene().name(); }
    Transform& T(const std::string& path) const { return Find(path)->transform(); }
    Port& ThePort() const { return *Find("/Port")->GetComponent<Port>(); }
    Collider& PortTrigger() const { return *Find("/Port")->GetComponent<Collider>(); }
    UIImage& Fill() const { return *Find("/Port/FillCircle")->GetComponent<UIImage>(); }
    InGamePanel& Panel() const { return *UIController::instance->inGamePanel; }
    UIImage& FadeImage() const { return *Panel().fadeImg; }
    GameObject& Joystick() const { return Panel().joystick->gameObject(); }
    VirtualCameraController& Rig() const { return *VirtualCameraController::instance; }
    CameraController& Follow() const { return *Rig().cameraController; }
    VirtualCamera& PlayerCam() const { return *Rig().playerCamsList.at(0); }
    VirtualCamera& WideCam() const { return *Rig().playerCamsList.at(1); }
    VirtualCamera& ShipCam() const { return *Find("/Port/ShipCam")->GetComponent<VirtualCamera>(); }
    GameObject* LiveCamera() const {
        return Camera::main() ? Camera::main()->liveVirtualCamera.Get() : nullptr;
    }
    Transform& LookPoint() const { return *player->cameraLookPoint; }
    int TutorialStep() const { return TutorialController::instance->activeTutorialIndex; }

    // Puts the player on this scene's port; true once its fill circle starts to fill.
    bool StepOntoPort() {
        Vec3 p = T("/Port").position();
        player->transform().SetPosition({p.x, player->transform().position().y, p.z});
        const float before = Fill().fillAmount;
        return RunUntil([&] { return Fill().fillAmount > before; }, 0.1);
    }
    // Moves the player well away from the port; true once its fill circle starts to empty.
    bool StepOffPort() {
        Vec3 p = T("/Port").position();
        player->transform().SetPosition({p.x, player->transform().position().y, p.z - 12});
        const float before = Fill().fillAmount;
        return RunUntil([&] { return Fill().fillAmount < before; }, 0.1);
    }
    // From the base, once ashore, boards and sails until the level scene has loaded and run its
    // first frame (its start steps).
    void TravelToLevel() {
        ASSERT_EQ(SceneName(), "S_Base");
        ASSERT_TRUE(RunUntil([&] { return !player->onShip; }, 3.0));
        ASSERT_TRUE(StepOntoPort());
        ASSERT_TRUE(RunUntil([&] { return SceneName() != "S_Base"; }, 4.0));
        Frames(1);
    }
    // From a level, once ashore, boards and sails until the base has loaded.
    void TravelToBase() {
        ASSERT_NE(SceneName(), "S_Base");
        ASSERT_TRUE(RunUntil([&] { return !player->onShip; }, 3.0));
        ASSERT_TRUE(StepOntoPort());
        ASSERT_TRUE(RunUntil([&] { return SceneName() == "S_Base"; }, 4.0));
        Frames(1);
    }
    PlayerController* player = nullptr;
};

}  // namespace floe::testing
