/*
 * Collects touch events and turns them into one consistent touch list per frame. InjectTouch only
 * queues; BeginFrame removes touches that ended, applies the queue and hands the result to the
 * router if one is set. The query methods read that list, so their answers change at BeginFrame or
 * Reset, not when an event arrives. Screen size and insets take effect at once. Everything lives
 * in one static InputState.
 */
#include "engine/input/input.hpp"

#include <cmath>

namespace floe {
namespace {

struct QueuedEvent {
    int id;
    TouchPhase phase;
    Vec2 position;
};

struct InputState {
    ScreenInfo screen;
    std::vector<Touch> touches;  // in order of their start
    std::vector<QueuedEvent> queue;
    Vec2 lastPointerPosition{0, 0};
    // Borrowed: nothing here deletes it, so it must outlive its use or be replaced through
    // SetTouchRouter.
    TouchRouter* router = nullptr;
};

InputState& State() {
    static InputState state;
    return state;
}

bool Finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The pointer goes into the vector and is invalid after a push_back or erase, so BeginFrame looks
// the touch up again for each event.
Touch* Find(std::vector<Touch>& touches, int id) {
    for (Touch& t : touches)
        if (t.id == id) return &t;
    return nullptr;
}

bool Ending(TouchPhase p) {
    return p == TouchPhase::Ended || p == TouchPhase::Canceled;
}

}  // namespace

bool Input::GetPointerHeld() {
    for (const Touch& t : State().touches)
        if (t.held()) return true;
    return false;
}

// The earliest started touch that is held wins. With none held this is where a touch last ended,
// or (0, 0) before that.
Vec2 Input::pointerPosition() {
    for (const Touch& t : State().touches)
        if (t.held()) return t.position;
    return State().lastPointerPosition;
}

int Input::touchCount() {
    return static_cast<int>(State().touches.size());
}

const std::vector<Touch>& Input::touches() {
    return State().touches;
}

const Touch* Input::FindTouch(int id) {
    return Find(State().touches, id);
}

int Input::worldTouchCount() {
    int n = 0;
    for (const Touch& t : State().touches)
        if (t.held() && !t.overUi) ++n;
    return n;
}

void Input::InjectTouch(int id, TouchPhase phase, Vec2 positionPixels) {
    if (!Finite(positionPixels)) return;
    if (phase == TouchPhase::Stationary) phase = TouchPhase::Moved;
    State().queue.push_back({id, phase, positionPixels});
}

void Input::SetScreenSize(Vec2 sizePixels, Vec2 insetTopLeftPixels, Vec2 insetBottomRightPixels) {
    // A size that is not finite and positive keeps the previous one, while a bad inset becomes 0.
    ScreenInfo& s = State().screen;
    if (Finite(sizePixels) && sizePixels.x > 0 && sizePixels.y > 0) s.sizePixels = sizePixels;
    auto clampInset = [](Vec2 v) {
        if (!Finite(v)) return Vec2{0, 0};
        return glm::max(v, Vec2{0, 0});
    };
    s.insetTopLeftPixels = clampInset(insetTopLeftPixels);
    s.insetBottomRightPixels = clampInset(insetBottomRightPixels);
}

Vec2 Input::screenSize() {
    return State().screen.sizePixels;
}

const ScreenInfo& Input::screen() {
    return State().screen;
}

Vec2 Input::safeAreaMin() {
    const ScreenInfo& s = State().screen;
    return glm::min(s.insetTopLeftPixels, s.sizePixels);
}

// On a screen 100 wide with insets 80 left and 50 right, 100 - 50 = 50 is raised to 80, giving
// width 0.
Vec2 Input::safeAreaMax() {
    const ScreenInfo& s = State().screen;
    // Insets larger than the screen leave an empty area at the top-left inset, never inverted.
    return glm::max(s.sizePixels - s.insetBottomRightPixels, safeAreaMin());
}

void Input::BeginFrame(World& world) {
    InputState& st = State();
    // Touches that ended last frame are gone; the others stand still until an event moves them.
    std::erase_if(st.touches, [](const Touch& t) { return Ending(t.phase); });
    for (Touch& t : st.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }

    // A touch changes phase at most once per frame: an event for a touch that began or ended in
    // this frame waits for the next one (with every later event of that id), so a tap between
    // two frames reads Began, then Ended.
    std::vector<QueuedEvent> deferred;
    std::vector<int> deferredIds;
    auto isDeferred = [&](int id) {
        return std::find(deferredIds.begin(), deferredIds.end(), id) != deferredIds.end();
    };
    for (const QueuedEvent& e : st.queue) {
        if (isDeferred(e.id)) {
            deferred.push_back(e);
            continue;
        }
        Touch* t = Find(st.touches, e.id);
        switch (e.phase) {
            case TouchPhase::Began:
                if (!t) {
                    Touch n;
                    n.id = e.id;
                    n.phase = TouchPhase::Began;
                    n.position = n.startPosition = e.position;
                    st.touches.push_back(n);
                    break;
                }
                [[fallthrough]];  // already down: take it as a move
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                if (!t) break;
                // An id can be reused right after its touch ended. The new Began waits here until
                // the next frame has erased the old touch.
                if (Ending(t->phase)) {
                    deferred.push_back(e);
                    deferredIds.push_back(e.id);
                    break;
                }
                // Moves add up within a frame: from x 10 to 14 and then 11 the delta is 4 - 3 = 1.
                t->deltaPosition += e.position - t->position;
                t->position = e.position;
                if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                if (!t) break;
                // For a tap queued whole, the first frame shows Began and keeps the Ended event,
                // the second shows Ended, and the third has no touch.
                if (t->phase == TouchPhase::Began || Ending(t->phase)) {
                    deferred.push_back(e);
                    deferredIds.push_back(e.id);
                    break;
                }
                t->deltaPosition += e.position - t->position;
                t->position = e.position;
                t->phase = e.phase;
                break;
        }
    }
    // Kept events stay in arrival order and ahead of whatever is injected next, so each id's
    // sequence is preserved.
    st.queue = std::move(deferred);

    // If several touches end in one frame, the one that started last sets the position.
    for (const Touch& t : st.touches)
        if (Ending(t.phase)) st.lastPointerPosition = t.position;
    if (st.router) st.router->Route(world, st.touches);
}

// The router is reset but stays attached.
void Input::Reset() {
    InputState& st = State();
    st.touches.clear();
    st.queue.clear();
    st.screen = ScreenInfo{};
    st.lastPointerPosition = {0, 0};
    if (st.router) st.router->Reset();
}

void Input::SetTouchRouter(TouchRouter* router) {
    State().router = router;
}

TouchRouter* Input::touchRouter() {
    return State().router;
}

}  // namespace floe
