/*
 * Checks the built-in sprite shapes and the PNG writer. Icons are sampled at chosen points and
 * then looked up as baked cells of an atlas, shape names are converted to text and back, and a
 * small image is written to disk and its header read again. The tests share no state, and the one
 * file they write is removed by its test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/render/image.hpp"
#include "engine/render/sprite_shapes.hpp"

namespace floe {
namespace {

// Turns a radius and an angle into icon uv, where radius 1 reaches the edge of the square.
// Polar(0.88, 0) gives (0.94, 0.5), and positive angles go upwards.
glm::vec2 Polar(float radius, float degreesFromRight) {
    const float a = degreesFromRight * 3.14159265f / 180.0f;
    // uv has v down; the icon's y is up.
    return {0.5f + 0.5f * radius * std::cos(a), 0.5f - 0.5f * radius * std::sin(a)};
}

TEST(IconTest, SilhouettesHaveTheirCharacteristicHolesAndParts) {
    struct Case {
        const char* what;
        SpriteShape shape;
        glm::vec2 uv;
        bool opaque;
    };
    // Each point sits where a wrong outline would show. For the gear, radius 0.88 meets a tooth at
    // 0 degrees and a gap at 22.5, while radius 0.6 at that same angle is still body.
    const Case cases[] = {
        {"coin centre", SpriteShape::Coin, {0.5f, 0.5f}, true},
        {"coin corner", SpriteShape::Coin, {0.02f, 0.02f}, false},
        {"gear hole", SpriteShape::Gear, {0.5f, 0.5f}, false},
        {"gear tooth", SpriteShape::Gear, Polar(0.88f, 0.0f), true},
        {"gear gap between teeth", SpriteShape::Gear, Polar(0.88f, 22.5f), false},
        {"gear body between teeth", SpriteShape::Gear, Polar(0.6f, 22.5f), true},
        {"box centre", SpriteShape::WoodBox, {0.5f, 0.5f}, true},
        {"box corner", SpriteShape::WoodBox, {0.01f, 0.01f}, false},
        {"arrow tip", SpriteShape::Arrow, {0.5f, 0.06f}, true},
        {"arrow shaft", SpriteShape::Arrow, {0.5f, 0.85f}, true},
        {"beside the shaft", SpriteShape::Arrow, {0.15f, 0.85f}, false},
        {"beside the tip", SpriteShape::Arrow, {0.2f, 0.1f}, false},
    };
    // The sample's x is coverage, with 0.5 as the edge; y is the brightness compared below.
    for (const Case& c : cases) EXPECT_EQ(IconSample(c.shape, c.uv).x > 0.5f, c.opaque) << c.what;
    // Details are darker than the body, so a tint shows them.
    EXPECT_LT(IconSample(SpriteShape::Coin, Polar(0.83f, 45.0f)).y,
              IconSample(SpriteShape::Coin, Polar(0.6f, 45.0f)).y);
}

TEST(IconTest, AtlasPlacesEachIconInItsOwnCell) {
    const int cell = 32;
    const Image atlas = BakeIconAtlas(cell);
    ASSERT_EQ(atlas.height, cell);
    ASSERT_EQ(atlas.rgba.size(), static_cast<size_t>(atlas.width * atlas.height * 4));
    for (SpriteShape shape :
         {SpriteShape::Coin, SpriteShape::WoodBox, SpriteShape::Gear, SpriteShape::Arrow}) {
        const int index = IconAtlasIndex(shape);
        ASSERT_GE(index, 0);
        // The cells lie side by side in one row, so the right edge of each, (index + 1) * 32, may
        // equal the atlas width but not pass it.
        ASSERT_LT((index + 1) * cell, atlas.width + 1);
        const int alphaAtCorner = atlas.Pixel(index * cell, 0).a;
        EXPECT_EQ(alphaAtCorner, 0) << SpriteShapeName(shape);
    }
    // The middle of a cell is index * 32 + 16 across and 16 down: solid for the coin, open for the
    // gear.
    EXPECT_GT(atlas.Pixel(IconAtlasIndex(SpriteShape::Coin) * cell + cell / 2, cell / 2).a, 250);
    EXPECT_EQ(atlas.Pixel(IconAtlasIndex(SpriteShape::Gear) * cell + cell / 2, cell / 2).a, 0);
    // A shape without a baked icon reports -1, so the index must be checked before it is used to
    // find a cell.
    EXPECT_EQ(IconAtlasIndex(SpriteShape::Circle), -1);
}

TEST(SpriteNameTest, EveryShapeNameRoundTrips) {
    // Walks the enum by number, which needs values that run from 0 without gaps and Count kept
    // last.
    for (int i = 0; i < static_cast<int>(SpriteShape::Count); ++i) {
        const auto shape = static_cast<SpriteShape>(i);
        EXPECT_EQ(ParseSpriteShape(SpriteShapeName(shape)), shape) << i;
    }
    EXPECT_FALSE(ParseSpriteShape("unicorn"));
}

TEST(PngTest, WritesAReadablePngAndReportsBadPaths) {
    Image image;
    image.width = 3;
    image.height = 2;
    image.rgba.assign(3 * 2 * 4, 200);
    const std::string path = ::testing::TempDir() + "floe_png_test.png";
    std::string error;
    ASSERT_TRUE(WritePng(path, image, &error)) << error;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    unsigned char signature[8] = {0};
    EXPECT_EQ(std::fread(signature, 1, 8, file), 8u);
    std::fclose(file);
    // The PNG signature carries the letters PNG in bytes 1 to 3.
    EXPECT_EQ(signature[1], 'P');
    EXPECT_EQ(signature[2], 'N');
    EXPECT_EQ(signature[3], 'G');
    std::remove(path.c_str());

    EXPECT_FALSE(WritePng("/nonexistent/dir/shot.png", image, &error));
    EXPECT_NE(error.find("/nonexistent/dir/shot.png"), std::string::npos);
    // A 3 by 2 image needs 24 bytes, so 5 cannot fill it. The path worked before, which leaves the
    // pixel data as the reason for the failure.
    Image broken = image;
    broken.rgba.resize(5);
    EXPECT_FALSE(WritePng(path, broken, &error));
}

}  // namespace
}  // namespace floe
