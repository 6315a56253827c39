#pragma once
// The HUD singleton through which the game reaches the overlay.
#include <vector>

#include "engine/data/data.hpp"
#include "engine/ui/ui.hpp"

namespace floe {

class InGamePanel;

class UIController : public Component {
  public:
    FLOE_COMPONENT(UIController)
    static inline Ref<UIController> instance;

    // Material icons: entry i is the icon of material type i + 1 (entry 0 is Wood).
    std::vector<Sprite> materialsSprites;
    Ref<Text> fpsTxt;
    Ref<InGamePanel> inGamePanel;

    // Sets instance and shows what the game flow reports: the level number and the frame rate.
    void Awake() override;
    static void Describe(TypeBuilder<UIController>& t);
};

}  // namespace floe
