// Images, labels, the joystick and buttons.
#include <cmath>
#include <numbers>

#include "engine/ui/layout.hpp"

namespace floe {

// ---------------------------------------------------------------------------------------------
// Image

bool UIImage::FillCovers(FillMethod method, FillOrigin origin, float amount, Vec2 uv) {
    // Written as a negated range test so that NaN coordinates fail it too.
    if (!(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1)) return false;
    if (!(amount > 0)) return false;  // also NaN
    // A full amount returns here because the strict comparisons below would leave out the far
    // edge: with amount 1, uv.x == 1 is not less than 1.
    if (amount >= 1 || method == FillMethod::None) return true;
    switch (method) {
        case FillMethod::Horizontal:
            // Filling from the right with amount 0.25 covers uv.x above 0.75.
            return origin == FillOrigin::Right ? uv.x > 1 - amount : uv.x < amount;
        case FillMethod::Vertical:
            return origin == FillOrigin::Top ? uv.y > 1 - amount : uv.y < amount;
        case FillMethod::Radial360: {
            //        Top 0
            //   Left .75 + Right .25     turns run clockwise on screen from the origin
            //      Bottom .5
            Vec2 d = uv - Vec2{0.5f, 0.5f};
            // The exact centre has no angle, so it counts as covered for every amount above zero.
            if (d.x == 0 && d.y == 0) return true;
            // With x passed first, atan2 is zero straight up and grows clockwise. The result runs
            // from -0.5 to 0.5 turns; a point directly right of the centre gives 0.25.
            float turns = std::atan2(d.x, d.y) / (2 * std::numbers::pi_v<float>);
            float start = 0;
            switch (origin) {
                case FillOrigin::Top:
                    start = 0;
                    break;
                case FillOrigin::Right:
                    start = 0.25f;
                    break;
                case FillOrigin::Bottom:
                    start = 0.5f;
                    break;
                case FillOrigin::Left:
                    start = 0.75f;
                    break;
            }
            float t = turns - start;
            // Wraps into 0..1 so the sweep can cross the top. With origin Bottom, a point on the
            // right gives 0.25 - 0.5 = -0.25, which becomes 0.75: it is covered once amount
            // exceeds 0.75.
            t -= std::floor(t);
            return t < amount;
        }
        case FillMethod::None:
            break;
    }
    return true;
}

bool UIImage::CoversScreenPoint(Vec2 px) const {
    ui::LayoutNode n = ui::NodeOf(transform());
    if (!n.valid) return false;
    ScreenRect r = ui::ToScreen(n);
    Vec2 size = r.size();
    // The size test also keeps the divisions below from dividing by zero.
    if (size.x <= 0 || size.y <= 0 || !r.Contains(px)) return false;
    // v is measured up from the bottom edge, since screen y runs down while FillCovers expects y
    // up.
    Vec2 uv{(px.x - r.min.x) / size.x, (r.max.y - px.y) / size.y};
    // A mirrored element (negative scale) mirrors its fill too.
    if (n.frame.scale.x < 0) uv.x = 1 - uv.x;
    if (n.frame.scale.y < 0) uv.y = 1 - uv.y;
    return FillCovers(fillMethod, fillOrigin, fillAmount, uv);
}

void UIImage::Describe(TypeBuilder<UIImage>& t) {
    t.Field("sprite", &UIImage::sprite)
        .Field("color", &UIImage::color)
        .Field("fillMethod", &UIImage::fillMethod)
        .Field("fillOrigin", &UIImage::fillOrigin)
        .Field("fillAmount", &UIImage::fillAmount)
        .Field("raycastTarget", &UIImage::raycastTarget)
        .Field("worldSize", &UIImage::worldSize);
}

// ---------------------------------------------------------------------------------------------
// Text

bool Text::onScreen() const {
    return gameObject().GetComponentInParent<Canvas>() != nullptr;
}

void Text::Describe(TypeBuilder<Text>& t) {
    t.Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("color", &Text::color)
        .Field("outlineColor", &Text::outlineColor)
        .Field("alignment", &Text::alignment)
        .Field("worldHeight", &Text::worldHeight)
        .Field("billboard", &Text::billboard)
        .Field("keepOnScreen", &Text::keepOnScreen)
        .Field("shrinkToFit", &Text::shrinkToFit);
    t.Method("SetText", &Text::SetText);
}

// ---------------------------------------------------------------------------------------------
// Joystick

JoystickAxes MapJoystick(Vec2 start, Vec2 current, float range, float deadZone, bool snapX,
                         bool snapY) {
    JoystickAxes out;
    if (!(range > 0) || !std::isfinite(range) || !std::isfinite(start.x) ||
        !std::isfinite(start.y) || !std::isfinite(current.x) || !std::isfinite(current.y))
        return out;
    Vec2 offset = current - start;
    float length = glm::length(offset);
    // Shortens the offset without turning it. With range 100, (300, -400) has length 500 and
    // becomes (60, -80), giving the values (0.6, 0.8).
    if (length > range) offset *= range / length;
    // Set before the dead zone test, so the handle still follows the thumb while both axes read 0.
    out.handleOffsetPixels = offset;
    Vec2 value{offset.x / range, -offset.y / range};  // screen y runs down, the stick's up
    float magnitude = glm::length(value);
    if (!std::isfinite(deadZone)) deadZone = 0;
    if (magnitude == 0 || magnitude <= deadZone) return out;
    if (snapX || snapY) {
        // Within 67.5 degrees of an axis: |component| > cos(67.5) * magnitude.
        const float kSnapCos = 0.38268343f;
        // Compares against the magnitude, so only the direction matters, not how far the stick is
        // pushed. For (0.3, 0.9) the threshold is about 0.36: x snaps to 0 and y to 1.
        auto snap = [&](float c) {
            return std::abs(c) > kSnapCos * magnitude ? (c > 0 ? 1.0f : -1.0f) : 0.0f;
        };
        if (snapX) value.x = snap(value.x);
        if (snapY) value.y = snap(value.y);
    }
    // Rounding in the shortening above can leave a value slightly beyond 1.
    out.horizontal = std::clamp(value.x, -1.0f, 1.0f);
    out.vertical = std::clamp(value.y, -1.0f, 1.0f);
    return out;
}

float Joystick::horizontal() const {
    return isActiveAndEnabled() ? horizontal_ : 0;
}
float Joystick::vertical() const {
    return isActiveAndEnabled() ? vertical_ : 0;
}

float Joystick::rangePixels() const {
    // A negative or non-finite travel becomes 0, for which MapJoystick returns zero axes and no
    // handle offset.
    float range = std::isfinite(handleRange) ? std::max(handleRange, 0.0f) : 0.0f;
    if (UIImage* bg = background.Get()) {
        ScreenRect r = ui::ToScreen(ui::NodeOf(bg->transform()));
        // Half the on-screen width is one radius: a background 300 pixels wide with handleRange 1
        // gives 150.
        if (r.size().x > 0) return range * r.size().x * 0.5f;
    }
    ui::LayoutNode n = ui::NodeOf(transform());
    return range * 100.0f * (n.valid ? n.scaleFactor : 1.0f);
}

void Joystick::Press(int touchId, Vec2 startPixels) {
    // Puts the elements back before their positions are saved again; otherwise the place under the
    // previous thumb would become the rest position.
    if (touchId_ >= 0) Release();
    touchId_ = touchId;
    startPixels_ = startPixels;
    if (UIImage* bg = background.Get())
        if (UIRect* r = bg->GetComponent<UIRect>()) {
            // Must be read before SetScreenPosition overwrites anchoredPosition.
            backgroundRestPosition_ = r->anchoredPosition;
            r->SetScreenPosition(startPixels);
        }
    if (UIImage* h = handle.Get())
        if (UIRect* r = h->GetComponent<UIRect>()) handleRestPosition_ = r->anchoredPosition;
    // Dragging to the starting point zeroes both axes and puts the handle under the thumb. It
    // comes after the handle's rest position is saved, because Drag moves the handle.
    Drag(startPixels);
}

void Joystick::Drag(Vec2 currentPixels) {
    if (touchId_ < 0) return;
    // The range is computed anew on each drag, so a changed background size or handleRange applies
    // from the next movement.
    JoystickAxes axes =
        MapJoystick(startPixels_, currentPixels, rangePixels(), deadZone, snapX, snapY);
    horizontal_ = axes.horizontal;
    vertical_ = axes.vertical;
    if (UIImage* h = handle.Get())
        if (UIRect* r = h->GetComponent<UIRect>())
            r->SetScreenPosition(startPixels_ + axes.handleOffsetPixels);
}

void Joystick::Release() {
    // OnDisable calls this whether or not a touch is held. Without a press the saved rest
    // positions may be defaults or out of date, so they must not be written back.
    if (touchId_ < 0) return;
    touchId_ = -1;
    horizontal_ = vertical_ = 0;
    if (UIImage* bg = background.Get())
        if (UIRect* r = bg->GetComponent<UIRect>()) r->anchoredPosition = backgroundRestPosition_;
    if (UIImage* h = handle.Get())
        if (UIRect* r = h->GetComponent<UIRect>()) r->anchoredPosition = handleRestPosition_;
}

void Joystick::OnEnable() {
    horizontal_ = vertical_ = 0;
}

void Joystick::OnDisable() {
    Release();
}

void Joystick::Describe(TypeBuilder<Joystick>& t) {
    t.Field("handleRange", &Joystick::handleRange)
        .Field("deadZone", &Joystick::deadZone)
        .Field("snapX", &Joystick::snapX)
        .Field("snapY", &Joystick::snapY)
        .Field("background", &Joystick::background)
        .Field("handle", &Joystick::handle)
        .Field("horizontal", &Joystick::horizontal_)
        .Field("vertical", &Joystick::vertical_);
}

// ---------------------------------------------------------------------------------------------
// Button

void Button::PointerDown() {
    // Recorded even when not interactable, so isPressed() still reports the touch.
    pressed_ = true;
    if (interactable) onPointerDown.Invoke();
}

void Button::PointerUp(bool inside) {
    // A lift with no press on record, such as after OnDisable cleared it, sends nothing.
    if (!pressed_) return;
    // Cleared before the hooks run, so their handlers already see the button as released.
    pressed_ = false;
    // Read again at the lift: a button made non-interactable during the press sends neither event.
    if (!interactable) return;
    onPointerUp.Invoke();
    if (inside) onClick.Invoke();
}

void Button::OnDisable() {
    // Drops the press without invoking onPointerUp or onClick; the later lift is then ignored by
    // PointerUp.
    pressed_ = false;
}

void Button::Describe(TypeBuilder<Button>& t) {
    t.Field("onPointerDown", &Button::onPointerDown)
        .Field("onPointerUp", &Button::onPointerUp)
        .Field("onClick", &Button::onClick)
        .Field("interactable", &Button::interactable);
}

}  // namespace floe
