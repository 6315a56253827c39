#pragma once
// Screen-space UI: a canvas scaled from a reference resolution to the real screen, rectangle
// layout with anchors and pivot, images (procedural sprite, colour, fill), text labels (screen
// and world space), the floating on-screen joystick and buttons with pointer events.
// Everything here is data and simulation; the renderer draws it from CollectScreenUi /
// CollectWorldUi.
//
// Layout coordinates: anchors, pivot, anchoredPosition and sizeDelta are "y up", like the
// world: anchor (0, 0) is the parent's bottom-left corner, +y of anchoredPosition moves up.
// Sizes and positions are in reference pixels (the canvas' referenceResolution) and are scaled
// by the canvas' scaleFactor. Results (ScreenRect) are screen pixels, origin top-left, y down,
// like touches and the renderer.
//
// An object under a Canvas without a UIRect takes its parent's rectangle. A UI object's
// Transform scale (x, y) scales it and its children about its pivot (punches and progress
// bars), its z rotation turns what it draws; its Transform position is not used.
//
// Touches: RegisterUiComponents (and every Canvas' Awake) installs the UI's TouchRouter in
// Input; Input::BeginFrame then drives buttons and joysticks before the frame's steps.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/data.hpp"
#include "engine/input/input.hpp"

namespace floe {

class Canvas;
class UIImage;
class Text;

// A text's size in line heights (x: its widest line, y: its lines), as the font lays it out.
using TextMeasure = std::function<Vec2(std::string_view)>;

// A rectangle in screen pixels: min is the top-left corner, max the bottom-right one.
struct ScreenRect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    // Inside or on the border.
    bool Contains(Vec2 px) const {
        return px.x >= min.x && px.x <= max.x && px.y >= min.y && px.y <= max.y;
    }
    bool operator==(const ScreenRect&) const = default;
};

// A rectangle in layout pixels, y up (min = bottom-left).
struct LayoutRect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};
    Vec2 size() const { return max - min; }
};

// Anchors and pivot of one element (the fields of UIRect), in reference pixels.
struct RectLayout {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
};

// Pure layout step: the element's rectangle inside its parent's, both y up in pixels.
// Anchors pick points of the parent (fractions of its size); sizeDelta is added to the span
// between them; the pivot sits at the anchor point plus anchoredPosition. `scale` converts
// reference pixels to pixels. Negative sizes collapse to zero width/height at the pivot.
LayoutRect LayoutChildRect(const LayoutRect& parent, const RectLayout& layout, float scale);

// Pure canvas scale: pixels per reference pixel, blending (in log space) between matching the
// width (match 0) and the height (match 1). Bad input (zero or negative sizes, NaN) gives 1.
float CanvasScaleFactor(Vec2 screenPixels, Vec2 referenceResolution, float matchWidthOrHeight);

// ---------------------------------------------------------------------------------------------
// Canvas: the root of screen-space UI. Its rectangle is the whole screen, or its safe area.

class Canvas : public Component {
  public:
    FLOE_COMPONENT(Canvas)
    Vec2 referenceResolution{1080, 1920};  // reference pixels of the layout (portrait phone)
    float matchWidthOrHeight = 0.5f;       // 0 = scale with the width, 1 = with the height
    // Instead: the largest scale at which the whole reference resolution fits the screen, so a
    // title card keeps its composition in landscape too.
    bool expand = false;
    bool fitSafeArea = true;  // children lay out inside the safe area
    int sortOrder = 0;        // higher canvases draw and hit-test on top

    // Pixels per reference pixel for the current screen.
    float scaleFactor() const;
    // Rectangle the children lay out in (safe area or whole screen), screen pixels.
    ScreenRect screenRect() const;
    void Awake() override;
    void OnEnable() override;
    static void Describe(TypeBuilder<Canvas>& t);
};

// Rectangle layout of one UI element (see RectLayout for the meaning of each field).
class UIRect : public Component {
  public:
    FLOE_COMPONENT(UIRect)
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};  // reference pixels, y up
    Vec2 sizeDelta{100, 100};     // reference pixels
    // Lay out in the whole screen instead of the parent's rectangle (fades, dimmed backdrops
    // that must also cover the notch).
    bool ignoreSafeArea = false;
    // Scaled down about its pivot, keeping its shape, when it would not fit inside its parent's
    // rectangle (a card taller than a landscape screen).
    bool fitInside = false;

    RectLayout layout() const { return {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta}; }
    // Under a Canvas: the element's rectangle on screen in pixels (with Transform scales).
    // Not under a canvas: an empty rectangle at 0, 0.
    ScreenRect screenRect() const;
    // Under a canvas (active or not).
    bool onScreen() const;
    // Moves the element (by anchoredPosition) so that its pivot lands on a screen point.
    // Does nothing when not under a canvas or when a scale on the way is zero.
    void SetScreenPosition(Vec2 screenPixels);
    static void Describe(TypeBuilder<UIRect>& t);
};

