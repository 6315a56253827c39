#pragma once
// A box of material lying in the world or carried in the player's cargo.
#include "engine/data/data.hpp"
#include "game/core/GameController.hpp"
#include "game/player/CargoBox.hpp"
#include "game/player/PlayerContact.hpp"

namespace floe {

class MaterialItem : public CargoBox, public PlayerContact {
  public:
    FLOE_COMPONENT(MaterialItem)

    // The kind of material the box holds (None only on templates that are set up in code).
    GameController::MaterialTypes materialType = GameController::MaterialTypes::None;
    // Parent of one look per material type (child k is type k + 1); hidden when far from the
    // player.
    Ref<Transform> meshes;
    // Set once the box has gone into the cargo; a taken box ignores further contacts.
    bool pickedUp = false;

    // Sets the type and shows its look (child _materialType - 1 of meshes); other looks untouched.
    void SetUpMaterialItem(GameController::MaterialTypes _materialType) override;
    // Moves the box into the player's cargo and reports tutorial step 4; does nothing once picked
    // up, and leaves the box lying (the cargo shows its alert) when the cargo is full.
    void GoToCargo();
    // Distance culling: meshes shown within 40 units of the player (inclusive), hidden beyond.
    void Update() override;

    // Touched by the player (tag "Material"): GoToCargo.
    const char* ContactTag() const override { return "Material"; }
    void OnPlayerEnter(PlayerController&) override { GoToCargo(); }
    // As the cargo sees the box.
    GameController::MaterialTypes BoxMaterial() const override { return materialType; }
    bool BoxPickedUp() const override { return pickedUp; }
    void MarkBoxPickedUp() override { pickedUp = true; }

    static void Describe(TypeBuilder<MaterialItem>& t);
};

}  // namespace floe
