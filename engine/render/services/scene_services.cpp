// The rendering camera (engine/camera) and the UI (engine/ui) as draw list content.
#include "engine/render/services/scene_services.hpp"

#include <algorithm>

#include "engine/camera/camera.hpp"
#include "engine/ui/ui.hpp"

namespace floe {

namespace {

glm::vec4 ToVec4(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}

SpriteShape ShapeOf(const Sprite& sprite) {
    if (sprite.name.empty()) return SpriteShape::Solid;
    return ParseSpriteShape(sprite.name).value_or(SpriteShape::Solid);
}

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

void AddCamera(World& world, DrawList& list) {
    Camera* camera = Camera::MainIn(world);
    if (!camera) return;
    list.camera.positionWorld = camera->transform().position();
    list.camera.rotation = camera->transform().rotation();
    list.camera.verticalFovDegrees = camera->fieldOfView;
    list.camera.nearMeters = camera->nearClip;
    list.camera.farMeters = camera->farClip;
    list.clearColour = ToVec4(camera->clearColor);
}

void AddScreenUi(World& world, DrawList& list) {
    static thread_local std::vector<UiDrawItem> items;
    items.clear();
    CollectScreenUi(world, items);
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
            const int alignment = static_cast<int>(source.alignment);
            const int column = alignment % 3, row = alignment / 3;
            text.align = column == 0   ? TextAlign::Left
                         : column == 1 ? TextAlign::Center
                                       : TextAlign::Right;
            const float height =
                item.fontSizePixels *
                static_cast<float>(1 + std::count(text.text.begin(), text.text.end(), '\n'));
            text.positionPixels.x = column == 0   ? item.rect.min.x
                                    : column == 1 ? item.rect.center().x
                                                  : item.rect.max.x;
            text.positionPixels.y = row == 0   ? item.rect.min.y
                                    : row == 1 ? item.rect.center().y - height * 0.5f
                                               : item.rect.max.y - height;
            list.ui.Add(std::move(text));
        }
    }
}

void AddWorldUi(World& world, DrawList& list) {
    static thread_local std::vector<WorldUiItem> items;
    items.clear();
    CollectWorldUi(world, items);
    for (const WorldUiItem& item : items) {
        if (item.kind == WorldUiItem::Kind::Image && item.image) {
            WorldSprite sprite;
            sprite.positionWorld = item.positionWorld;
            sprite.sizeMeters = item.sizeWorld;
            sprite.colour = ToVec4(item.image->color);
            sprite.shape = ShapeOf(item.image->sprite);
            sprite.billboard = false;
            sprite.rotation = item.rotation;
            sprite.fillAmount = item.image->fillAmount;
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
            text.text = item.text->text;
            text.positionWorld = item.positionWorld;
            text.heightMeters = item.sizeWorld.y;
            text.colour = ToVec4(item.text->color);
            text.outlineColour = ToVec4(item.text->outlineColor);
            text.billboard = item.text->billboard;
            text.rotation = item.rotation;
            list.worldTexts.push_back(std::move(text));
        }
    }
}

}  // namespace

void AddCameraAndUiExtensions(SceneDrawBuilder& builder) {
    builder.AddExtension(AddCamera);
    builder.AddExtension(AddWorldUi);
    builder.AddExtension(AddScreenUi);
}

}  // namespace floe
