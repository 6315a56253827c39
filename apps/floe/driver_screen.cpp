/*
 * Sets the screen's size and insets, and lists the labels drawn on it. Both setters rewrite the
 * one screen record in Input, each carrying over the half it doesn't change, so they can run in
 * either order. Labels are then placed and sized from that same record. When a host has set its
 * safe-area hook, insets go to the hook and size changes are refused.
 */
#include <cmath>
#include <cstdlib>
#include <optional>

#include "apps/floe/driver.hpp"
#include "engine/camera/camera.hpp"
#include "engine/input/input.hpp"
#include "engine/render/text.hpp"

namespace floe {

namespace {

bool ParsePixels(const std::string& s, float limit, float& out) {
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    // The empty check matters: strtof stops at once on an empty string, which would otherwise pass
    // as 0.
    return !s.empty() && end && *end == 0 && std::isfinite(out) && out >= 0 && out <= limit;
}

// The renderer's font, baked once here too: labels are measured as they will be drawn.
const FontAtlas* LabelFont() {
    // Runs on the first call only. A failed bake is kept as well, so the warning is logged once
    // and later calls don't retry.
    static std::optional<FontAtlas> font = [] {
        std::string error;
        auto baked = LoadFontAtlas(DefaultFontPath(), 40.0f, &error);
        if (!baked) Log::Warning("labels: " + error + "; label widths are estimated");
        return baked;
    }();
    return font ? &*font : nullptr;
}

}  // namespace

bool ParseSafeArea(std::string_view text, Vec4& out) {
    const std::string copy(text);
    Vec4 v{0.0f};
    const char* p = copy.c_str();
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        v[i] = std::strtof(p, &end);
        // No progress means a missing number, as in "10,,20,0", where the second read starts on a
        // comma.
        if (end == p || !std::isfinite(v[i]) || v[i] < 0) return false;
        if (i < 3 && *end != ',') return false;
        // Steps over the comma after the first three numbers but stays put after the fourth, so
        // the check below catches leftovers such as "1,2,3,4,5".
        p = end + (i < 3 ? 1 : 0);
    }
    if (*p != 0) return false;
    // Written only once all four have parsed, so a refused text leaves the caller's value alone.
    out = v;
    return true;
}

std::vector<ScreenLabel> LabelsOnScreen(World& world) {
    WorldLabelView view;
    view.screenPixels = Input::screenSize();
    view.safeArea = WorldLabelBounds(world);
    view.minLineHeightPixels = LegibleLineHeightPixels(view.screenPixels);
    view.maxLineHeightPixels = LargestLabelLineHeightPixels(view.screenPixels);
    // With no main camera the view keeps its default camera values, and labels are still
    // collected.
    if (Camera* camera = Camera::MainIn(world)) {
        view.cameraPositionWorld = camera->transform().position();
        view.cameraRotation = camera->transform().rotation();
        view.verticalFovDegrees = camera->fieldOfView;
        view.nearClip = camera->nearClip;
    }
    if (const FontAtlas* font = LabelFont())
        view.measure = [font](std::string_view text) {
            return LayoutText(*font, text, 1.0f, TextAlign::Center).sizePixels;
        };
    std::vector<ScreenLabel> out;
    CollectLabels(world, view, out);
    return out;
}

// screen W H / safe-area T R B L: the phone a headless run pretends to be, in pixels.
// labels: what LabelsOnScreen finds, as JSON.
std::string Driver::Labels(const DriverCommand&) {
    Json list = Json::array();
    for (const ScreenLabel& l : LabelsOnScreen(world_))
        list.push_back({{"path", l.text->gameObject().Path()},
                        {"text", l.shown},
                        {"rect", {l.rect.min.x, l.rect.min.y, l.rect.max.x, l.rect.max.y}},
                        {"lineHeight", l.lineHeightPixels},
                        {"world", l.world}});
    return list.dump();
}

std::string Driver::Screen(const DriverCommand& c) {
    const auto& a = c.args;
    float w = 0, h = 0;
    // ParsePixels accepts 0, so the lower bound of 1 is checked separately.
    if (!ParsePixels(a[0], 16384, w) || !ParsePixels(a[1], 16384, h) || w < 1 || h < 1)
        return DriverError(c, "usage: screen W H (pixels, 1 to 16384)");
    if (hostSafeArea) return DriverError(c, "the window decides the screen size here");
    const ScreenInfo& now = Input::screen();
    Input::SetScreenSize({w, h}, now.insetTopLeftPixels, now.insetBottomRightPixels);
    return "ok";
}

std::string Driver::SafeArea(const DriverCommand& c) {
    const auto& a = c.args;
    float top = 0, right = 0, bottom = 0, left = 0;
    const float limit = 16384;
    if (!ParsePixels(a[0], limit, top) || !ParsePixels(a[1], limit, right) ||
        !ParsePixels(a[2], limit, bottom) || !ParsePixels(a[3], limit, left))
        return DriverError(c, "usage: safe-area T R B L (pixels, 0 or more)");
    if (hostSafeArea) {
        hostSafeArea({top, right, bottom, left});
    } else {
        const ScreenInfo& now = Input::screen();
        // Regroups the four edges into corner pairs, x first: "safe-area 47 0 34 0" gives {0, 47}
        // and {0, 34}.
        Input::SetScreenSize(now.sizePixels, {left, top}, {right, bottom});
    }
    return "ok";
}

}  // namespace floe
