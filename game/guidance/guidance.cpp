#include "game/guidance/guidance.hpp"

#include "game/guidance/CargoCue.hpp"
#include "game/guidance/Celebrations.hpp"
#include "game/guidance/CoinsCue.hpp"
#include "game/guidance/NextGoal.hpp"

namespace floe {

void RegisterGuidanceComponents(TypeRegistry& registry) {
    registry.Add<NextGoal>();
    registry.Add<Celebrations>();
    registry.Add<CargoCue>();
    registry.Add<CoinsCue>();
}

void ResetGuidanceStatics() {
    NextGoal::instance.Reset();
    Celebrations::instance.Reset();
    CoinsCue::instance.Reset();
}

}  // namespace floe
