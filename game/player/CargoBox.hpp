#pragma once
// What the cargo needs of a box it carries: the economy's MaterialItem.
#include "engine/data/data.hpp"
#include "game/core/GameController.hpp"

namespace floe {

class CargoBox : public Component {
  public:
    // The material the box holds.
    virtual GameController::MaterialTypes BoxMaterial() const = 0;
    // Taken into a cargo: a taken box ignores further contacts.
    virtual bool BoxPickedUp() const = 0;
    virtual void MarkBoxPickedUp() = 0;
    // Sets the material and shows its look (a box rebuilt from the save).
    virtual void SetUpMaterialItem(GameController::MaterialTypes _materialType) = 0;
};

}  // namespace floe
