// Rectangle layout of screen-space UI and the pure functions behind it.
#include "engine/ui/layout.hpp"

#include <algorithm>
#include <cmath>

namespace floe {
namespace {

// Turns anchors, pivots and scales into screen rectangles across two coordinate systems: layout
// space has y up, while touches and ScreenRect have y down. CanvasNode starts from the screen,
// ChildNode derives an element from its parent's node, and ToScreen flips the finished rectangle.
// NodeOf recurses up to a canvas and lays out on the way back, caching nothing, so each call
// reflects the current fields. SetScreenPosition runs the same maths backwards and must stay in
// step with LayoutChildRect.
bool Finite(float f) {
    return std::isfinite(f);
}

// Screen rectangle of the whole screen or its safe area, in layout space (y up).
LayoutRect ScreenLayoutRect(bool safeArea) {
    Vec2 size = Input::screenSize();
    if (!safeArea) return {{0, 0}, size};
    Vec2 tl = Input::safeAreaMin();
    Vec2 br = Input::safeAreaMax();
    // The safe area comes with y down, so its bottom edge becomes the lower y: on a 1000 pixel
    // high screen, 50..980 turns into 20..950.
    return {{tl.x, size.y - br.y}, {br.x, size.y - tl.y}};
}

// Screen-clockwise degrees from a Transform's roll (+roll turns +X towards +Y, which is
// counter-clockwise on screen).
float ScreenRotation(const Transform& t) {
    float z = t.localEulerAngles().z;
    // Brings a roll such as 350 to -10, so that it reads as a small turn and not almost a full
    // one.
    if (z > 180) z -= 360;
    return -z;
}

}  // namespace

LayoutRect LayoutChildRect(const LayoutRect& parent, const RectLayout& l, float scale) {
    Vec2 span = parent.size();
    Vec2 aMin = parent.min + l.anchorMin * span;
    Vec2 aMax = parent.min + l.anchorMax * span;
    // sizeDelta adds to the span between the anchors: a 1000 pixel span with a delta of -40 at
    // scale 2 gives 920. A delta that would make the size negative collapses it to zero at the
    // pivot.
    Vec2 size = glm::max((aMax - aMin) + l.sizeDelta * scale, Vec2{0, 0});
    Vec2 pivotAt = aMin + (aMax - aMin) * l.pivot + l.anchoredPosition * scale;
    LayoutRect r;
    r.min = pivotAt - size * l.pivot;
    r.max = r.min + size;
    return r;
}

float CanvasScaleFactor(Vec2 screenPixels, Vec2 reference, float match) {
    // Written as a negated "greater than" so that NaN fails it too; the finite checks then catch
    // infinity.
    if (!(screenPixels.x > 0 && screenPixels.y > 0 && reference.x > 0 && reference.y > 0) ||
        !Finite(screenPixels.x) || !Finite(screenPixels.y) || !Finite(reference.x) ||
        !Finite(reference.y))
        return 1;
    if (!Finite(match)) match = 0;
    match = std::clamp(match, 0.0f, 1.0f);
    float logWidth = std::log2(screenPixels.x / reference.x);
    float logHeight = std::log2(screenPixels.y / reference.y);
    // Blending the logarithms makes opposite ratios cancel: width ratio 2 and height ratio 0.5 at
    // match 0.5 give 1, where a plain average would give 1.25.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

namespace ui {

Vec2 LayoutFrame::Apply(Vec2 p) const {
    return offset + scale * p;
}

// The frame keeps its identity default, so a nested canvas starts again from the screen and takes
// no offset, scale or rotation from the elements above it.
LayoutNode CanvasNode(const Canvas& canvas) {
    LayoutNode n;
    n.valid = true;
    n.canvas = &canvas;
    n.scaleFactor = canvas.scaleFactor();
    n.rect = ScreenLayoutRect(canvas.fitSafeArea);
    n.pivot = {0.5f, 0.5f};
    return n;
}

LayoutNode ChildNode(const LayoutNode& parent, const Transform& child) {
    const GameObject& go = child.gameObject();
    if (const Canvas* nested = go.GetComponent<Canvas>()) return CanvasNode(*nested);
    LayoutNode n;
    n.valid = parent.valid;
    n.canvas = parent.canvas;
    n.scaleFactor = parent.scaleFactor;
    LayoutRect parentRect = parent.rect;
    const UIRect* ui = go.GetComponent<UIRect>();
    if (ui && ui->ignoreSafeArea) {
        // The whole screen, seen from the parent's layout space (which its scales may shrink).
        LayoutRect screen = ScreenLayoutRect(false);
        const LayoutFrame& f = parent.frame;
        // The parent's frame is inverted here; with a zero scale it has no inverse, and the
        // element stays in the parent's rectangle.
        if (f.scale.x != 0 && f.scale.y != 0)
            parentRect = {(screen.min - f.offset) / f.scale, (screen.max - f.offset) / f.scale};
    }
    n.parentRect = parentRect;
    n.parentFrame = parent.frame;
    if (ui) {
        n.rect = LayoutChildRect(parentRect, ui->layout(), n.scaleFactor);
        n.pivot = ui->pivot;
    } else {
        n.rect = parentRect;
        n.pivot = {0.5f, 0.5f};
    }
    // The element's scale works about its pivot, on it and on everything below it.
    Vec3 s3 = child.localScale();
    Vec2 s{s3.x, s3.y};
    if (ui && ui->fitInside) {
        Vec2 size = n.rect.size(), room = parentRect.size();
        float fit = 1;
        // One factor serves both axes, to keep the proportions: 300x100 in a 200x100 room gets
        // 2/3. The element's own local scale is not part of the comparison and multiplies the
        // result.
        if (size.x > room.x && size.x > 0) fit = std::min(fit, std::max(room.x, 0.0f) / size.x);
        if (size.y > room.y && size.y > 0) fit = std::min(fit, std::max(room.y, 0.0f) / size.y);
        s *= fit;
    }
    Vec2 p = n.rect.min + n.rect.size() * n.pivot;
    n.frame.scale = parent.frame.scale * s;
    // Chosen so that p lands where the parent's frame puts it. With an identity parent, p = 100
    // and s = 2 the offset is -100: 100 stays at 100, and 110 goes to 120.
    n.frame.offset = parent.frame.offset + parent.frame.scale * (p - s * p);
    n.rotationDegrees = parent.rotationDegrees + ScreenRotation(child);
    return n;
}

LayoutNode NodeOf(const Transform& t) {
    if (const Canvas* c = t.gameObject().GetComponent<Canvas>()) return CanvasNode(*c);
    const Transform* parent = t.parent();
    if (!parent) return {};
    LayoutNode pn = NodeOf(*parent);
    if (!pn.valid) return {};
    return ChildNode(pn, t);
}

ScreenRect ToScreen(const LayoutNode& n) {
    if (!n.valid) return {};
    Vec2 a = n.frame.Apply(n.rect.min);
    Vec2 b = n.frame.Apply(n.rect.max);
    float h = Input::screenSize().y;
    ScreenRect r;
    // A negative scale swaps the corners, so they are sorted again. The flip makes the larger y
    // the top: 200..300 on a 1000 pixel high screen becomes 700..800.
    r.min = {std::min(a.x, b.x), h - std::max(a.y, b.y)};
    r.max = {std::max(a.x, b.x), h - std::min(a.y, b.y)};
    return r;
}

}  // namespace ui

// ---------------------------------------------------------------------------------------------
// Canvas and UIRect

float Canvas::scaleFactor() const {
    const Vec2 screen = Input::screenSize();
    if (expand) {
        float byWidth = CanvasScaleFactor(screen, referenceResolution, 0);
        float byHeight = CanvasScaleFactor(screen, referenceResolution, 1);
        // The smaller ratio lets the whole reference area fit on the screen; matchWidthOrHeight
        // plays no part in this mode.
        return std::min(byWidth, byHeight);
    }
    return CanvasScaleFactor(screen, referenceResolution, matchWidthOrHeight);
}

ScreenRect Canvas::screenRect() const {
    if (!fitSafeArea) return {{0, 0}, Input::screenSize()};
    return {Input::safeAreaMin(), Input::safeAreaMax()};
}

ScreenRect UIRect::screenRect() const {
    return ui::ToScreen(ui::NodeOf(transform()));
}

bool UIRect::onScreen() const {
    return gameObject().GetComponentInParent<Canvas>() != nullptr;
}

// Moves the pivot to a screen point by solving the pivot position of LayoutChildRect for
// anchoredPosition. Unusable input, or an element that is itself a canvas or has none above it,
// leaves the field unchanged.
void UIRect::SetScreenPosition(Vec2 screenPixels) {
    if (!std::isfinite(screenPixels.x) || !std::isfinite(screenPixels.y)) return;
    ui::LayoutNode n = ui::NodeOf(transform());
    if (!n.valid || n.canvas == gameObject().GetComponent<Canvas>()) return;
    Vec2 fs = n.parentFrame.scale;
    if (fs.x == 0 || fs.y == 0 || n.scaleFactor == 0) return;
    Vec2 target{screenPixels.x, Input::screenSize().y - screenPixels.y};
    // The parent's frame is enough, because the element's own scale leaves its pivot in place.
    Vec2 p = (target - n.parentFrame.offset) / fs;
    Vec2 span = n.parentRect.size();
    Vec2 aMin = n.parentRect.min + anchorMin * span;
    Vec2 aMax = n.parentRect.min + anchorMax * span;
    // With a parent of 0..1000, both anchors at 0.5 and scale factor 2, a target of 400 gives (400
    // - 500) / 2 = -50.
    anchoredPosition = (p - aMin - (aMax - aMin) * pivot) / n.scaleFactor;
}

}  // namespace floe
