#pragma once
// Sits on an island's voxel volume and leads from the volume back to its island.
#include "engine/data/data.hpp"

namespace floe {

class SnowLand;

class SnowLandHelper : public Component {
  public:
    FLOE_COMPONENT(SnowLandHelper)

    // The island owning the volume this sits on (the SnowLand of the volume's parent), set in
    // Start.
    Ref<SnowLand> ownerIsland;

    void Start() override;
    static void Describe(TypeBuilder<SnowLandHelper>& t);
};

}  // namespace floe
