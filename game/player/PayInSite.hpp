#pragma once
// A place the player pays money into while standing in it: the economy's construction site.
// The player's pay-in routine hands it money at the player's pace; a site that has hidden
// itself (completed) ends the pay-in.
#include "engine/data/data.hpp"

namespace floe {

class PayInSite : public Component {
  public:
    // Takes up to `value` from the player's wallet.
    virtual void AddMoneyToConstruction(int value) = 0;
};

}  // namespace floe
