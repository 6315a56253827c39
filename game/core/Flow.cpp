/*
 * Applies the splash frame rate, then waits one second in a routine before loading build index 1;
 * a separate singleton root is kept across scene loads.
 */
#include "game/core/Flow.hpp"

namespace floe {

void SplashScreenController::Awake() {
    world().targetFrameRate = targetFrameRate;
}

void SplashScreenController::Start() {
    StartRoutine(LoadGame());
}

Routine SplashScreenController::LoadGame() {
    co_await WaitForSeconds(1.0);
    world().LoadScene(1);
}

void PersistentObjectScript::Awake() {
    if (instance) {
        world().DestroyImmediate(&gameObject());
        return;
    }
    instance = Ref<PersistentObjectScript>(this);
    world().DontDestroyOnLoad(&gameObject());
    // Walks a local list and checks each child again, because waking one child may destroy
    // another.
    std::vector<Transform*> children = transform().children();
    for (Transform* child : children)
        if (child->IsAlive()) child->gameObject().SetActive(true);
}

void AnimEvents::DestroyObject() {
    world().Destroy(&gameObject());
}

}  // namespace floe
