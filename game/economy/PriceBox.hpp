#pragma once
// One row of an exchange building's price board: a material's icon and its price.
#include "engine/data/data.hpp"

namespace floe {

class UIImage;
class Text;

class PriceBox : public Component {
  public:
    FLOE_COMPONENT(PriceBox)

    Ref<UIImage> iconImg;
    Ref<Text> priceTxt;

    // Shows `sprite` as the icon and `price` as a plain decimal number.
    void SetUpPricebox(Sprite sprite, int price);

    static void Describe(TypeBuilder<PriceBox>& t);
};

}  // namespace floe
