// The rendering camera (engine/camera) and the UI (engine/ui) as draw list content.
#include "engine/render/services/scene_services.hpp"

#include <algorithm>

#include "engine/camera/camera.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/ui.hpp"

namespace floe {

namespace {

glm::vec4 ToVec4(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}

// An empty or unknown name falls back to Solid, so an image whose sprite name is not in the table
// still shows, as a plain filled rectangle.
SpriteShape ShapeOf(const Sprite& sprite) {
    if (sprite.name.empty()) return SpriteShape::Solid;
    return ParseSpriteShape(sprite.name).value_or(SpriteShape::Solid);
}

// UIImage has its own enums with the same names as the draw list's, so values are matched by name
// and the two may be numbered differently. A method without a case draws unfilled, that is, whole.
FillMethod ToFill(UIImage::FillMethod method) {
    switch (method) {
        case UIImage::FillMethod::Horizontal:
            return FillMethod::Horizontal;
        case UIImage::FillMethod::Vertical:
            return FillMethod::Vertical;
        case UIImage::FillMethod::Radial360:
            return FillMethod::Radial360;
        default:
            return FillMethod::None;
    }
}

// Left, Right and Top are matched by name; Bottom and anything else end up as Bottom.
FillOrigin ToOrigin(UIImage::FillOrigin origin) {
    switch (origin) {
        case UIImage::FillOrigin::Left:
            return FillOrigin::Left;
        case UIImage::FillOrigin::Right:
            return FillOrigin::Right;
        case UIImage::FillOrigin::Top:
            return FillOrigin::Top;
        default:
            return FillOrigin::Bottom;
    }
}

// Overwrites the camera and clear colour already in the list. LabelView reads list.camera, so this
// has to run before AddWorldUi in the same Fill, or labels would be placed for another view.
void AddCamera(World& world, DrawList& list) {
    Camera* camera = Camera::MainIn(world);
    // Without a main camera the list keeps the camera and clear colour it came with.
    if (!camera) return;
    list.camera.positionWorld = camera->transform().position();
    list.camera.rotation = camera->transform().rotation();
    list.camera.verticalFovDegrees = camera->fieldOfView;
    list.camera.nearMeters = camera->nearClip;
    list.camera.farMeters = camera->farClip;
    list.clearColour = ToVec4(camera->clearColor);
}

// Labels measured the way the renderer will lay them out (estimated without a font).
TextMeasure MeasureWith(const FontAtlas* font) {
    if (!font) return {};
    // Captures the pointer, not the atlas, so the font has to stay alive as long as any copy of
    // this function, including the one stored in the builder's extension.
    return [font](std::string_view text) {
        return LayoutText(*font, text, 1.0f, TextAlign::Center).sizePixels;
    };
}

void AddScreenUi(World& world, DrawList& list, const TextMeasure& measure) {
    // Kept between calls for its capacity, so a frame does not allocate afresh. The items hold
    // pointers to components, which is why they are cleared first and read only during this call.
    static thread_local std::vector<UiDrawItem> items;
    items.clear();
    CollectScreenUi(world, items, measure);
    for (const UiDrawItem& item : items) {
        const glm::vec2 size = item.rect.size();
        if (item.kind == UiDrawItem::Kind::Image && item.image) {
            UiRect rect;
            rect.minPixels = item.rect.min;
            rect.maxPixels = item.rect.max;
            rect.colour = ToVec4(item.image->color);
            rect.shape = ShapeOf(item.image->sprite);
            // Rounded rectangles round a quarter of their short side; rings are an eighth thick.
            rect.cornerRadiusPixels = std::min(size.x, size.y) * 0.25f;
            // The floor of one pixel keeps thin rings visible: a 40 by 24 rectangle gets a stroke
            // of 3 and a corner of 6, while a 6 by 6 one would get 0.75 and is raised to 1.
            rect.strokePixels = std::max(1.0f, std::min(size.x, size.y) * 0.125f);
            rect.fill = ToFill(item.image->fillMethod);
            rect.fillOrigin = ToOrigin(item.image->fillOrigin);
            rect.fillAmount = std::clamp(item.image->fillAmount, 0.0f, 1.0f);
            rect.rotationDegrees = item.rotationDegrees;
            list.ui.Add(rect);
        } else if (item.kind == UiDrawItem::Kind::Text && item.text && !item.text->text.empty()) {
            const Text& source = *item.text;
            UiText text;
            text.text = source.text;
            text.sizePixels = item.fontSizePixels;
            text.colour = ToVec4(source.color);
            text.outlineColour = ToVec4(source.outlineColor);
            // Relies on the alignments being numbered in rows of three, left, centre, right: value
            // 5 gives column 2, so Right. Reordering that enum would break this.
            const int column = static_cast<int>(source.alignment) % 3;
            text.align = column == 0   ? TextAlign::Left
                         : column == 1 ? TextAlign::Center
                                       : TextAlign::Right;
            // Counts line breaks plus one, so "a\nb" is 2 lines and a trailing break adds an empty
            // line to the height.
            const float lines =
                static_cast<float>(1 + std::count(text.text.begin(), text.text.end(), '\n'));
            // The width goes in as 0 and only the line count has a size; the text's own width is
            // not measured here, and text.align travels with the position instead.
            const ScreenRect box = ScreenTextBox(item, {0, lines});
            text.positionPixels = {box.min.x, box.min.y};
            list.ui.Add(std::move(text));
        }
    }
}

// World labels are placed on the screen the list is drawn for: legible, and whole inside the
// safe area.
WorldLabelView LabelView(World& world, const DrawList& list, const TextMeasure& measure) {
    WorldLabelView view;
    // Taken from the list, not from the world's camera, so labels are placed for exactly the view
    // the list will be drawn with.
    view.cameraPositionWorld = list.camera.positionWorld;
    view.cameraRotation = list.camera.rotation;
    view.verticalFovDegrees = list.camera.verticalFovDegrees;
    view.nearClip = list.camera.nearMeters;
    view.screenPixels = Vec2(list.viewportPixels);
    // The input's screen is the one the HUD lays out on; a capture of another size has no HUD
    // area to keep clear.
    view.safeArea = Input::screenSize() == view.screenPixels
                        ? WorldLabelBounds(world)
                        : ScreenRect{{0, 0}, view.screenPixels};
    // Both limits follow the list's viewport, so a capture of another size gets line heights that
    // suit its own resolution.
    view.minLineHeightPixels = LegibleLineHeightPixels(view.screenPixels);
    view.maxLineHeightPixels = LargestLabelLineHeightPixels(view.screenPixels);
    view.measure = measure;
    return view;
}

// Images and texts become world-space entries, while the arrow of a label that points away goes to
// list.ui in screen pixels.
void AddWorldUi(World& world, DrawList& list, const TextMeasure& measure) {
    static thread_local std::vector<WorldUiItem> items;
    items.clear();
    const WorldLabelView view = LabelView(world, list, measure);
    CollectWorldUi(world, items, &view);
    for (const WorldUiItem& item : items) {
        if (item.kind == WorldUiItem::Kind::Image && item.image) {
            WorldSprite sprite;
            sprite.positionWorld = item.positionWorld;
            sprite.sizeMeters = item.sizeWorld;
            sprite.colour = ToVec4(item.image->color);
            sprite.shape = ShapeOf(item.image->sprite);
            // An image lies in its canvas's plane and keeps item.rotation; texts below bring their
            // own billboard flag.
            sprite.billboard = false;
            sprite.rotation = item.rotation;
            sprite.fillAmount = item.image->fillAmount;
            // The same mapping as ToFill and ToOrigin, so a new fill method or origin has to be
            // added in both places.
            switch (item.image->fillMethod) {
                case UIImage::FillMethod::Horizontal:
                    sprite.fill = FillMethod::Horizontal;
                    break;
                case UIImage::FillMethod::Vertical:
                    sprite.fill = FillMethod::Vertical;
                    break;
                case UIImage::FillMethod::Radial360:
                    sprite.fill = FillMethod::Radial360;
                    break;
                default:
                    sprite.fill = FillMethod::None;
                    break;
            }
            switch (item.image->fillOrigin) {
                case UIImage::FillOrigin::Left:
                    sprite.fillOrigin = FillOrigin::Left;
                    break;
                case UIImage::FillOrigin::Right:
                    sprite.fillOrigin = FillOrigin::Right;
                    break;
                case UIImage::FillOrigin::Top:
                    sprite.fillOrigin = FillOrigin::Top;
                    break;
                default:
                    sprite.fillOrigin = FillOrigin::Bottom;
                    break;
            }
            list.worldSprites.push_back(sprite);
        } else if (item.kind == WorldUiItem::Kind::Text && item.text && !item.text->text.empty()) {
            WorldText text;
            // Draws label.text, the string that was placed for this view, although the check above
            // looks at the component's own text.
            text.text = item.label.text;
            text.positionWorld = item.positionWorld;
            text.heightMeters = item.sizeWorld.y;
            text.colour = ToVec4(item.text->color);
            text.outlineColour = ToVec4(item.text->outlineColor);
            text.billboard = item.text->billboard;
            text.rotation = item.rotation;
            list.worldTexts.push_back(std::move(text));
            // The arrow has its own rectangle and angle, worked out with the label, and takes the
            // label's colour.
            if (item.label.pointsAway) {
                UiRect arrow;
                arrow.minPixels = item.label.arrowRect.min;
                arrow.maxPixels = item.label.arrowRect.max;
                arrow.colour = ToVec4(item.text->color);
                arrow.shape = SpriteShape::Arrow;
                arrow.rotationDegrees = item.label.arrowDegrees;
                list.ui.Add(arrow);
            }
        }
    }
}

}  // namespace

// AddExtension appends, so the camera is registered ahead of the UI that depends on it. World
// labels come before the screen UI, which puts their arrows ahead of the HUD's items in list.ui.
// The measuring function is built once and kept by value. Call this once per builder: a second
// call would add every UI item twice.
void AddCameraAndUiExtensions(SceneDrawBuilder& builder, const FontAtlas* font) {
    builder.AddExtension(AddCamera);
    builder.AddExtension([measure = MeasureWith(font)](World& world, DrawList& list) {
        AddWorldUi(world, list, measure);
        AddScreenUi(world, list, measure);
    });
}

}  // namespace floe
