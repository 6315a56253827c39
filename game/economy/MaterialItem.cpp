/*
 * Matches a box's look to its material, culls it by distance and offers it to the player's cargo.
 * GoToCargo reads pickedUp but does not set it; that happens through MarkBoxPickedUp, so a refused
 * box can be touched again.
 */
#include "game/economy/MaterialItem.hpp"

#include <glm/geometric.hpp>

#include "game/core/SaveSystemManager.hpp"
#include "game/player/PlayerController.hpp"
#include "game/tutorial/TutorialController.hpp"

namespace floe {

namespace {
constexpr float kCullDistance = 40.f;
}

void MaterialItem::Describe(TypeBuilder<MaterialItem>& t) {
    t.Field("materialType", &MaterialItem::materialType)
        .Field("meshes", &MaterialItem::meshes)
        .Field("pickedUp", &MaterialItem::pickedUp);
    t.Method("SetUpMaterialItem", &MaterialItem::SetUpMaterialItem)
        .Method("GoToCargo", &MaterialItem::GoToCargo);
}

void MaterialItem::SetUpMaterialItem(GameController::MaterialTypes _materialType) {
    materialType = _materialType;
    if (!meshes) return;
    // Type value 3 shows child 2. Value 0 gives -1 and is turned away, as is a type with no child
    // of its own.
    int index = static_cast<int>(_materialType) - 1;
    if (index < 0 || index >= meshes->childCount()) return;
    meshes->GetChild(index)->gameObject().SetActive(true);
}

void MaterialItem::GoToCargo() {
    if (pickedUp) return;
    PlayerController* player = PlayerController::instance.Get();
    if (!player) return;
    // A full cargo refuses the box (it stays lying and the alert box shows): no tutorial step.
    // The box and the step it completes are saved together.
    SaveSystemManager::SaveBatch pickup;
    if (player->AddBoxIntoCargo(*this) && TutorialController::instance)
        TutorialController::instance->OnCompleteTutorialStep(4);
}

void MaterialItem::Update() {
    if (!meshes) return;
    PlayerController* player = PlayerController::instance.Get();
    if (!player) return;
    float d = glm::distance(transform().position(), player->transform().position());
    // Switches the parent of the looks, so the child chosen by SetUpMaterialItem keeps its own
    // active state. Testing activeSelf first limits SetActive to the frames where the state has to
    // change.
    GameObject& look = meshes->gameObject();
    if (d > kCullDistance && look.activeSelf())
        look.SetActive(false);
    else if (d <= kCullDistance && !look.activeSelf())
        look.SetActive(true);
}

}  // namespace floe
