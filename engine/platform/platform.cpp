/*
 * Holds the host-independent half of the platform: window fitting, the frame sequence, and the
 * pause, visibility and quit state. State changes queue host events, and each frame hands the
 * queued batch to the callback between the pumping of native events and presenting. Subclasses
 * supply the clock, the event source and the present step through virtual hooks.
 */
#include "engine/platform/platform.hpp"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

#include "engine/core/core.hpp"

namespace floe {

std::string_view PlatformKindName(PlatformKind kind) {
    switch (kind) {
        case PlatformKind::Headless:
            return "headless";
        case PlatformKind::Desktop:
            return "desktop";
        case PlatformKind::Web:
            return "web";
        case PlatformKind::Offscreen:
            return "offscreen";
    }
    return "unknown";
}

glm::ivec4 FitWindowToWorkArea(glm::ivec2 wanted, glm::ivec4 area, float maxHeightFraction) {
    // Also keeps the divisions below away from zero.
    if (wanted.x <= 0 || wanted.y <= 0 || area.z <= 0 || area.w <= 0) return {0, 0, wanted};
    // Written as a negated range test so that NaN falls back to 1 too.
    if (!(maxHeightFraction > 0.0f && maxHeightFraction <= 1.0f)) maxHeightFraction = 1.0f;
    // The fraction is a float: 0.9f * 800 must still give 720.
    const double maxHeight = std::floor(area.w * static_cast<double>(maxHeightFraction) + 1e-3);
    // 540x960 in a 1440x800 area at 0.9 gives min(1, 720/960, 1440/540) = 0.75, so 405x720 placed
    // at 517, 40 from the area's corner. The 1.0 prevents enlarging.
    const double scale =
        std::min({1.0, maxHeight / wanted.y, static_cast<double>(area.z) / wanted.x});
    const glm::ivec2 size{std::max(1, static_cast<int>(std::floor(wanted.x * scale))),
                          std::max(1, static_cast<int>(std::floor(wanted.y * scale)))};
    return {area.x + (area.z - size.x) / 2, area.y + (area.w - size.y) / 2, size};
}

glm::vec4 Platform::SafeAreaInsetsPixels() const {
    return glm::max(config_.safeAreaInsets, glm::vec4(0.0f)) * PixelRatio();
}

bool Platform::RunFrame(const FrameCallback& callback) {
    PumpEvents();
    // Swapping after the pump delivers native events this frame. Events pushed during the callback
    // land in the other vector, so they wait for the next frame and cannot invalidate the span in
    // `info.events`.
    delivered_.swap(queue_);
    queue_.clear();

    const double now = FrameClockSeconds();
    double delta = lastFrameSeconds_ < 0.0 ? 0.0 : now - lastFrameSeconds_;
    // Updated while paused too, so the first delta after resuming does not include the pause.
    lastFrameSeconds_ = now;
    delta = std::clamp(delta, 0.0, config_.maxFrameSeconds);
    if (Paused()) delta = 0.0;

    FrameInfo info;
    info.frameIndex = frameIndex_++;
    info.nowSeconds = now;
    info.deltaSeconds = delta;
    info.events = delivered_;
    info.framebufferSizePixels = FramebufferSizePixels();
    info.paused = Paused();
    info.glReady = GlReady();
    const bool keepGoing = callback ? callback(info) : true;
    delivered_.clear();
    if (!keepGoing) RequestQuit();
    Present();
    AdvanceVirtualClock();
    return !quitRequested_;
}

void Platform::Run(FrameCallback callback) {
    while (RunFrame(callback)) {
    }
}

void Platform::RequestQuit() {
    if (quitRequested_) return;
    quitRequested_ = true;
    PushEvent({HostEventKind::QuitRequested});
}

void Platform::SetPaused(bool paused) {
    const bool before = Paused();
    userPaused_ = paused;
    // Compares the combined state: while hidden, changing the user pause queues nothing.
    if (before != Paused()) PushEvent({Paused() ? HostEventKind::Paused : HostEventKind::Resumed});
}

void Platform::SetHidden(bool hidden) {
    if (hidden == hidden_) return;
    const bool before = Paused();
    hidden_ = hidden;
    PushEvent({hidden ? HostEventKind::Hidden : HostEventKind::Shown});
    // If the user had already paused, hiding queues only Hidden, and showing again leaves the
    // pause in place.
    if (before != Paused()) PushEvent({Paused() ? HostEventKind::Paused : HostEventKind::Resumed});
}

void Platform::InjectEvent(const HostEvent& event) {
    // These kinds go through the setters so that the stored state changes with the event, and
    // repeats are dropped.
    switch (event.kind) {
        case HostEventKind::Hidden:
            SetHidden(true);
            return;
        case HostEventKind::Shown:
            SetHidden(false);
            return;
        case HostEventKind::QuitRequested:
            RequestQuit();
            return;
        default:
            PushEvent(event);
    }
}

void Platform::PushPointer(PointerPhase phase, int32_t id, glm::vec2 positionPixels) {
    HostEvent event{HostEventKind::Pointer};
    event.pointer = {phase, id, positionPixels};
    PushEvent(event);
}

void Platform::WarnOnce(std::string_view feature, std::string_view message) {
    // Keyed by feature alone: a different message for the same feature is dropped.
    if (std::find(warned_.begin(), warned_.end(), feature) != warned_.end()) return;
    warned_.emplace_back(feature);
    std::string line = "platform (";
    line += PlatformKindName(Kind());
    line += "): ";
    line += message;
    Log::Warning(line);
}

}  // namespace floe
