// Walking the screen UI: drawing order, hit tests, touch routing, the driver helpers.
#include "engine/ui/ui.hpp"

#include <cmath>
#include <functional>

#include "engine/ui/layout.hpp"

namespace floe {
namespace {

// Enabled canvases of every world, so that hit tests and drawing never walk the whole scene.
// Destroyed or disabled ones drop out when next read; OnEnable adds them back.
std::vector<Ref<Canvas>>& CanvasRegistry() {
    static std::vector<Ref<Canvas>> canvases;
    return canvases;
}

// Root canvases (no canvas above them) of the world, in drawing order.
std::vector<Canvas*> RootCanvases(World& world) {
    auto& all = CanvasRegistry();
    // Must run before the loop below, which dereferences each entry without a null check. The list
    // is shared by all worlds, so this also prunes canvases of other worlds.
    std::erase_if(all, [](const Ref<Canvas>& c) { return !c || !c->isActiveAndEnabled(); });
    std::vector<Canvas*> out;
    for (const Ref<Canvas>& ref : all) {
        Canvas* c = ref.Get();
        if (&c->world() != &world) continue;
        const Transform* p = c->transform().parent();
        // The search starts at the parent so that the canvas does not find itself. A canvas with
        // another above it is reached by Walk; listing it here as well would visit its elements
        // twice.
        if (p && p->gameObject().GetComponentInParent<Canvas>()) continue;  // drawn with its root
        out.push_back(c);
    }
    // A higher sortOrder comes later and so lies on top. The stable sort keeps canvases of equal
    // order in registry order, so ties don't flicker between frames.
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

using Visit = std::function<void(GameObject&, const ui::LayoutNode&)>;

// Visits an element before its children and siblings in order, so whatever is visited later covers
// what came before. HitTest depends on this order as much as drawing does. The caller vouches for
// t itself; activity is checked on the children only.
void Walk(const Transform& t, const ui::LayoutNode& node, const Visit& visit) {
    GameObject& go = t.gameObject();
    visit(go, node);
    for (Transform* child : t.children()) {
        if (!child->gameObject().activeInHierarchy()) continue;
        if (const Canvas* nested = child->gameObject().GetComponent<Canvas>())
            if (!nested->enabled()) continue;
        Walk(*child, ui::ChildNode(node, *child), visit);
    }
}

// Every active element under an enabled canvas, in drawing order.
void ForEachScreenElement(World& world, const Visit& visit) {
    for (Canvas* c : RootCanvases(world)) Walk(c->transform(), ui::CanvasNode(*c), visit);
}

// overUi with both pointers null means that the touch was blocked: an image took it, but no button
// or joystick is there to receive it.
struct Hit {
    bool overUi = false;
    Button* button = nullptr;
    Joystick* joystick = nullptr;
};

// The topmost element under the point. A visible raycast-target image passes the touch to the
// nearest button or joystick at or above it (a joystick's background and handle are part of it),
// or keeps it from everything beneath.
Hit HitTest(World& world, Vec2 px) {
    struct Target {
        GameObject* object;
        ScreenRect rect;
        bool blocksOnly;
    };
    std::vector<Target> targets;
    ForEachScreenElement(world, [&](GameObject& go, const ui::LayoutNode& node) {
        Button* b = go.GetComponent<Button>();
        Joystick* j = go.GetComponent<Joystick>();
        // An enabled button or joystick takes touches over its own rectangle even without an
        // image. A fully transparent image alone does not block.
        bool takes = (b && b->enabled()) || (j && j->enabled());
        UIImage* img = go.GetComponent<UIImage>();
        bool blocks = img && img->enabled() && img->raycastTarget && img->color.a > 0;
        if (takes || blocks) targets.push_back({&go, ui::ToScreen(node), !takes});
    });
    // Targets were gathered in drawing order, so going backwards finds the topmost first, and the
    // first one containing the point settles the result.
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        if (!it->rect.Contains(px)) continue;
        Hit hit;
        hit.overUi = true;
        // The climb starts at the element itself, so a label image inside a button presses that
        // button.
        for (Transform* t = &it->object->transform(); t; t = t->parent()) {
            GameObject& go = t->gameObject();
            if (Button* b = go.GetComponent<Button>(); b && b->enabled()) {
                hit.button = b;
                break;
            }
            if (Joystick* j = go.GetComponent<Joystick>(); j && j->enabled()) {
                hit.joystick = j;
                break;
            }
            // Checked last, so a button or joystick on the canvas object still counts, while those
            // above a nested canvas do not receive its touches.
            if (go.GetComponent<Canvas>()) break;
        }
        return hit;
    }
    return {};
}

bool Ending(TouchPhase p) {
    return p == TouchPhase::Ended || p == TouchPhase::Canceled;
}

// Ties each touch that lands on the UI to what it hit, for as long as the finger stays down. Route
// first serves the touches it already owns, then claims new ones, and finally sends the button
// events. Ownership is by touch id, and components are held through Ref so that one destroyed in
// mid-touch is noticed.
class UiTouchRouter final : public TouchRouter {
  public:
    void Route(World& world, std::vector<Touch>& touches) override {
        // Button events run last: their listeners may change the scene or the input.
        std::vector<ButtonEvent> events;
        // Touches owned from earlier frames: drive or release their elements.
        std::vector<Owned> owned = std::move(owned_);
        // A moved-from vector has no guaranteed content, so it is emptied explicitly; the loop
        // below puts back the touches that go on.
        owned_.clear();
        for (Owned& o : owned) {
            const Touch* t = nullptr;
            for (const Touch& x : touches)
                if (x.id == o.id) t = &x;
            if (t && t->phase == TouchPhase::Began) {  // a new finger under an old id
                // Treating the old touch as gone releases its element now and drops its entry,
                // which lets the loop over new touches claim the same id again in this very call.
                t = nullptr;
            }
            // A touch that has vanished from the list counts as ended, so no element stays held by
            // a finger that is gone.
            bool ending = !t || Ending(t->phase);
            // The stick is driven only while it still names this touch as its holder; otherwise
            // this entry could release a stick that another finger has taken since.
            if (Joystick* j = o.joystick.Get(); j && j->heldTouchId() == o.id) {
                if (ending)
                    j->Release();
                else if (j->isActiveAndEnabled())
                    j->Drag(t->position);
            }
            if (ending && o.button) {
                // A cancelled, vanished or replaced touch reports false here wherever it was; only
                // a finger lifted normally over the button reports true.
                bool inside = t && t->phase == TouchPhase::Ended &&
                              ButtonRect(*o.button).Contains(t->position);
                events.push_back({o.button, false, inside});
            }
            // The entry stays even if its button or stick has been destroyed, so the finger
            // remains claimed until it lifts.
            if (!ending) owned_.push_back(o);
        }
        // New touches: the UI gets the first look.
        for (Touch& t : touches) {
            if (t.phase != TouchPhase::Began || IsOwned(t.id)) continue;
            // The landing point decides, not the current position: a finger may already have moved
            // within its first frame. For the same reason a stick gets Press at the start and then
            // Drag to where the finger is now.
            Hit hit = HitTest(world, t.startPosition);
            if (!hit.overUi) continue;
            t.overUi = true;
            Owned o;
            o.id = t.id;
            // A second finger on a stick already held is claimed by the UI but does not take the
            // stick over.
            if (hit.joystick && !hit.joystick->isHeld()) {
                o.joystick = hit.joystick;
                hit.joystick->Press(t.id, t.startPosition);
                hit.joystick->Drag(t.position);
            }
            if (hit.button) {
                o.button = hit.button;
                events.push_back({o.button, true, true});
            }
            // Stored even with neither button nor joystick, so a touch on a blocking image is
            // owned like the others.
            owned_.push_back(o);
        }
        for (const ButtonEvent& e : events) {
            Button* b = e.button.Get();
            // Looked up afresh for each event, since the listener of an earlier one may have
            // destroyed or disabled this button.
            if (!b || !b->isActiveAndEnabled()) continue;
            if (e.down)
                b->PointerDown();
            else
                b->PointerUp(e.inside);
        }
    }

