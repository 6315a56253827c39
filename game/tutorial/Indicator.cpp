/*
 * Measures the flat distance to the target on each update and shows, turns or hides the pointer by
 * it. The pointer's scale is remembered before its first punch here and serves as the rest size of
 * the later ones.
 */
#include "game/tutorial/Indicator.hpp"

#include "engine/tween/tween.hpp"

namespace floe {

void Indicator::Describe(TypeBuilder<Indicator>& t) {
    t.Field("distanceToHide", &Indicator::distanceToHide)
        .Field("indicatorObj", &Indicator::indicatorObj)
        .Field("target", &Indicator::target);
}

float Indicator::HorizontalDistance(const Vec3& a, const Vec3& b) {
    // (0, 9, 0) and (3, 0, 4) are 5 apart: x and z count, y does not.
    return glm::length(Vec2(a.x - b.x, a.z - b.z));
}

void Indicator::Update() {
    GameObject* pointer = indicatorObj.Get();
    if (!target) {
        if (pointer && pointer->activeInHierarchy()) pointer->SetActive(false);
        return;
    }
    if (!pointer) return;
    if (!pointerRestScale_) pointerRestScale_ = pointer->transform().localScale();

    Vec3 targetPosition = target->position();
    float d = HorizontalDistance(transform().position(), targetPosition);
    if (d > distanceToHide) {
        // Only the change from hidden to shown punches the scale; a pointer already visible is
        // just turned.
        if (!pointer->activeInHierarchy()) {
            pointer->SetActive(true);
            Tween::PunchScaleFromRest(pointer->transform(), *pointerRestScale_, {0.2f, 0.2f, 0.2f},
                                      0.5f, 10, 1);
        }
        pointer->transform().LookAt(targetPosition, kUp);
    } else if (pointer->activeInHierarchy()) {
        pointer->SetActive(false);
    }
}

}  // namespace floe
