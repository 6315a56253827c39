/*
 * Eases an object after a target: Start records the world offset, Update turns it and FixedUpdate
 * moves it. Without a target neither step does anything.
 */
#include "game/player/PlayerFollowerObject.hpp"

#include <algorithm>

#include "game/player/PlayerController.hpp"

namespace floe {

void PlayerFollowerObject::Describe(TypeBuilder<PlayerFollowerObject>& t) {
    t.Field("target", &PlayerFollowerObject::target)
        .Field("followSpeed", &PlayerFollowerObject::followSpeed)
        .Field("rotSpeed", &PlayerFollowerObject::rotSpeed)
        .Field("offset", &PlayerFollowerObject::offset);
}

Vec3 PlayerFollowerObject::StepTowards(const Vec3& from, const Vec3& to, float t) {
    t = std::clamp(t, 0.f, 1.f);
    return from * (1.f - t) + to * t;
}

void PlayerFollowerObject::Start() {
    if (target) offset = transform().position() - target->position();
    if (PlayerController::instance)
        transform().SetParent(PlayerController::instance->transform().parent(), true);
}

void PlayerFollowerObject::Update() {
    if (!target) return;
    float t = std::clamp(rotSpeed * Time::deltaTime(), 0.f, 1.f);
    transform().SetRotation(Nlerp(transform().rotation(), target->rotation(), t));
}

void PlayerFollowerObject::FixedUpdate() {
    if (!target) return;
    // With followSpeed 5 and a step of 0.02 s, t is 0.1, so a gap of 2 units shrinks to 1.8.
    // StepTowards caps t at 1, which prevents overshooting at high speeds.
    float t = followSpeed * Time::fixedDeltaTime();
    transform().SetPosition(StepTowards(transform().position(), target->position() + offset, t));
}

}  // namespace floe
