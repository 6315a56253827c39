/*
 * Fills one price row; either reference may be unset, in which case that half is skipped and the
 * other is still updated.
 */
#include "game/economy/PriceBox.hpp"

#include "engine/ui/ui.hpp"

namespace floe {

void PriceBox::Describe(TypeBuilder<PriceBox>& t) {
    t.Field("iconImg", &PriceBox::iconImg).Field("priceTxt", &PriceBox::priceTxt);
    t.Method("SetUpPricebox", &PriceBox::SetUpPricebox);
}

void PriceBox::SetUpPricebox(Sprite sprite, int price) {
    if (iconImg) iconImg->sprite = std::move(sprite);
    if (priceTxt) priceTxt->text = std::to_string(price);
}

}  // namespace floe