// Marks the part of the screen world labels keep inside: the HUD leaves it free, so a label
// pushed to the edge never hides under a counter. Its UIRect is the area (within the safe area).
class WorldLabelArea : public Component {
  public:
    FLOE_COMPONENT(WorldLabelArea)
    static void Describe(TypeBuilder<WorldLabelArea>&) {}
};

// The rectangle world labels keep inside: the first active WorldLabelArea's, within the safe
// area, else the safe area.
ScreenRect WorldLabelBounds(World& world);

// ---------------------------------------------------------------------------------------------
// Image

class UIImage : public Component {
  public:
    // Scene data and the driver name this component "Image".
    static constexpr const char* kTypeName = "Image";
    const char* TypeName() const override { return kTypeName; }

    enum class FillMethod { None, Horizontal, Vertical, Radial360 };
    // Horizontal: from Left (default) or Right. Vertical: from Bottom (default) or Top.
    // Radial360: clockwise on screen, starting at the top, right, bottom or left.
    enum class FillOrigin { Left, Right, Bottom, Top };

    Sprite sprite;  // "circle", "ring", "roundedRect", "coin", ...; empty = solid
    Color color;    // tint, alpha included (fades tween this alpha)
    FillMethod fillMethod = FillMethod::None;
    FillOrigin fillOrigin = FillOrigin::Bottom;
    float fillAmount = 1;       // 0..1 (clamped where used)
    bool raycastTarget = true;  // while visible, blocks touches to buttons/joysticks beneath
    Vec2 worldSize{1, 1};       // world units, when not under a canvas (lies in local XY)

    // Pure: whether the point (u, v) of the rectangle is covered by the fill. u runs 0..1 from
    // left to right, v 0..1 from bottom to top; outside [0,1]^2 is never covered.
    static bool FillCovers(FillMethod method, FillOrigin origin, float amount, Vec2 uv);
    // The same for a screen point over this image's rectangle (false off it or off screen).
    bool CoversScreenPoint(Vec2 screenPixels) const;
    static void Describe(TypeBuilder<UIImage>& t);
};

// ---------------------------------------------------------------------------------------------
// Text label

enum class TextAlignment {
    TopLeft,
    TopCenter,
    TopRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    BottomLeft,
    BottomCenter,
    BottomRight,
};

// Under a Canvas: a label in the element's rectangle, fontSize in reference pixels (drawn no
// smaller than LegibleLineHeightPixels, before the element's own scale). With no Canvas above: a
// label in the 3D world at the object's position, worldHeight world units tall (times the
// Transform's scale), facing the camera when billboard is set.
class Text : public Component {
  public:
    FLOE_COMPONENT(Text)
    std::string text;
    float fontSize = 36;  // line height, reference pixels (screen space)
    Color color;
    Color outlineColor{0, 0, 0, 0};  // alpha 0 = no outline
    TextAlignment alignment = TextAlignment::MiddleCenter;
    float worldHeight = 0.5f;  // line height, world units (world space)
    bool billboard = true;     // world space: turn to face the camera
    // World space, billboard: stays whole inside the safe area, moved to its edge (with an arrow
    // towards where it belongs) or wrapped, rather than cut by the screen's border.
    bool keepOnScreen = true;
    // Screen space: drawn smaller when the text is wider than its rectangle, but never below the
    // legible size (LegibleLineHeightPixels), so a long number stays inside its box.
    bool shrinkToFit = false;

    void SetText(std::string value) { text = std::move(value); }
    // Under a canvas (else it is a world label).
    bool onScreen() const;
    static void Describe(TypeBuilder<Text>& t);
};

// ---------------------------------------------------------------------------------------------
// Joystick

struct JoystickAxes {
    float horizontal = 0;           // -1 (left) .. 1 (right)
    float vertical = 0;             // -1 (down) .. 1 (up)
    Vec2 handleOffsetPixels{0, 0};  // where the handle sits from the start, screen pixels (y down)
};

// Pure mapping: the thumb landed at `startPixels` and is now at `currentPixels` (screen, y
// down). The offset is clamped to `rangePixels` (the handle's travel); values are the offset
// over the range, y flipped so that up is positive. Inside `deadZone` (fraction of the range)
// both read 0; past it the values pass unchanged. A snapped axis reads -1, 0 or 1: +-1 when the
// stick points within 67.5 degrees of that axis (eight 45-degree sectors when both snap).
// A range of 0 or less, or non-finite input, gives 0, 0.
JoystickAxes MapJoystick(Vec2 startPixels, Vec2 currentPixels, float rangePixels, float deadZone,
                         bool snapX, bool snapY);

