/*
 * Strips an object of physics by first gathering its colliders in a list, then destroying them and
 * its rigid body.
 */
#include "engine/physics/physics.hpp"
#include "game/economy/EconomyCommon.hpp"

namespace floe {

void RemovePhysics(GameObject& object) {
    std::vector<Collider*> colliders;
    object.GetComponents<Collider>(colliders);
    for (Collider* c : colliders) object.world().Destroy(c);
    if (Rigidbody* body = object.GetComponent<Rigidbody>()) object.world().Destroy(body);
}

}  // namespace floe
