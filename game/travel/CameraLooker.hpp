#pragma once
// Turns its object to face the player's first camera (labels and boards in the world).
#include "engine/data/data.hpp"

namespace floe {

class CameraLooker : public Component {
  public:
    FLOE_COMPONENT(CameraLooker)
    bool look = false;
    void Update() override;
    static void Describe(TypeBuilder<CameraLooker>& t) { t.Field("look", &CameraLooker::look); }
};

}  // namespace floe
