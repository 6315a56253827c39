#pragma once
// "Not enough coins": when the wallet runs dry at a construction site that is still open, the
// player sees it once per stay (a floating text and the site's price board shaking) and hears a
// short buzz. Lives on the player; reads the pay-in, changes none of it.
#include <string>

#include "engine/data/data.hpp"

namespace floe {

class Construction;

class CoinsCue : public Component {
  public:
    FLOE_COMPONENT(CoinsCue)

    std::string notEnoughText;
    // A site counts as the one being paid when the player stands this close (scene units).
    float siteReach = 3;

    // The floating text and the buzz.
    static void NotEnoughCoins();

    void Update() override;
    static void Describe(TypeBuilder<CoinsCue>& t);

    static inline Ref<CoinsCue> instance;
    // Sets instance and tells an upgrade card's refusal too (the card buzzes itself).
    void Awake() override;
    void OnDestroy() override;

  private:
    // The floating text over the player, when the cue has one.
    static void ShowNotEnoughText();
    Construction* SiteAtPlayer() const;
    bool toldThisStay_ = false;
};

}  // namespace floe
