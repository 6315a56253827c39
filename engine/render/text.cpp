/*
 * Turns a font file into a distance-field atlas and UTF-8 text into textured quads that sample it.
 * Loading reads the whole file, then either parses it as a baked atlas or bakes it: each wanted
 * glyph becomes a small distance field, the fields are packed into one texture, and their metrics
 * go into the glyph map. Layout decodes the text, breaks it into measured lines, then walks a pen
 * along each line. Measuring and drawing both go through the atlas lookup with its fallback, so
 * line widths agree with the quads placed.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/render/render.hpp"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace floe {

namespace {

// Margin around each glyph's outline in its field. The falloff in BakeFontAtlas and the range
// stored in the atlas derive from it too, so that the field reaches zero where the margin ends.
constexpr int kSdfPaddingPixels = 6;
constexpr int kAtlasWidth = 1024;

// 95 ASCII, 96 Latin-1 and 8 symbol codepoints, none twice. The control ranges between them are
// left out, so such characters are drawn as the fallback glyph.
std::vector<char32_t> BakedCodepoints() {
    std::vector<char32_t> codepoints;
    for (char32_t c = 32; c < 127; ++c) codepoints.push_back(c);
    for (char32_t c = 160; c < 256; ++c) codepoints.push_back(c);
    for (char32_t c :
         {U'\u2022', U'\u2026', U'\u20AC', U'\u2190', U'\u2191', U'\u2192', U'\u2193', U'\u2605'})
        codepoints.push_back(c);
    return codepoints;
}

// Holds a glyph between rasterising and packing: the texture's height is known only once every
// field has its size and place.
struct BakedGlyph {
    char32_t codepoint = 0;
    int width = 0, height = 0, xOffset = 0, yOffset = 0;
    float advance = 0.0f;
    std::vector<uint8_t> field;
    int atlasX = 0, atlasY = 0;
};

}  // namespace

// Null only when neither the codepoint nor the fallback is in the map, so callers still check. The
// pointer refers into the map and lasts as long as that entry.
const GlyphInfo* FontAtlas::Find(char32_t codepoint) const {
    auto it = glyphs.find(codepoint);
    if (it != glyphs.end()) return &it->second;
    it = glyphs.find(fallback);
    return it != glyphs.end() ? &it->second : nullptr;
}

std::optional<FontAtlas> BakeFontAtlas(std::span<const uint8_t> ttf, float bakePixelHeight,
                                       std::string* error) {
    auto fail = [&](const char* why) -> std::optional<FontAtlas> {
        if (error) *error = why;
        return std::nullopt;
    };
    // A TrueType header alone takes 12 bytes, so shorter input is turned away before stb looks at
    // it.
    if (ttf.size() < 12) return fail("not a font file (too short)");
    if (bakePixelHeight < 4.0f || bakePixelHeight > 256.0f)
        return fail("bake size must be 4..256 pixels");
    // Index 0 picks the first font when the file is a collection; a negative offset means stb did
    // not recognise the data.
    const int offset = stbtt_GetFontOffsetForIndex(ttf.data(), 0);
    stbtt_fontinfo info;
    if (offset < 0 || !stbtt_InitFont(&info, ttf.data(), offset))
        return fail("not a TrueType font");

    // stb fits ascent minus descent to the bake height and leaves the line gap out. With ascent
    // 1900, descent -500 and a bake height of 48, the scale is 0.02, giving 38 pixels above the
    // baseline and 10 below.
    const float scale = stbtt_ScaleForPixelHeight(&info, bakePixelHeight);
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);

    std::vector<BakedGlyph> baked;
    // Field steps per pixel: 128 / 6 is about 21.3, so a texel 3 pixels outside the outline holds
    // about 64 and one 6 pixels outside holds 0.
    const float distanceScale = 128.0f / static_cast<float>(kSdfPaddingPixels);
    for (char32_t codepoint : BakedCodepoints()) {
        const int glyphIndex = stbtt_FindGlyphIndex(&info, static_cast<int>(codepoint));
        // Glyph 0 means the font lacks the character. Leaving it out of the map lets Find answer
        // with the fallback; the space stays regardless, because layout needs an advance for it.
        if (glyphIndex == 0 && codepoint != U' ') continue;
        BakedGlyph glyph;
        glyph.codepoint = codepoint;
        int advance = 0, leftBearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyphIndex, &advance, &leftBearing);
        glyph.advance = static_cast<float>(advance) * scale;
        unsigned char* field =
            stbtt_GetGlyphSDF(&info, scale, glyphIndex, kSdfPaddingPixels, 128, distanceScale,
                              &glyph.width, &glyph.height, &glyph.xOffset, &glyph.yOffset);
        if (field) {
            // The field is copied so that stb's buffer can be freed at once and the glyph owns its
            // texels.
            glyph.field.assign(field, field + static_cast<size_t>(glyph.width) *
                                                  static_cast<size_t>(glyph.height));
            stbtt_FreeSDF(field, nullptr);
        } else {
            // A glyph with no outline, such as the space, gets zero size: packing and quads pass
            // over it, but its advance still moves the pen.
            glyph.width = glyph.height = 0;
        }
        baked.push_back(std::move(glyph));
    }
    if (baked.empty()) return fail("the font has none of the needed characters");

    // Shelf packing, tallest glyphs first, one texel of gap.
    std::vector<BakedGlyph*> order;
    // These point into `baked`, which must not grow from here on. Sorting the pointers leaves the
    // glyphs where they are, and the packed positions land in them directly.
    for (BakedGlyph& glyph : baked) order.push_back(&glyph);
    std::sort(order.begin(), order.end(),
              [](const BakedGlyph* a, const BakedGlyph* b) { return a->height > b->height; });
    int x = 1, y = 1, shelfHeight = 0;
    for (BakedGlyph* glyph : order) {
        if (glyph->width == 0) continue;
        // With a gap texel on both sides the glyph must fit an empty shelf. This check is what
        // makes the wrap below enough: after it, x = 1 has room for any glyph that got here.
        if (glyph->width + 2 > kAtlasWidth) return fail("the bake size is too large for the atlas");
        // A 40 wide glyph at x = 990 would need 1031 texels, so it starts a new shelf. If the
        // first shelf was 60 tall, y goes from 1 to 62.
        if (x + glyph->width + 1 > kAtlasWidth) {
            x = 1;
            y += shelfHeight + 1;
            shelfHeight = 0;
        }
        glyph->atlasX = x;
        glyph->atlasY = y;
        x += glyph->width + 1;
        shelfHeight = std::max(shelfHeight, glyph->height);
    }
    // Doubles until the last shelf and its gap fit: shelves ending at 112 need 113 rows, so 64
    // becomes 128.
    int height = 64;
    while (height < y + shelfHeight + 1) height *= 2;

    FontAtlas atlas;
    atlas.width = kAtlasWidth;
    atlas.height = height;
    // Zero reads as far outside any outline, so the gaps between glyphs stay invisible under
    // filtering.
    atlas.distance.assign(static_cast<size_t>(atlas.width) * static_cast<size_t>(atlas.height), 0);
    atlas.bakePixelHeight = bakePixelHeight;
    atlas.ascentPixels = static_cast<float>(ascent) * scale;
    atlas.descentPixels = static_cast<float>(descent) * scale;
    atlas.lineGapPixels = static_cast<float>(lineGap) * scale;
    atlas.distanceRangePixels = static_cast<float>(kSdfPaddingPixels);
    // Each field is stored tightly, row after row, while the atlas has its own row width, so rows
    // are copied one at a time. Glyphs of zero size copy nothing but still get a map entry for
    // their advance.
    for (const BakedGlyph& glyph : baked) {
        for (int row = 0; row < glyph.height; ++row)
            std::copy_n(
                glyph.field.begin() + static_cast<ptrdiff_t>(row) * glyph.width, glyph.width,
                atlas.distance.begin() + static_cast<ptrdiff_t>(glyph.atlasY + row) * atlas.width +
                    glyph.atlasX);
        GlyphInfo info;
        info.advancePixels = glyph.advance;
        info.offsetPixels = {static_cast<float>(glyph.xOffset), static_cast<float>(glyph.yOffset)};
        info.sizePixels = {static_cast<float>(glyph.width), static_cast<float>(glyph.height)};
        info.uvMin = {static_cast<float>(glyph.atlasX) / static_cast<float>(atlas.width),
                      static_cast<float>(glyph.atlasY) / static_cast<float>(atlas.height)};
        info.uvMax = info.uvMin + info.sizePixels / glm::vec2(atlas.width, atlas.height);
        atlas.glyphs.emplace(glyph.codepoint, info);
    }
    // In a font without '?' another baked glyph stands in, whichever the map yields first, so that
    // Find has something to return for unknown characters.
    if (!atlas.glyphs.count(atlas.fallback)) atlas.fallback = atlas.glyphs.begin()->first;
    return atlas;
}

std::optional<FontAtlas> LoadFontAtlas(const std::string& path, float bakePixelHeight,
                                       std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error) *error = "render: font file not found: " + path;
        return std::nullopt;
    }
    // The content decides how the file is read, not its extension. `why` collects the bare reason,
    // and the path is added only if the caller asked for an error.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    std::string why;
    auto atlas = IsFontAtlasFile(bytes) ? ParseFontAtlas(bytes, &why)
                                        : BakeFontAtlas(bytes, bakePixelHeight, &why);
    if (!atlas && error) *error = "render: cannot use font " + path + ": " + why;
    return atlas;
}

std::string DefaultFontPath() {
#if defined(FLOE_WEB)
    return "/data/fonts/DejaVuSans-Bold.atlas";  // baked by the build (apps/floe-font)
#else
    for (const char* candidate : {
#if defined(FLOE_RENDER_FONT_BUILD_PATH)
             FLOE_RENDER_FONT_BUILD_PATH,
#endif
                 "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
         }) {
        // Opening the file tests that it exists and can be read; the first candidate that opens
        // wins.
        if (std::FILE* file = std::fopen(candidate, "rb")) {
            std::fclose(file);
            return candidate;
        }
    }
#if defined(FLOE_RENDER_FONT_BUILD_PATH)
    // No candidate opened, yet a path is still returned; LoadFontAtlas then fails and names it in
    // its error.
    return FLOE_RENDER_FONT_BUILD_PATH;
#else
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
#endif
#endif
}

// The lead byte gives the length and the top bits, and each continuation byte adds six more. E2 82
// AC starts as 0x02, becomes 0x82, then 0x20AC.
std::u32string DecodeUtf8(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        // Stays 0 for a stray continuation byte or a lead of 0xF8 and up, which marks the byte
        // invalid below.
        int length = 0;
        char32_t codepoint = 0;
        if (lead < 0x80) {
            length = 1;
            codepoint = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codepoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codepoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codepoint = lead & 0x07;
        }
        // The length is checked against the end before any continuation byte is read.
        bool valid = length > 0 && i + static_cast<size_t>(length) <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<uint8_t>(utf8[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) valid = false;
            codepoint = (codepoint << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are invalid too.
        static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        // The minimum is looked up by sequence length: C0 AF decodes to 0x2F, below the 0x80 that
        // two bytes must reach, so it is refused.
        if (valid && (codepoint < kMinimum[length] || codepoint > 0x10FFFF ||
                      (codepoint >= 0xD800 && codepoint <= 0xDFFF)))
            valid = false;
        // Only one byte is skipped, so decoding picks up again at the next possible lead. A
        // cut-off E2 82 gives two replacement characters.
        if (!valid) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(codepoint);
        i += static_cast<size_t>(length);
    }
    return out;
}

TextLayout LayoutText(const FontAtlas& font, std::string_view utf8, float sizePixels,
                      TextAlign align, float maxWidthPixels) {
    TextLayout layout;
    // Also keeps the division below from a zero line height. The result then has no lines, whereas
    // empty text with a usable font counts as one line.
    if (font.glyphs.empty() || sizePixels <= 0.0f || font.LineHeightPixels() <= 0.0f) return layout;
    // The line gap is part of the line height here, so `sizePixels` is the full distance between
    // baselines. A 48 pixel line height drawn at 24 gives 0.5.
    const float scale = sizePixels / font.LineHeightPixels();
    const std::u32string text = DecodeUtf8(utf8);

    auto advance = [&](char32_t c) {
        const GlyphInfo* glyph = font.Find(c);
        return glyph ? glyph->advancePixels * scale : 0.0f;
    };

    // Break into lines: at '\n', and at spaces where a word would pass the wrap width.
    std::vector<std::u32string> lines(1);
    // Runs parallel to `lines`: each entry is the summed advance of that line, trailing spaces
    // included, and must change whenever the line does.
    std::vector<float> widths(1, 0.0f);
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == U'\n') {
            lines.emplace_back();
            widths.push_back(0.0f);
            ++i;
            continue;
        }
        // The word may be empty when the text or a line starts with spaces; the space loop below
        // then moves `i` on.
        size_t end = i;
        float wordWidth = 0.0f;
        while (end < text.size() && text[end] != U' ' && text[end] != U'\n')
            wordWidth += advance(text[end++]);
        // A word wider than the limit stays whole on an empty line and overflows it. With a limit
        // of 100, a line at 70 and a word of 40, the sum is 110 and the word moves down.
        if (maxWidthPixels > 0.0f && widths.back() > 0.0f &&
            widths.back() + wordWidth > maxWidthPixels) {
            // Drop the space that ended the previous line.
            while (!lines.back().empty() && lines.back().back() == U' ') {
                // The width shrinks along with the text, or centred and right-aligned lines would
                // sit off by the dropped spaces.
                widths.back() -= advance(U' ');
                lines.back().pop_back();
            }
            lines.emplace_back();
            widths.push_back(0.0f);
        }
        lines.back().append(text, i, end - i);
        widths.back() += wordWidth;
        i = end;
        // Spaces are added without a width check, so a run of them can pass the limit; they are
        // dropped only if a word then wraps.
        while (i < text.size() && text[i] == U' ') {
            lines.back().push_back(U' ');
            widths.back() += advance(U' ');
            ++i;
        }
    }

    const float lineHeight = sizePixels;
    layout.lineCount = static_cast<int>(lines.size());
    layout.sizePixels = {*std::max_element(widths.begin(), widths.end()),
                         lineHeight * static_cast<float>(lines.size())};
    for (size_t line = 0; line < lines.size(); ++line) {
        float penX = 0.0f;
        // Lines align within the widest line, not within the wrap width. If the widest is 100, a
        // line of 60 starts at 20 centred and at 40 right-aligned.
        if (align == TextAlign::Center) penX = (layout.sizePixels.x - widths[line]) * 0.5f;
        if (align == TextAlign::Right) penX = layout.sizePixels.x - widths[line];
        const float baseline = lineHeight * static_cast<float>(line) + font.ascentPixels * scale;
        for (char32_t c : lines[line]) {
            const GlyphInfo* glyph = font.Find(c);
            if (!glyph) continue;
            // The quad includes the field's margin, so it can reach past the text box; the pen
            // moves by the advance alone.
            if (glyph->sizePixels.x > 0.0f) {
                GlyphQuad quad;
                quad.minPixels = {penX + glyph->offsetPixels.x * scale,
                                  baseline + glyph->offsetPixels.y * scale};
                quad.maxPixels = quad.minPixels + glyph->sizePixels * scale;
                quad.uvMin = glyph->uvMin;
                quad.uvMax = glyph->uvMax;
                layout.quads.push_back(quad);
            }
            penX += glyph->advancePixels * scale;
        }
    }
    return layout;
}

}  // namespace floe
