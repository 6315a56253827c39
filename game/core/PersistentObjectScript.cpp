/*
 * The first copy claims the static instance, persists and activates its children; later copies
 * destroy themselves.
 */
#include "game/core/PersistentObjectScript.hpp"

#include <vector>

namespace floe {

void PersistentObjectScript::Awake() {
    // Reads empty once the held component is destroyed, so another copy can claim it.
    if (instance) {
        world().DestroyImmediate(&gameObject());
        return;
    }
    instance = Ref<PersistentObjectScript>(this);
    world().DontDestroyOnLoad(&gameObject());
    std::vector<Transform*> children = transform().children();
    for (Transform* child : children)
        if (child->IsAlive()) child->gameObject().SetActive(true);
}

}  // namespace floe
