// World labels on a phone screen: never smaller than legible, and (billboards) whole inside the
// safe area. A label whose anchor drifts off screen slides along the edge with an arrow towards
// it, so "Sail to the islands" never reads "Sail to th".
#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <span>

#include "engine/input/input.hpp"
#include "engine/ui/ui.hpp"

namespace floe {

namespace {

// Legible at the canvas' reference: 36 of 1920 reference pixels is 12 CSS px on a 360x640 phone.
constexpr float kLegibleReferencePixels = 36;
const Vec2 kLegibleReference{1080, 1920};
// Rough glyph width of the bold UI font, in line heights, when no font measures the text.
constexpr float kEstimatedGlyphWidth = 0.62f;

Vec2 EstimateLines(std::string_view text) {
    if (text.empty()) return {0, 0};
    float widest = 0, lines = 1, column = 0;
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            column = 0;
            continue;
        }
        // UTF-8 continuation bytes belong to the glyph before them.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) column += kEstimatedGlyphWidth;
        widest = std::max(widest, column);
    }
    return {widest, lines};
}

// Greedy word wrap to `widthLines` line heights; words never break.
std::string Wrap(std::string_view text, float widthLines, const TextMeasure& measure) {
    std::string out, line;
    size_t i = 0;
    while (i <= text.size()) {
        size_t end = text.find_first_of(" \n", i);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(i, end - i);
        std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
        if (!line.empty() && MeasureText(measure, candidate).x > widthLines) {
            out += line + "\n";
            line = std::string(word);
        } else {
            line = std::move(candidate);
        }
        if (end < text.size() && text[end] == '\n') {
            out += line + "\n";
            line.clear();
        }
        i = end + 1;
    }
    return out + line;
}

float Clamp(float v, float lo, float hi) {
    return lo > hi ? (lo + hi) * 0.5f : std::clamp(v, lo, hi);
}

}  // namespace

Vec2 MeasureText(const TextMeasure& measure, std::string_view text) {
    return measure ? measure(text) : EstimateLines(text);
}

float LegibleLineHeightPixels(Vec2 screenPixels) {
    return kLegibleReferencePixels * CanvasScaleFactor(screenPixels, kLegibleReference, 0.5f);
}

float LargestLabelLineHeightPixels(Vec2 screenPixels) {
    return 2.5f * LegibleLineHeightPixels(screenPixels);
}

ScreenRect WorldLabelBounds(World& world) {
    ScreenRect safe{Input::safeAreaMin(), Input::safeAreaMax()};
    for (WorldLabelArea* area : world.FindObjectsOfType<WorldLabelArea>()) {
        const UIRect* rect = area->GetComponent<UIRect>();
        if (!rect || !rect->onScreen()) continue;
        ScreenRect r = rect->screenRect();
        r.min = glm::max(r.min, safe.min);
        r.max = glm::max(glm::min(r.max, safe.max), r.min);
        return r;
    }
    return safe;
}

