#pragma once
// Runs in the splash scene: asks for its frame rate and, after one second, loads the base.
#include "engine/data/data.hpp"

namespace floe {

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

}  // namespace floe
