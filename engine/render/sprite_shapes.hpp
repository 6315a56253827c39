#pragma once
// The shapes UI images and world sprites are drawn as: analytic shapes and baked icons.
#include <cstdint>
#include <glm/vec2.hpp>
#include <optional>
#include <string_view>

#include "engine/render/image.hpp"

namespace floe {

enum class SpriteShape : uint8_t {
    Solid,        // the whole rectangle
    Circle,       // ellipse filling the rectangle
    Ring,         // circle outline, `strokePixels` thick
    RoundedRect,  // corners rounded by `cornerRadiusPixels`
    Coin,         // icons: drawn from the sprite atlas, square, tinted by the colour
    WoodBox,
    Gear,
    Arrow,  // points up (+V towards the top) before rotation
    Count
};
// Parses "solid", "circle", "ring", "roundedRect", "coin", "woodBox", "gear", "arrow".
std::optional<SpriteShape> ParseSpriteShape(std::string_view name);
std::string_view SpriteShapeName(SpriteShape shape);

// Icon coverage and shade at uv in [0,1]^2 (v down): x = alpha, y = brightness multiplier.
// Also used to bake the icon atlas and the web app icons.
glm::vec2 IconSample(SpriteShape shape, glm::vec2 uv);
// Bakes the icons (Coin..Arrow) side by side, `cellPixels` square each, 4x supersampled.
Image BakeIconAtlas(int cellPixels);
// Index of an icon in the atlas, or -1 for shapes drawn analytically.
int IconAtlasIndex(SpriteShape shape);

enum class FillMethod : uint8_t { None, Horizontal, Vertical, Radial360 };
// Horizontal: from Left or Right; Vertical: from Bottom or Top; Radial360: clockwise from Top
// (Bottom/Left/Right start there instead).
enum class FillOrigin : uint8_t { Left, Right, Bottom, Top };

}  // namespace floe
