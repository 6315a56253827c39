#pragma once
// Called by name from animation clips to remove their own object.
#include "engine/data/data.hpp"

namespace floe {

class AnimEvents : public Component {
  public:
    FLOE_COMPONENT(AnimEvents)
    void DestroyObject() { world().Destroy(&gameObject()); }
    static void Describe(TypeBuilder<AnimEvents>& t) {
        t.Method("DestroyObject", &AnimEvents::DestroyObject);
    }
};

}  // namespace floe