WorldLabelPlacement PlaceWorldLabel(const WorldLabelView& view, std::string_view text,
                                    Vec3 centreWorld, float lineHeightWorld, bool keepInside,
                                    std::span<const ScreenRect> avoid) {
    WorldLabelPlacement out;
    out.text = std::string(text);
    const Vec2 screen = view.screenPixels;
    const Vec3 p = glm::inverse(view.cameraRotation) * (centreWorld - view.cameraPositionWorld);
    // Labels straddling the near plane would fill the screen; the renderer leaves them out too.
    if (!(p.z > view.nearClip * 4) || !(screen.x > 0 && screen.y > 0) ||
        !std::isfinite(lineHeightWorld) || lineHeightWorld <= 0)
        return out;
    out.visible = true;
    const float tanHalf =
        std::tan(glm::radians(std::clamp(view.verticalFovDegrees, 1.0f, 179.0f)) * 0.5f);
    const float aspect = screen.x / screen.y;
    const float pixelsPerMetre = screen.y / (2 * p.z * tanHalf);
    auto toPixels = [&](Vec2 viewXY) {
        Vec2 ndc{viewXY.x / (p.z * tanHalf * aspect), viewXY.y / (p.z * tanHalf)};
        return Vec2{(ndc.x * 0.5f + 0.5f) * screen.x, (0.5f - ndc.y * 0.5f) * screen.y};
    };
    out.anchorPixels = toPixels({p.x, p.y});

    auto measure = [&](std::string_view t) { return MeasureText(view.measure, t); };
    float line = std::max(lineHeightWorld * pixelsPerMetre, view.minLineHeightPixels);
    Vec2 lines = measure(out.text);
    Vec2 centre = out.anchorPixels;
    if (keepInside) {
        // Floating labels close to the camera would fill the screen; boards grow with the world.
        line = std::min(line, std::max(view.minLineHeightPixels, view.maxLineHeightPixels));
        const ScreenRect& area = view.safeArea;
        // Wrapped, then shrunk, to fit inside the area less `inset` on every side.
        auto fit = [&](float inset) {
            Vec2 avail = area.size() - Vec2{2 * inset, 2 * inset};
            if (lines.x * line > avail.x && out.text.find(' ') != std::string::npos) {
                out.text = Wrap(out.text, avail.x / line, view.measure);
                lines = measure(out.text);
            }
            // Still too big (one long word, a label right in front of the camera): shrink it.
            if (lines.x > 0 && lines.y > 0 && avail.x > 0 && avail.y > 0)
                line = std::min({line, avail.x / lines.x, avail.y / lines.y});
        };
        fit(line * 0.25f);
        // Wholly off the area, it would not show at all: it waits at the edge with an arrow (one
        // line big) on the side facing its anchor, so both must fit inside.
        Vec2 half = lines * line * 0.5f;
        out.pointsAway = centre.x + half.x < area.min.x || centre.x - half.x > area.max.x ||
                         centre.y + half.y < area.min.y || centre.y - half.y > area.max.y;
        if (out.pointsAway) fit(line * 1.45f);
        half = lines * line * 0.5f;
        const float in = line * (out.pointsAway ? 1.45f : 0.25f);
        auto clampToArea = [&](Vec2 c) {
            return Vec2{Clamp(c.x, area.min.x + in + half.x, area.max.x - in - half.x),
                        Clamp(c.y, area.min.y + in + half.y, area.max.y - in - half.y)};
        };
        centre = clampToArea(centre);
        // Labels pushed to the same edge would cover each other: step aside, up or down,
        // whichever is nearer and still inside. Labels where they belong stay there.
        const Vec2 reach = half + Vec2(out.pointsAway ? line * 1.2f : line * 0.1f);
        for (size_t round = 0; centre != out.anchorPixels && round < avoid.size() + 1; ++round) {
            auto hit = std::find_if(avoid.begin(), avoid.end(), [&](const ScreenRect& r) {
                return centre.x - reach.x < r.max.x && centre.x + reach.x > r.min.x &&
                       centre.y - reach.y < r.max.y && centre.y + reach.y > r.min.y;
            });
            if (hit == avoid.end()) break;
            Vec2 below = clampToArea({centre.x, hit->max.y + reach.y});
            Vec2 above = clampToArea({centre.x, hit->min.y - reach.y});
            bool belowFree = below.y - reach.y >= hit->max.y - 0.01f;
            bool aboveFree = above.y + reach.y <= hit->min.y + 0.01f;
            if (belowFree && (!aboveFree || below.y - centre.y <= centre.y - above.y))
                centre = below;
            else if (aboveFree)
                centre = above;
            else
                break;
        }
        out.clamped = centre != out.anchorPixels;
        if (out.pointsAway) {
            Vec2 d = out.anchorPixels - centre;
            float length = glm::length(d);
            Vec2 dir = length > 0 ? d / length : Vec2{0, -1};
            // From the centre to the label's border along dir, then half an arrow beyond.
            float tx = dir.x != 0 ? half.x / std::abs(dir.x) : 1e9f;
            float ty = dir.y != 0 ? half.y / std::abs(dir.y) : 1e9f;
            Vec2 at = centre + dir * (std::min(tx, ty) + line * 0.6f);
            out.arrowRect = {at - line * 0.5f, at + line * 0.5f};
            out.arrowDegrees = glm::degrees(std::atan2(dir.x, -dir.y));
        }
    }
    const Vec2 size = lines * line;
    out.rect = {centre - size * 0.5f, centre + size * 0.5f};
    out.lineHeightPixels = line;
    out.lineHeightWorld = line / pixelsPerMetre;
    out.positionWorld = centreWorld;
    if (keepInside) {
        // Back to the world, drawn close to the camera (the same size on screen) so that neither
        // the ground it was pushed into nor a building in front hides it.
        const float depth = std::min(p.z, view.nearClip * 8);
        Vec2 ndc{centre.x / screen.x * 2 - 1, 1 - centre.y / screen.y * 2};
        Vec3 moved{ndc.x * depth * tanHalf * aspect, ndc.y * depth * tanHalf, depth};
        out.positionWorld = view.cameraPositionWorld + view.cameraRotation * moved;
        out.lineHeightWorld = line * 2 * depth * tanHalf / screen.y;
    }
    return out;
}

ScreenRect LabelFootprint(const WorldLabelPlacement& label) {
    if (!label.pointsAway) return label.rect;
    return {glm::min(label.rect.min, label.arrowRect.min),
            glm::max(label.rect.max, label.arrowRect.max)};
}

ScreenRect ScreenTextBox(const UiDrawItem& item, Vec2 sizeInLines) {
    const int alignment = item.text ? static_cast<int>(item.text->alignment) : 4;
    const int column = alignment % 3, row = alignment / 3;
    const Vec2 size = sizeInLines * item.fontSizePixels;
    const ScreenRect& r = item.rect;
    const float x = column == 0   ? r.min.x
                    : column == 1 ? r.center().x - size.x * 0.5f
                                  : r.max.x - size.x;
    const float y = row == 0 ? r.min.y : row == 1 ? r.center().y - size.y * 0.5f : r.max.y - size.y;
    return {{x, y}, {x + size.x, y + size.y}};
}

void CollectLabels(World& world, const WorldLabelView& view, std::vector<ScreenLabel>& out) {
    std::vector<UiDrawItem> screen;
    CollectScreenUi(world, screen, view.measure);
    for (const UiDrawItem& item : screen) {
        if (item.kind != UiDrawItem::Kind::Text || !item.text || item.text->text.empty()) continue;
        ScreenLabel label;
        label.text = item.text;
        label.shown = item.text->text;
        label.rect = ScreenTextBox(item, MeasureText(view.measure, label.shown));
        label.lineHeightPixels = item.fontSizePixels;
        out.push_back(std::move(label));
    }
    std::vector<WorldUiItem> worldItems;
    CollectWorldUi(world, worldItems, &view);
    for (const WorldUiItem& item : worldItems) {
        if (item.kind != WorldUiItem::Kind::Text || !item.text || item.label.text.empty()) continue;
        ScreenLabel label;
        label.text = item.text;
        label.shown = item.label.text;
        label.rect = item.label.rect;
        label.lineHeightPixels = item.label.lineHeightPixels;
        label.world = true;
        out.push_back(std::move(label));
    }
}

}  // namespace floe
