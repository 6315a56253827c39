#pragma once
// A marker of one tutorial step in a scene: its view is shown while that step is active.
#include "engine/data/data.hpp"

namespace floe {

class TutorialPoint : public Component {
  public:
    FLOE_COMPONENT(TutorialPoint)

    // The step this point belongs to (steps count from 0).
    int tutorialPointIndex = 0;
    // Shown while the step is active, hidden when it completes; starts hidden in the scene.
    Ref<GameObject> tutorialView;

    static void Describe(TypeBuilder<TutorialPoint>& t);
};

}  // namespace floe
