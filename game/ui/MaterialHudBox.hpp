/*
 * Holds a counter's label and scene-set fields and has no behaviour: InGamePanel writes the text
 * and toggles the object, choosing the box by its own references and not by isMoneyBox or
 * materialType.
 */
#pragma once
// One HUD counter (money or wood).
#include "engine/data/data.hpp"
#include "engine/ui/ui.hpp"
#include "game/core/GameController.hpp"

namespace floe {

class MaterialHudBox : public Component {
  public:
    FLOE_COMPONENT(MaterialHudBox)
    bool isMoneyBox = false;
    GameController::MaterialTypes materialType = GameController::MaterialTypes::None;
    Ref<Text> countTxt;
    static void Describe(TypeBuilder<MaterialHudBox>& t) {
        t.Field("isMoneyBox", &MaterialHudBox::isMoneyBox)
            .Field("materialType", &MaterialHudBox::materialType)
            .Field("countTxt", &MaterialHudBox::countTxt);
    }
};

}  // namespace floe
