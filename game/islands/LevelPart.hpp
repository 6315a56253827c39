#pragma once
// A group of a level's islands, counted together by the level's progress bar.
#include <vector>

#include "engine/data/data.hpp"

namespace floe {

class SnowLand;

class LevelPart : public Component {
  public:
    FLOE_COMPONENT(LevelPart)

    // Its children are the part's islands, each carrying a SnowLand.
    Ref<Transform> islandsParent;
    // Filled in Start from the children of islandsParent, in child order (a child without a
    // SnowLand is skipped); empty before.
    std::vector<Ref<SnowLand>> landsList;

    void Start() override;
    static void Describe(TypeBuilder<LevelPart>& t);
};

}  // namespace floe
