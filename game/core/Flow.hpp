#pragma once
// Start-up and the objects that outlive scene loads.
#include "engine/data/data.hpp"

namespace floe {

// Runs in the splash scene: asks for its frame rate and, after one second, loads the base.
class SplashScreenController : public Component {
  public:
    FLOE_COMPONENT(SplashScreenController)
    int targetFrameRate = 0;
    void Awake() override;
    void Start() override;
    static void Describe(TypeBuilder<SplashScreenController>& t) {
        t.Field("targetFrameRate", &SplashScreenController::targetFrameRate);
    }

  private:
    Routine LoadGame();
};

// Keeps exactly one persistent root alive across scene loads; a copy arriving with a reloaded
// scene is destroyed at once, before any of its (inactive) children wakes.
class PersistentObjectScript : public Component {
  public:
    FLOE_COMPONENT(PersistentObjectScript)
    static inline Ref<PersistentObjectScript> instance;
    void Awake() override;
};

// Called by name from animation clips to remove their own object.
class AnimEvents : public Component {
  public:
    FLOE_COMPONENT(AnimEvents)
    void DestroyObject();
    static void Describe(TypeBuilder<AnimEvents>& t) {
        t.Method("DestroyObject", &AnimEvents::DestroyObject);
    }
};

}  // namespace floe
