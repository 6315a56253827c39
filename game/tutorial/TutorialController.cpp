#include "game/tutorial/TutorialController.hpp"

#include <climits>

#include "game/core/Saturating.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/tutorial/TutorialPoint.hpp"

namespace floe {

void TutorialController::Describe(TypeBuilder<TutorialController>& t) {
    t.Field("allTutorialPoints", &TutorialController::allTutorialPoints)
        .Field("activeTutorialPoint", &TutorialController::activeTutorialPoint)
        .Field("activeTutorialIndex", &TutorialController::activeTutorialIndex);
    t.Method("FindActiveTutorialPoint", &TutorialController::FindActiveTutorialPoint);
    t.Method("OnCompleteTutorialStep", &TutorialController::OnCompleteTutorialStep);
}

void TutorialController::Awake() {
    instance = Ref<TutorialController>(this);
}

void TutorialController::OnEnable() {
    // No step has a negative number: such a value could never advance.
    activeTutorialIndex =
        SaveSystemManager::LoadBounded("activeTutorialIndex", activeTutorialIndex, 0, INT_MAX);
}

void TutorialController::FindActiveTutorialPoint() {
    activeTutorialPoint.Reset();
    allTutorialPoints.clear();
    for (TutorialPoint* point : world().FindObjectsOfType<TutorialPoint>())
        allTutorialPoints.emplace_back(point);

    for (const Ref<TutorialPoint>& point : allTutorialPoints) {
        if (!point || point->tutorialPointIndex != activeTutorialIndex) continue;
        activeTutorialPoint = point;
        activePointFound.Raise(point->transform());
        if (point->tutorialView) point->tutorialView->SetActive(true);
        return;
    }
}

void TutorialController::OnCompleteTutorialStep(int _index) {
    // A step may be reported before this scene has looked its point up (a site paid off in an
    // earlier run reports from its own start step): look once before dropping the report.
    if (!activeTutorialPoint) FindActiveTutorialPoint();
    if (!activeTutorialPoint) return;
    if (_index >= 0 && _index != activeTutorialIndex) return;

    if (activeTutorialPoint->tutorialView) activeTutorialPoint->tutorialView->SetActive(false);
    activeTutorialIndex = SaturatingAdd(activeTutorialIndex, 1);
    SaveSystemManager::SaveField("activeTutorialIndex", activeTutorialIndex);
    FindActiveTutorialPoint();
}

}  // namespace floe
