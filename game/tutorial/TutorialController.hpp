#pragma once
// The numbered tutorial: shows the point of the active step in the loaded scenes, advances only
// when the active step is reported, and saves the reached step under "activeTutorialIndex".
#include <vector>

#include "engine/data/data.hpp"
#include "game/core/GameEvent.hpp"

namespace floe {

class TutorialPoint;

class TutorialController : public Component {
  public:
    FLOE_COMPONENT(TutorialController)

    static inline Ref<TutorialController> instance;
    // Raised with the point found for the active step (the player turns its arrow to it).
    static inline GameEvent<Transform&> activePointFound;
    // Steps 0 to 7; from this step on the tutorial is over.
    static constexpr int kStepCount = 8;

    // The points found by the last search, in the order the scene system returned them.
    std::vector<Ref<TutorialPoint>> allTutorialPoints;
    // The point of the active step in the current scene; empty when the scene has none.
    Ref<TutorialPoint> activeTutorialPoint;
    // The active step (from 0); its scene value is the start of a fresh game. Saved.
    int activeTutorialIndex = 0;

    void Awake() override;
    // Reloads the saved step (a negative saved step reads as 0, with one log line).
    void OnEnable() override;

    // Shows the first active point of the active step and turns the player's pointer to it;
    // with none in the loaded scenes nothing changes.
    void FindActiveTutorialPoint();
    // Reports that the event of step _index happened; advances when it is the active step
    // (a negative _index stands for the active step). Other reports are dropped silently.
    void OnCompleteTutorialStep(int _index);

    static void Describe(TypeBuilder<TutorialController>& t);
};

}  // namespace floe