// A floating stick. Its UIRect is the zone a thumb may land in; on landing the background moves
// under the thumb and the handle follows the drag, clamped to the range. On release the values
// return to 0, 0 and the background to where the scene put it. While the object is inactive or
// the component disabled it reports 0, 0.
class Joystick : public Component {
  public:
    FLOE_COMPONENT(Joystick)
    float handleRange = 1;    // handle travel, in background radii (half its width)
    float deadZone = 0;       // fraction of the travel that reads 0, 0
    bool snapX = false;       // horizontal reads -1, 0 or 1
    bool snapY = false;       // vertical reads -1, 0 or 1
    Ref<UIImage> background;  // moved under the thumb; its object should be a child of the zone
    Ref<UIImage> handle;      // moved with the drag; usually a child of the background

    // Values of this frame (also the driver-readable fields "horizontal" and "vertical").
    float horizontal() const;
    float vertical() const;
    bool isHeld() const { return touchId_ >= 0; }
    // Handle travel in screen pixels (100 reference pixels when there is no background).
    float rangePixels() const;

    // Driven by the UI router.
    void Press(int touchId, Vec2 startPixels);
    void Drag(Vec2 currentPixels);
    void Release();
    int heldTouchId() const { return touchId_; }

    void OnEnable() override;
    void OnDisable() override;
    static void Describe(TypeBuilder<Joystick>& t);

  private:
    float horizontal_ = 0;
    float vertical_ = 0;
    int touchId_ = -1;
    Vec2 startPixels_{0, 0};
    Vec2 backgroundRestPosition_{0, 0};  // anchoredPosition given by the scene
    Vec2 handleRestPosition_{0, 0};
};

// ---------------------------------------------------------------------------------------------
// Button: its UIRect is the hit area.

class Button : public Component {
  public:
    FLOE_COMPONENT(Button)
    EventHook onPointerDown;   // a finger landed on it
    EventHook onPointerUp;     // that finger lifted (anywhere)
    EventHook onClick;         // ... and it lifted inside the button
    bool interactable = true;  // false: it still takes the touch but sends nothing

    bool isPressed() const { return pressed_; }
    // Driven by the UI router.
    void PointerDown();
    void PointerUp(bool inside);
    void OnDisable() override;
    static void Describe(TypeBuilder<Button>& t);

  private:
    bool pressed_ = false;
};

// ---------------------------------------------------------------------------------------------
// For the renderer

struct UiDrawItem {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    const UIImage* image = nullptr;  // Kind::Image
    const Text* text = nullptr;      // Kind::Text
    ScreenRect rect;                 // screen pixels
    float rotationDegrees = 0;       // clockwise on screen, about the rect's centre
    float fontSizePixels = 0;        // Kind::Text: line height on screen
};
// The box a screen label's glyphs cover, for a text `sizeInLines` line heights big (x: widest
// line, y: lines), aligned in the item's rectangle the way the renderer draws it.
ScreenRect ScreenTextBox(const UiDrawItem& item, Vec2 sizeInLines);

// Screen-space images and labels of active objects, in drawing order (canvases by sortOrder,
// equal ones in the order they were enabled; inside a canvas depth first in hierarchy order;
// later items on top). Pointers are valid until the next
// change of the scene. `measure` sizes the labels that shrink to fit (estimated without it).
void CollectScreenUi(World& world, std::vector<UiDrawItem>& out, const TextMeasure& measure = {});

// The smallest line height, in pixels, that text may have on a screen of this size: 36
// reference pixels of a 1080x1920 canvas matching width and height alike, which is 12 CSS px on
// a 360x640 phone and never less on a larger one, in portrait or landscape.
float LegibleLineHeightPixels(Vec2 screenPixels);
// How tall a world label may grow close to the camera: a few legible lines, not the screen.
float LargestLabelLineHeightPixels(Vec2 screenPixels);

// What world labels are placed against: the rendering camera and the screen, as plain values.
struct WorldLabelView {
    Vec3 cameraPositionWorld{0, 0, 0};
    Quat cameraRotation{1, 0, 0, 0};  // the camera looks along its local +Z, +Y up
    float verticalFovDegrees = 60;
    float nearClip = 0.1f;
    Vec2 screenPixels{1080, 1920};
    // Labels that keep on screen stay inside it: the safe area, less what the HUD keeps clear.
    ScreenRect safeArea{{0, 0}, {1080, 1920}};
    float minLineHeightPixels = 0;     // smaller labels grow to this line height
    float maxLineHeightPixels = 1e9f;  // larger floating ones (close to the camera) shrink to it
    TextMeasure measure;               // empty: widths estimated from the text's length
};

