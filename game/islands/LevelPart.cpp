#include "game/islands/LevelPart.hpp"

#include "game/islands/SnowLand.hpp"

namespace floe {

void LevelPart::Describe(TypeBuilder<LevelPart>& t) {
    t.Field("islandsParent", &LevelPart::islandsParent).Field("landsList", &LevelPart::landsList);
}

void LevelPart::Start() {
    if (!islandsParent) return;
    for (Transform* child : islandsParent->children())
        if (SnowLand* land = child->gameObject().GetComponent<SnowLand>())
            landsList.emplace_back(land);
}

}  // namespace floe
