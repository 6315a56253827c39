#pragma once
// Text: a signed-distance font atlas baked from a TrueType file, and glyph layout.
#include <cstdint>
#include <glm/vec2.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace floe {

// One glyph of the atlas. Pixel values are at the atlas' bake size; the atlas holds signed
// distance fields, so it scales to any size.
struct GlyphInfo {
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};  // atlas texture coordinates (v down)
    glm::vec2 offsetPixels{0.0f};        // quad's top-left from the pen on the baseline (y down)
    glm::vec2 sizePixels{0.0f};          // quad size
    float advancePixels = 0.0f;
};

struct FontAtlas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> distance;  // one byte per texel: 128 on the outline, larger inside
    float bakePixelHeight = 0.0f;   // line height the metrics refer to
    float ascentPixels = 0.0f;
    float descentPixels = 0.0f;  // negative
    float lineGapPixels = 0.0f;
    float distanceRangePixels = 0.0f;  // texels from the outline at which the field saturates
    std::unordered_map<char32_t, GlyphInfo> glyphs;
    char32_t fallback = U'?';

    const GlyphInfo* Find(char32_t codepoint) const;
    float LineHeightPixels() const { return ascentPixels - descentPixels + lineGapPixels; }
};

// Bakes printable ASCII, Latin-1 and a few symbols. Nothing, with one line in `error`, on bad data.
std::optional<FontAtlas> BakeFontAtlas(std::span<const uint8_t> ttf, float bakePixelHeight,
                                       std::string* error);
// Reads the file and bakes it; the error line names the file. A baked atlas file (see below) is
// read as it is, at the size it was baked at.
std::optional<FontAtlas> LoadFontAtlas(const std::string& path, float bakePixelHeight,
                                       std::string* error);
// A baked atlas as one file, so that a build bakes the font once (the browser build loads that
// instead of baking at start). The same atlas always gives the same bytes.
std::vector<uint8_t> SerializeFontAtlas(const FontAtlas& atlas);
// Nothing, with one line in `error`, for bytes that are not a whole, consistent atlas file.
std::optional<FontAtlas> ParseFontAtlas(std::span<const uint8_t> bytes, std::string* error);
// Whether the bytes start as a baked atlas file does.
bool IsFontAtlasFile(std::span<const uint8_t> bytes);
// The font copied into the build's data (or the web data); falls back to the system copy.
std::string DefaultFontPath();

enum class TextAlign { Left, Center, Right };

struct GlyphQuad {
    glm::vec2 minPixels{0.0f}, maxPixels{0.0f};  // relative to the text box's top-left, y down
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};
};

struct TextLayout {
    std::vector<GlyphQuad> quads;
    glm::vec2 sizePixels{0.0f};  // width of the widest line, height of all lines
    int lineCount = 0;
};

// Lays out UTF-8 text ('\n' breaks lines) at `sizePixels` line height. `maxWidthPixels` > 0 wraps
// at spaces. Invalid UTF-8 bytes and unknown characters become the atlas' fallback glyph.
TextLayout LayoutText(const FontAtlas& font, std::string_view utf8, float sizePixels,
                      TextAlign align = TextAlign::Left, float maxWidthPixels = 0.0f);
// Decodes UTF-8; each invalid byte gives U+FFFD (not in the atlas, so drawn as the fallback).
std::u32string DecodeUtf8(std::string_view utf8);

}  // namespace floe
