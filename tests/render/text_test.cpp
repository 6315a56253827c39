/*
 * Takes one atlas, loaded once from the default font at a pixel height of 32, through the text
 * path: glyph lookup, line layout, and writing the atlas to bytes and reading it back. Expected
 * sizes come from the atlas's own metrics instead of typed-in pixels, so the layout checks are not
 * tied to one font's exact widths. UTF-8 decoding and the refusal of bad font data are checked
 * without that shared atlas.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/render.hpp"

namespace floe {
namespace {

// The atlas is static, so it is loaded once per suite, and the tests reach it through a const
// reference, which keeps one test from changing what the next one sees.
class FontTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string error;
        // The result is stored even when loading fails, so that the assertion below can print the
        // loader's error.
        font_ = new std::optional<FontAtlas>(LoadFontAtlas(DefaultFontPath(), 32.0f, &error));
        ASSERT_TRUE(font_->has_value()) << error;
    }
    static void TearDownTestSuite() {
        delete font_;
        font_ = nullptr;
    }
    const FontAtlas& Font() const { return **font_; }
    // Metrics are in baked pixels, and a text size is a line height, so an advance scales by size
    // over the baked line height: an advance of 20 with a line height of 40 becomes 15 at size 30.
    // The character must be in the atlas.
    float Advance(char32_t c, float size) const {
        return Font().Find(c)->advancePixels * size / Font().LineHeightPixels();
    }

    static std::optional<FontAtlas>* font_;
};
std::optional<FontAtlas>* FontTest::font_ = nullptr;

TEST_F(FontTest, AtlasHoldsAsciiLatin1AndDistanceFieldsInsideTheTexture) {
    for (char32_t c : {U'A', U'z', U'0', U'?', U'é', U'Ü', U'\u20AC'}) {
        const GlyphInfo* glyph = Font().Find(c);
        ASSERT_NE(glyph, nullptr);
        EXPECT_GT(glyph->advancePixels, 0.0f);
        EXPECT_GE(glyph->uvMin.x, 0.0f);
        EXPECT_LE(glyph->uvMax.x, 1.0f);
        EXPECT_LE(glyph->uvMax.y, 1.0f);
    }
    // The middle of the bar of an 'I' is inside the outline, its quad's corner outside.
    const GlyphInfo* bar = Font().Find(U'I');
    // Texture coordinates run from 0 to 1, so the midpoint times the texture size gives a texel:
    // 0.2 and 0.4 in a texture 1000 wide lead to about column 300.
    const int cx = static_cast<int>((bar->uvMin.x + bar->uvMax.x) * 0.5f * Font().width);
    const int cy = static_cast<int>((bar->uvMin.y + bar->uvMax.y) * 0.5f * Font().height);
    const int x0 = static_cast<int>(bar->uvMin.x * Font().width),
              y0 = static_cast<int>(bar->uvMin.y * Font().height);
    // Texels are stored row by row, hence row * width + column. Values grow towards the inside of
    // the outline; the gap between 100 and 160 keeps both samples well away from the edge.
    EXPECT_GT(Font().distance[static_cast<size_t>(cy * Font().width + cx)], 160);
    EXPECT_LT(Font().distance[static_cast<size_t>(y0 * Font().width + x0)], 100);
    EXPECT_GT(Font().ascentPixels, 0.0f);
    EXPECT_LT(Font().descentPixels, 0.0f);
}

TEST_F(FontTest, LayoutAdvancesAlignsAndBreaksLines) {
    const float size = 40.0f;
    const TextLayout ab = LayoutText(Font(), "AB", size);
    ASSERT_EQ(ab.quads.size(), 2u);
    // The width is the plain sum of the advances, so nothing is added or taken away between this
    // pair of letters.
    EXPECT_NEAR(ab.sizePixels.x, Advance(U'A', size) + Advance(U'B', size), 1e-3f);
    EXPECT_NEAR(ab.sizePixels.y, size, 1e-3f);
    EXPECT_LT(ab.quads[0].minPixels.x, ab.quads[1].minPixels.x);

    // A space has no quad, only an advance.
    EXPECT_EQ(LayoutText(Font(), "A B", size).quads.size(), 2u);

    const TextLayout lines = LayoutText(Font(), "WWW\nI", size, TextAlign::Center);
    ASSERT_EQ(lines.lineCount, 2);
    EXPECT_NEAR(lines.sizePixels.y, 2 * size, 1e-3f);
    const GlyphQuad& i = lines.quads.back();
    EXPECT_GT(i.minPixels.y, size * 0.9f);  // on the second line
    // The alignment places the advance, not the visible shape, which may sit off centre within it.
    // Half an advance of tolerance covers that difference.
    EXPECT_NEAR((i.minPixels.x + i.maxPixels.x) * 0.5f, lines.sizePixels.x * 0.5f,
                Advance(U'I', size) * 0.5f);

    const TextLayout right = LayoutText(Font(), "WWW\nI", size, TextAlign::Right);
    EXPECT_NEAR(right.quads.back().maxPixels.x, right.sizePixels.x, Advance(U'I', size));
}

TEST_F(FontTest, WrapsAtSpacesWithoutLosingWords) {
    const float size = 20.0f;
    const float word = LayoutText(Font(), "coins", size).sizePixels.x;
    // One word fits in 1.5 word widths, but two words and a space need more than 2, so each of the
    // three words gets a line of its own.
    const TextLayout wrapped =
        LayoutText(Font(), "coins coins coins", size, TextAlign::Left, word * 1.5f);
    EXPECT_EQ(wrapped.lineCount, 3);
    // Three words of five letters give 15 quads; the spaces at the breaks add none.
    EXPECT_EQ(wrapped.quads.size(), 15u);
    EXPECT_LE(wrapped.sizePixels.x, word * 1.5f);
    // A single word longer than the width stays whole on its line.
    const TextLayout longWord = LayoutText(Font(), "coins", size, TextAlign::Left, word * 0.5f);
    EXPECT_EQ(longWord.lineCount, 1);
}

TEST_F(FontTest, UnknownAndInvalidCharactersUseTheFallbackGlyph) {
    // FF cannot start a sequence and C3 announces a second byte that is missing. Each turns into
    // one fallback glyph, which makes three quads with the 'a'.
    const TextLayout layout =
        LayoutText(Font(), "a\xFF\xC3", 30.0f);  // one bad byte, one truncated sequence
    ASSERT_EQ(layout.quads.size(), 3u);
    const GlyphInfo* fallback = Font().Find(Font().fallback);
    EXPECT_EQ(layout.quads[1].uvMin, fallback->uvMin);
    EXPECT_EQ(layout.quads[2].uvMin, fallback->uvMin);
    // The four bytes are one valid code point, so they give one fallback quad and not four.
    EXPECT_EQ(LayoutText(Font(), "\xF0\x9F\x90\xA7", 30.0f).quads.size(), 1u);  // not in the atlas
    EXPECT_TRUE(LayoutText(Font(), "", 30.0f).quads.empty());
    EXPECT_TRUE(LayoutText(Font(), "abc", 0.0f).quads.empty());
}

TEST(Utf8Test, DecodesValidAndReplacesInvalidSequences) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string expected;
    };
    // Each byte of a bad sequence yields its own U+FFFD, because decoding resumes at the very next
    // byte. The cut E2 82 therefore gives two, where decoders that replace a whole broken prefix
    // give one. C0 AF is bad because it spells 2F, a slash, in two bytes when one is enough.
    const Case cases[] = {
        {"ascii", "Hi!", U"Hi!"},
        {"two bytes", "\xC3\xA9", U"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", U"\u20AC"},
        {"four bytes", "\xF0\x9F\x90\xA7", U"\U0001F427"},
        {"stray continuation", "a\x80z", U"a\uFFFDz"},
        {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"truncated at the end", "\xE2\x82", U"\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.bytes), c.expected) << c.name;
}

TEST(FontErrorTest, BadFontDataGivesOneLineNamingTheFile) {
    std::string error;
    EXPECT_FALSE(LoadFontAtlas("/nonexistent/fonts/Missing.ttf", 32.0f, &error));
    EXPECT_NE(error.find("/nonexistent/fonts/Missing.ttf"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);

    const std::vector<uint8_t> garbage(4096, 0xAB);
    EXPECT_FALSE(BakeFontAtlas(garbage, 32.0f, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(BakeFontAtlas({}, 32.0f, &error));
}

// The file the web build ships instead of the font: it must read back as the very atlas baked.
TEST_F(FontTest, ABakedAtlasFileReadsBackAsTheSameAtlas) {
    const std::vector<uint8_t> bytes = SerializeFontAtlas(Font());
    EXPECT_EQ(SerializeFontAtlas(Font()), bytes);  // the same bytes every time
    // The process id keeps test processes that run at the same time from sharing a file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("floe-font-" + std::to_string(::getpid()) + ".atlas");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the loader opens the file.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::string error;
    const auto read = LoadFontAtlas(file.string(), 80.0f, &error);  // the file's size wins
    // Removed before the assertion, which would leave the test early and the file behind.
    std::filesystem::remove(file);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->width, Font().width);
    EXPECT_EQ(read->height, Font().height);
    EXPECT_EQ(read->distance, Font().distance);
    // The floats are compared without tolerance: a file that rounded them would fail here. Had the
    // requested 80 been used, this line would show it.
    EXPECT_EQ(read->bakePixelHeight, Font().bakePixelHeight);
    EXPECT_EQ(read->LineHeightPixels(), Font().LineHeightPixels());
    EXPECT_EQ(read->distanceRangePixels, Font().distanceRangePixels);
    EXPECT_EQ(read->fallback, Font().fallback);
    ASSERT_EQ(read->glyphs.size(), Font().glyphs.size());
    // With equal glyph counts, finding every code point of one atlas in the other proves that both
    // hold the same set.
    for (const auto& [codepoint, glyph] : Font().glyphs) {
        const GlyphInfo* g = read->Find(codepoint);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->uvMin, glyph.uvMin);
        EXPECT_EQ(g->uvMax, glyph.uvMax);
        EXPECT_EQ(g->offsetPixels, glyph.offsetPixels);
        EXPECT_EQ(g->sizePixels, glyph.sizePixels);
        EXPECT_EQ(g->advancePixels, glyph.advancePixels);
    }
    EXPECT_EQ(LayoutText(*read, "Floe 42", 40.0f).sizePixels,
              LayoutText(Font(), "Floe 42", 40.0f).sizePixels);
}

TEST_F(FontTest, ADamagedAtlasFileIsRefusedWithOneLine) {
    const std::vector<uint8_t> good = SerializeFontAtlas(Font());
    auto putF32 = [](std::vector<uint8_t>& b, size_t at, float v) { std::memcpy(&b[at], &v, 4); };
    // The 8-byte mark and ten 4-byte fields put the first glyph at byte 48. The damages below
    // count on this layout: the version starts at byte 8, a texture size at byte 12 and a float
    // metric at byte 20, with the low byte first.
    constexpr size_t kFirstGlyph = 8 + 4 * 10;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* expect;
    };
    const Case cases[] = {
        {"cut in the header", [](auto& b) { b.resize(20); }, "cut short"},
        {"cut in the texels", [](auto& b) { b.pop_back(); }, "does not match"},
        {"a byte too many", [](auto& b) { b.push_back(0); }, "does not match"},
        {"another version", [](auto& b) { b[8] = 9; }, "version 9"},
        {"a huge size", [](auto& b) { b[12] = 0xFF, b[13] = 0xFF; }, "outside 1..8192"},
        {"a NaN metric", [&](auto& b) { putF32(b, 8 + 4 * 3, std::nanf("")); }, "not finite"},
        {"a glyph outside the texture", [&](auto& b) { putF32(b, kFirstGlyph + 4 * 3, 1.5f); },
         "outside the atlas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy per case, so that damages do not add up.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        std::string error;
        EXPECT_FALSE(ParseFontAtlas(bytes, &error));
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    }
    std::string error;
    // Shorter than the mark itself, so the length has to be checked before the mark is compared.
    EXPECT_FALSE(ParseFontAtlas(std::vector<uint8_t>{'t', 't', 'f'}, &error));
    EXPECT_NE(error.find("FLOEFONT"), std::string::npos) << error;
}

}  // namespace
}  // namespace floe