    // Lets go of everything as if the touches were cancelled: buttons get PointerUp(false). The
    // list is emptied first, so a listener that calls back into the router finds no stale owners.
    void Reset() override {
        std::vector<Owned> owned = std::move(owned_);
        owned_.clear();
        for (Owned& o : owned) {
            if (Joystick* j = o.joystick.Get(); j && j->heldTouchId() == o.id) j->Release();
            if (Button* b = o.button.Get(); b && b->isActiveAndEnabled()) b->PointerUp(false);
        }
    }

  private:
    struct Owned {
        int id = 0;
        Ref<Button> button;
        Ref<Joystick> joystick;
    };
    struct ButtonEvent {
        Ref<Button> button;
        bool down;
        // Read only for releases; a press passes true as a filler.
        bool inside;
    };
    static ScreenRect ButtonRect(const Button& b) {
        // Laid out again at the moment of release, so a button that has moved or been scaled since
        // the press is tested where it is now.
        return ui::ToScreen(ui::NodeOf(b.transform()));
    }
    bool IsOwned(int id) const {
        for (const Owned& o : owned_)
            if (o.id == id) return true;
        return false;
    }
    std::vector<Owned> owned_;
};

UiTouchRouter& Router() {
    // The static object outlives every world, so the pointer given to Input stays valid across
    // scene changes.
    static UiTouchRouter router;
    return router;
}

void InstallRouter() {
    Input::SetTouchRouter(&Router());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Canvas and UIRect

void Canvas::Awake() {
    // Each canvas installs the same router object, so waking several canvases does not replace it
    // or lose the touches it owns.
    InstallRouter();
}

void Canvas::OnEnable() {
    auto& all = CanvasRegistry();
    // A canvas disabled and enabled again before the next read is still listed; a second entry
    // would make RootCanvases return it twice.
    for (const Ref<Canvas>& c : all)
        if (c.Get() == this) return;
    all.emplace_back(this);
}

void Canvas::Describe(TypeBuilder<Canvas>& t) {
    t.Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("expand", &Canvas::expand)
        .Field("fitSafeArea", &Canvas::fitSafeArea)
        .Field("sortOrder", &Canvas::sortOrder);
}

void UIRect::Describe(TypeBuilder<UIRect>& t) {
    t.Field("anchorMin", &UIRect::anchorMin)
        .Field("anchorMax", &UIRect::anchorMax)
        .Field("pivot", &UIRect::pivot)
        .Field("anchoredPosition", &UIRect::anchoredPosition)
        .Field("sizeDelta", &UIRect::sizeDelta)
        .Field("ignoreSafeArea", &UIRect::ignoreSafeArea)
        .Field("fitInside", &UIRect::fitInside);
}

// ---------------------------------------------------------------------------------------------
// For the renderer

void CollectScreenUi(World& world, std::vector<UiDrawItem>& out, const TextMeasure& measure) {
    // Appends to out without clearing it. Items hold plain pointers to the components, so they
    // must be used before those are destroyed.
    ForEachScreenElement(world, [&](GameObject& go, const ui::LayoutNode& node) {
        const UIImage* img = go.GetComponent<UIImage>();
        const Text* text = go.GetComponent<Text>();
        if (!(img && img->enabled()) && !(text && text->enabled())) return;
        UiDrawItem item;
        item.rect = ui::ToScreen(node);
        item.rotationDegrees = node.rotationDegrees;
        if (img && img->enabled()) {
            item.kind = UiDrawItem::Kind::Image;
            item.image = img;
            // Pushed before the text of the same object, which therefore draws over its own image.
            out.push_back(item);
        }
        if (text && text->enabled()) {
            item.kind = UiDrawItem::Kind::Text;
            // The item is reused, so the image set above has to be cleared or the text item would
            // carry it too.
            item.image = nullptr;
            item.text = text;
            // Never below the legible size on any screen; scales (punches, pop-ins) still apply.
            const float scale = std::abs(node.frame.scale.y);
            const float legible = LegibleLineHeightPixels(Input::screenSize());
            // The legible floor applies before the frame's scale: font size 10 at factor 1 with a
            // floor of 14 and scale 0.5 gives 7, so a pop-in can still start from nothing.
            item.fontSizePixels = std::max(text->fontSize * node.scaleFactor, legible) * scale;
            if (text->shrinkToFit && !text->text.empty()) {
                // The measured extent is per pixel of font size, so room divided by it gives the
                // largest size that fits.
                Vec2 lines = MeasureText(measure, text->text);
                Vec2 room = item.rect.size();
                float fit = item.fontSizePixels;
                if (lines.x > 0) fit = std::min(fit, room.x / lines.x);
                if (lines.y > 0) fit = std::min(fit, room.y / lines.y);
                // Shrinking stops at the scaled legible size. For 40 pixel text 10 units wide with
                // a floor of 14, 200 pixels of room give 20, but 100 pixels give 14 and not 10,
                // and the text overflows. Text already smaller than the floor is not enlarged by
                // it.
                item.fontSizePixels = std::max(fit, std::min(item.fontSizePixels, legible * scale));
            }
            out.push_back(item);
        }
    });
}

void CollectWorldUi(World& world, std::vector<WorldUiItem>& out, const WorldLabelView* view) {
    std::vector<ScreenRect> kept;  // labels kept on screen so far, which later ones step around
    for (UIImage* img : world.FindObjectsOfType<UIImage>()) {
        // Anything under a canvas is left to CollectScreenUi, so an image is not collected in both
        // passes.
        if (img->gameObject().GetComponentInParent<Canvas>()) continue;
        const Transform& t = img->transform();
        Vec3 s = t.lossyScale();
        WorldUiItem item;
        item.kind = WorldUiItem::Kind::Image;
        item.image = img;
        item.positionWorld = t.position();
        item.rotation = t.rotation();
        // A mirrored object has a negative scale; its size must stay positive.
        item.sizeWorld = img->worldSize * Vec2{std::abs(s.x), std::abs(s.y)};
        out.push_back(item);
    }
    for (Text* text : world.FindObjectsOfType<Text>()) {
        if (text->onScreen()) continue;
        const Transform& t = text->transform();
        WorldUiItem item;
        item.kind = WorldUiItem::Kind::Text;
        item.text = text;
        item.positionWorld = t.position();
        item.rotation = t.rotation();
        // Only the line height is known at this point, so the width stays 0.
        item.sizeWorld = {0, text->worldHeight * std::abs(t.lossyScale().y)};
        if (view) {
            const bool keep = text->billboard && text->keepOnScreen;
            // Labels are placed one at a time in the order found, so an earlier one has priority
            // for its spot. Without a view, this step is skipped and the text keeps its
            // transform's position and height.
            item.label = PlaceWorldLabel(*view, text->text, item.positionWorld, item.sizeWorld.y,
                                         keep, kept);
            if (!item.label.visible) continue;
            // Only labels that ask to stay on screen reserve space; others may overlap and are not
            // stepped around.
            if (keep) kept.push_back(LabelFootprint(item.label));
            item.positionWorld = item.label.positionWorld;
            item.sizeWorld.y = item.label.lineHeightWorld;
        }
        out.push_back(item);
    }
}

// ---------------------------------------------------------------------------------------------
// Driver helpers

bool HoldJoystick(World& world, float h, float v, std::string& error) {
    if (!std::isfinite(h) || !std::isfinite(v)) {
        error = "stick values must be numbers";
        return false;
    }
    std::vector<Joystick*> sticks = world.FindObjectsOfType<Joystick>();
    const Touch* current = Input::FindTouch(kDriverStickTouchId);
    bool down = current && current->held();
    // Handled before the check for sticks, so the finger can be lifted even after the joystick has
    // gone; letting go when nothing is held succeeds.
    if (h == 0 && v == 0) {
        if (down) Input::InjectTouch(kDriverStickTouchId, TouchPhase::Ended, current->position);
        return true;
    }
    if (sticks.empty()) {
        error = "no active joystick";
        return false;
    }
    Joystick* stick = sticks.front();
    UIRect* zone = stick->GetComponent<UIRect>();
    Vec2 centre = zone ? zone->screenRect().center() : Input::screenSize() * 0.5f;
    Vec2 deflection{h, v};
    // Limits the deflection to the unit circle: (1, 1) becomes about (0.71, 0.71), while shorter
    // values keep their length.
    if (glm::length(deflection) > 1) deflection = glm::normalize(deflection);
    // Positive v means up, but screen y grows downwards, hence the sign change.
    Vec2 offset = Vec2{deflection.x, -deflection.y} * stick->rangePixels();
    if (down && stick->heldTouchId() == kDriverStickTouchId) {
        // Measured from where the finger landed, not from where it is now, so repeating the same
        // values holds the stick still instead of pushing it further.
        Input::InjectTouch(kDriverStickTouchId, TouchPhase::Moved, current->startPosition + offset);
        return true;
    }
    // Lift a finger that no longer holds this stick (the stick was hidden and shown again), then
    // land anew in the zone's centre; the landing waits a frame after a lift.
    if (down) Input::InjectTouch(kDriverStickTouchId, TouchPhase::Ended, current->position);
    Input::InjectTouch(kDriverStickTouchId, TouchPhase::Began, centre);
    Input::InjectTouch(kDriverStickTouchId, TouchPhase::Moved, centre + offset);
    return true;
}

// Safe to repeat with the same state: a pointer already down is neither moved nor pressed again,
// and lifting one that is not down does nothing.
void HoldPointer(World& world, bool down) {
    const Touch* current = Input::FindTouch(kDriverPointerTouchId);
    bool isDown = current && current->held();
    if (!down) {
        if (isDown) Input::InjectTouch(kDriverPointerTouchId, TouchPhase::Ended, current->position);
        return;
    }
    if (isDown) return;
    // The screen's centre, else the first point of a coarse grid that no UI element takes.
    Vec2 size = Input::screenSize();
    Vec2 point = size * 0.5f;
    auto free = [&](Vec2 p) { return !HitTest(world, p).overUi; };
    if (!free(point)) {
        bool found = false;
        // Tries 7 by 15 interior points row by row from the top; on a 1080x1920 screen the first
        // is (135, 120). If the UI covers them all, point is still the centre and the touch lands
        // on the UI there.
        for (int y = 1; y < 16 && !found; ++y)
            for (int x = 1; x < 8 && !found; ++x) {
                Vec2 p{size.x * x / 8.0f, size.y * y / 16.0f};
                if (free(p)) point = p, found = true;
            }
    }
    Input::InjectTouch(kDriverPointerTouchId, TouchPhase::Began, point);
}

void RegisterUiComponents(TypeRegistry& registry) {
    registry.Add<Canvas>();
    registry.Add<UIRect>();
    registry.Add<UIImage>();
    registry.Add<Text>();
    registry.Add<Joystick>();
    registry.Add<Button>();
    registry.Add<WorldLabelArea>();
    // Installs the router at registration, so touches are routed even before the first canvas
    // wakes.
    InstallRouter();
}

}  // namespace floe
