#include "engine/render/dynamic_resolution.hpp"

#include <algorithm>
#include <cmath>

namespace floe {

namespace {
constexpr float kLongestCountedFrame = 0.25f;
}  // namespace

DynamicResolution::DynamicResolution(DynamicResolutionSettings s) : settings(s) {
    Reset();
}

void DynamicResolution::Reset() {
    scale_ = 1.0f;
    overFor_ = comfortableFor_ = 0.0f;
    climbWait_ = settings.climbAfterSeconds;
    sinceClimb_ = 1e9f;
}

float DynamicResolution::Update(float frameSeconds) {
    if (!(frameSeconds > 0.0f) || frameSeconds > kLongestCountedFrame) return scale_;
    sinceClimb_ += frameSeconds;
    // Time over budget leaks away in frames under it: one hitch fades, a steady share of slow
    // frames (every other vsync missed) builds up.
    if (frameSeconds > settings.budgetSeconds) {
        overFor_ += frameSeconds;
        comfortableFor_ = 0.0f;
    } else {
        overFor_ = std::max(0.0f, overFor_ - frameSeconds);
        if (frameSeconds < settings.budgetSeconds * settings.headroom)
            comfortableFor_ += frameSeconds;
        else
            comfortableFor_ = 0.0f;
    }

    const float minScale = std::clamp(settings.minScale, 0.1f, 1.0f);
    const float step = std::max(settings.step, 0.01f);
    if (overFor_ >= settings.dropAfterSeconds && scale_ > minScale) {
        // Taken back soon after a climb: that level was too much, wait longer next time.
        if (sinceClimb_ < climbWait_ * 2.0f)
            climbWait_ = std::min(climbWait_ * 2.0f, settings.longestClimbWaitSeconds);
        scale_ = std::max(minScale, scale_ - step);
        overFor_ = comfortableFor_ = 0.0f;
    } else if (comfortableFor_ >= climbWait_ && scale_ < 1.0f) {
        scale_ = std::min(1.0f, scale_ + step);
        overFor_ = comfortableFor_ = 0.0f;
        sinceClimb_ = 0.0f;
    }
    // Whole steps, so that repeated float additions land on 1 exactly.
    scale_ = std::round(scale_ * 100.0f) / 100.0f;
    return scale_;
}

}  // namespace floe
