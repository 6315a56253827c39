#pragma once
// Keeps exactly one persistent root alive across scene loads; a copy arriving with a reloaded
// scene is destroyed at once, before any of its (inactive) children wakes.
#include "engine/data/data.hpp"

namespace floe {

class PersistentObjectScript : public Component {
  public:
    FLOE_COMPONENT(PersistentObjectScript)
    static inline Ref<PersistentObjectScript> instance;
    void Awake() override;
};

}  // namespace floe
