/*
 * Registers a tutorial marker's fields by name; TutorialController does the matching and showing.
 */
#include "game/tutorial/TutorialPoint.hpp"

namespace floe {

void TutorialPoint::Describe(TypeBuilder<TutorialPoint>& t) {
    t.Field("tutorialPointIndex", &TutorialPoint::tutorialPointIndex)
        .Field("tutorialView", &TutorialPoint::tutorialView);
}

}  // namespace floe