// Where one world label shows: drawn with its centre at `positionWorld`, `lineHeightWorld` tall,
// facing the camera. Labels kept on screen are drawn close to the camera instead of at their
// anchor (the same on screen), so nothing in the scene hides them.
struct WorldLabelPlacement {
    bool visible = false;  // in front of the camera
    std::string text;      // the text, wrapped at spaces when it would be wider than the area
    Vec3 positionWorld{0, 0, 0};
    float lineHeightWorld = 0;
    ScreenRect rect;             // where it shows, screen pixels
    float lineHeightPixels = 0;  // on screen
    Vec2 anchorPixels{0, 0};     // where its centre belongs (may lie off screen)
    bool clamped = false;        // moved to stay whole inside the safe area
    // Shown while the anchor lies outside the safe area: an arrow beside the label towards it.
    bool pointsAway = false;
    ScreenRect arrowRect;
    float arrowDegrees = 0;  // clockwise on screen from straight up
};

// The measure, or an estimate from the text's length when there is none.
Vec2 MeasureText(const TextMeasure& measure, std::string_view text);

// Pure: the placement of a label of `text` whose centre is at `centreWorld`, one line
// `lineHeightWorld` tall. Every visible label is at least the view's smallest line height
// (unless the area cannot hold it); with `keepInside` it is also at most the largest, wrapped,
// shrunk and moved to lie whole inside the safe area; one it had to move also steps aside from
// the `avoid` rectangles (labels placed before it) where there is room.
WorldLabelPlacement PlaceWorldLabel(const WorldLabelView& view, std::string_view text,
                                    Vec3 centreWorld, float lineHeightWorld, bool keepInside,
                                    std::span<const ScreenRect> avoid = {});
// The rectangle a placed label covers, its arrow included.
ScreenRect LabelFootprint(const WorldLabelPlacement& label);

struct WorldUiItem {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    const UIImage* image = nullptr;
    const Text* text = nullptr;
    Vec3 positionWorld{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec2 sizeWorld{1, 1};  // image: worldSize times scale; text: (0, line height)
    // Text with a view given: where it shows (positionWorld and sizeWorld follow it).
    WorldLabelPlacement label;
};
// Images and labels of active objects that have no Canvas above them. With a view, labels are
// placed against it: billboards that keep on screen move inside the safe area, and every label
// is at least the view's minimum height.
void CollectWorldUi(World& world, std::vector<WorldUiItem>& out,
                    const WorldLabelView* view = nullptr);

// One label as drawn this frame, for checks that text is whole and legible on screen.
struct ScreenLabel {
    const Text* text = nullptr;
    std::string shown;  // as drawn: world labels may be wrapped
    ScreenRect rect;    // the box its glyphs cover, screen pixels
    float lineHeightPixels = 0;
    bool world = false;  // a world label (else a canvas label)
};
// Every non-empty label drawn: the canvases' labels and the world labels placed against `view`
// (measured with its `measure`).
void CollectLabels(World& world, const WorldLabelView& view, std::vector<ScreenLabel>& out);

// ---------------------------------------------------------------------------------------------
// Headless driver helpers (they inject touches; the next Input::BeginFrame applies them).

// Holds the first active joystick at (h, v) through a real touch (kDriverStickTouchId) that
// lands at the centre of its zone and drags; (0, 0) lifts it. False with `error` set when no
// active joystick exists or the values are not finite.
bool HoldJoystick(World& world, float h, float v, std::string& error);
// Presses (or lifts) the primary pointer with kDriverPointerTouchId at a point no UI takes.
void HoldPointer(World& world, bool down);

void RegisterUiComponents(TypeRegistry& registry);

template <>
struct EnumNames<UIImage::FillMethod> {
    static constexpr std::array<std::pair<const char*, int>, 4> entries{
        {{"None", 0}, {"Horizontal", 1}, {"Vertical", 2}, {"Radial360", 3}}};
};
template <>
struct EnumNames<UIImage::FillOrigin> {
    static constexpr std::array<std::pair<const char*, int>, 4> entries{
        {{"Left", 0}, {"Right", 1}, {"Bottom", 2}, {"Top", 3}}};
};
template <>
struct EnumNames<TextAlignment> {
    static constexpr std::array<std::pair<const char*, int>, 9> entries{{{"TopLeft", 0},
                                                                         {"TopCenter", 1},
                                                                         {"TopRight", 2},
                                                                         {"MiddleLeft", 3},
                                                                         {"MiddleCenter", 4},
                                                                         {"MiddleRight", 5},
                                                                         {"BottomLeft", 6},
                                                                         {"BottomCenter", 7},
                                                                         {"BottomRight", 8}}};
};

}  // namespace floe
