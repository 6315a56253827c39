/*
 * At start, stores the parent's SnowLand, so the cutter can get from a carved volume to its
 * island.
 */
#include "game/islands/SnowLandHelper.hpp"

#include "game/islands/SnowLand.hpp"

namespace floe {

void SnowLandHelper::Describe(TypeBuilder<SnowLandHelper>& t) {
    t.Field("ownerIsland", &SnowLandHelper::ownerIsland);
}

void SnowLandHelper::Start() {
    if (Transform* parent = transform().parent())
        ownerIsland = Ref<SnowLand>(parent->gameObject().GetComponent<SnowLand>());
}

}  // namespace floe
