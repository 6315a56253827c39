/*
 * Translates sprite shapes to and from their names and paints the icon shapes by formula into a
 * one-row atlas. BakeIconAtlas calls IconSample for several points in each pixel and averages
 * them. kIcons fixes the order of the cells for both the baking and IconAtlasIndex, so an atlas
 * has to be baked with the same table that later looks it up. Apart from constant tables there is
 * no shared state.
 */
#include "engine/render/sprite_shapes.hpp"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace floe {

namespace {

// A position here is the cell's column in the atlas. A shape added here also needs a case in
// IconSample, or its cell is baked as a full white square.
constexpr SpriteShape kIcons[] = {SpriteShape::Coin, SpriteShape::WoodBox, SpriteShape::Gear,
                                  SpriteShape::Arrow};

// Serves both directions of lookup. Names match exactly, including case.
constexpr std::pair<SpriteShape, std::string_view> kShapeNames[] = {
    {SpriteShape::Solid, "solid"}, {SpriteShape::Circle, "circle"},
    {SpriteShape::Ring, "ring"},   {SpriteShape::RoundedRect, "roundedRect"},
    {SpriteShape::Coin, "coin"},   {SpriteShape::WoodBox, "woodBox"},
    {SpriteShape::Gear, "gear"},   {SpriteShape::Arrow, "arrow"},
};

// Negative inside, 0 on the edge. With halfSize 0.88 and corner 0.12, the point (0.88, 0) gives
// q.x 0.12 and so a distance of 0.
float RoundedSquareDistance(glm::vec2 p, float halfSize, float corner) {
    const glm::vec2 q = glm::abs(p) - glm::vec2(halfSize - corner);
    return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f) - corner;
}

}  // namespace

std::optional<SpriteShape> ParseSpriteShape(std::string_view name) {
    for (const auto& [shape, text] : kShapeNames)
        if (text == name) return shape;
    return std::nullopt;
}

// Returns -1 for shapes drawn without the atlas, so check before turning the result into a texture
// position.
int IconAtlasIndex(SpriteShape shape) {
    for (int i = 0; i < static_cast<int>(std::size(kIcons)); ++i)
        if (kIcons[i] == shape) return i;
    return -1;
}

// p is the icon's point in [-1, 1]^2 with y up. Each icon is a white-ish silhouette with darker
// details; the sprite's colour tints it, so one coin icon serves gold, silver and greyed-out.
glm::vec2 IconSample(SpriteShape shape, glm::vec2 uv) {
    // Flips y, since uv runs downwards: uv (0, 0) becomes (-1, 1). The result's x is coverage, its
    // y the brightness.
    const glm::vec2 p(uv.x * 2.0f - 1.0f, 1.0f - uv.y * 2.0f);
    const float r = glm::length(p);
    switch (shape) {
        case SpriteShape::Coin: {
            if (r > 0.92f) return {0.0f, 0.0f};
            if (r > 0.74f) return {1.0f, 0.78f};  // rim
            const bool mark = std::abs(p.x) < 0.13f && std::abs(p.y) < 0.42f;
            const bool serif =
                std::abs(p.y) > 0.30f && std::abs(p.y) < 0.42f && std::abs(p.x) < 0.28f;
            return {1.0f, mark || serif ? 0.8f : 1.0f};
        }
        case SpriteShape::WoodBox: {
            const float d = RoundedSquareDistance(p, 0.88f, 0.12f);
            if (d > 0.0f) return {0.0f, 0.0f};
            if (d > -0.17f) return {1.0f, 0.7f};  // frame
            const bool brace = std::abs(p.x - p.y) < 0.17f;
            // Adding 2 keeps fmod's argument positive for p.y down to -1, so seams fall evenly at
            // -0.75, -0.25, 0.25 and 0.75.
            const bool seam = std::abs(std::fmod(p.y + 2.0f, 0.5f) - 0.25f) < 0.02f;
            return {1.0f, brace ? 0.7f : (seam ? 0.85f : 1.0f)};
        }
        case SpriteShape::Gear: {
            if (r < 0.3f) return {0.0f, 0.0f};
            const float angle = std::atan2(p.y, p.x);
            // The cosine peaks eight times per turn, which makes eight teeth reaching 0.95 with
            // gaps cut back to 0.74.
            const float outer = std::cos(8.0f * angle) > 0.15f ? 0.95f : 0.74f;
            if (r > outer) return {0.0f, 0.0f};
            return {1.0f, r < 0.45f ? 0.8f : 1.0f};
        }
        case SpriteShape::Arrow: {
            // The head narrows to a tip at 0.95. It starts at 0.05, below the shaft's end at 0.1,
            // so no gap opens between them.
            const bool head = p.y >= 0.05f && p.y <= 0.95f && std::abs(p.x) <= (0.95f - p.y) * 1.0f;
            const bool shaft = p.y > -0.92f && p.y < 0.1f && std::abs(p.x) < 0.26f;
            return {head || shaft ? 1.0f : 0.0f, 1.0f};
        }
        default:
            return {1.0f, 1.0f};
    }
}

Image BakeIconAtlas(int cellPixels) {
    // Keeps the size positive and the strip at most 4096 pixels wide.
    cellPixels = std::clamp(cellPixels, 8, 1024);
    constexpr int kSamples = 4;
    Image image;
    image.width = cellPixels * static_cast<int>(std::size(kIcons));
    image.height = cellPixels;
    image.rgba.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4, 0);
    for (int icon = 0; icon < static_cast<int>(std::size(kIcons)); ++icon) {
        for (int y = 0; y < cellPixels; ++y) {
            for (int x = 0; x < cellPixels; ++x) {
                float alpha = 0.0f, shade = 0.0f;
                for (int sy = 0; sy < kSamples; ++sy) {
                    for (int sx = 0; sx < kSamples; ++sx) {
                        const glm::vec2 uv(
                            (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples) /
                                static_cast<float>(cellPixels),
                            (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples) /
                                static_cast<float>(cellPixels));
                        const glm::vec2 sample = IconSample(kIcons[icon], uv);
                        alpha += sample.x;
                        // Weighted by coverage, so empty samples do not darken the icon's edges.
                        shade += sample.x * sample.y;
                    }
                }
                // Has to come before alpha is divided by the sample count. With 4 of 16 samples
                // covered at brightness 0.8, it gives 3.2 / 4 = 0.8, and alpha becomes 0.25,
                // stored as 64. Colour is therefore not multiplied by alpha.
                const float brightness = alpha > 0.0f ? shade / alpha : 1.0f;
                alpha /= kSamples * kSamples;
                const size_t offset = (static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                                       static_cast<size_t>(icon * cellPixels + x)) *
                                      4;
                const auto level =
                    static_cast<uint8_t>(std::lround(std::clamp(brightness, 0.0f, 1.0f) * 255.0f));
                image.rgba[offset] = image.rgba[offset + 1] = image.rgba[offset + 2] = level;
                image.rgba[offset + 3] = static_cast<uint8_t>(std::lround(alpha * 255.0f));
            }
        }
    }
    return image;
}

}  // namespace floe

namespace floe {

// A shape without an entry gets "solid", a name that ParseSpriteShape accepts. The view points at
// a literal, so it stays valid.
std::string_view SpriteShapeName(SpriteShape shape) {
    for (const auto& [s, text] : kShapeNames)
        if (s == shape) return text;
    return "solid";
}

}  // namespace floe
