// A baked font atlas as one file, so that a build can bake the font once and the browser loads
// the result instead of baking it at start (which took a good part of the first frame).
//
// Layout, little-endian: "FLOEFONT", u32 version (1), i32 width, i32 height, f32 bake height,
// ascent, descent, line gap, distance range, u32 fallback, u32 glyph count; per glyph (by
// codepoint) u32 codepoint and f32 uvMin.xy, uvMax.xy, offset.xy, size.xy, advance; then the
// width x height distance bytes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/render.hpp"

namespace floe {

namespace {

constexpr char kMagic[8] = {'F', 'L', 'O', 'E', 'F', 'O', 'N', 'T'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderBytes = 8 + 4 * 10;
constexpr size_t kGlyphBytes = 4 * 10;

// Shifting out the lowest byte first gives the same file on any CPU byte order: 1 becomes 01 00 00
// 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Copies the bit pattern instead of converting the value, so a float comes back from Reader::F32
// bit for bit.
void PutF32(std::vector<uint8_t>& out, float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    PutU32(out, bits);
}

// Cursor over the file's fields. It does no bounds checks of its own: ParseFontAtlas tests the
// header size before the first read and the whole file size before the glyph loop.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes_[at_ + i]) << (8 * i);
        at_ += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        const uint32_t bits = U32();
        float v = 0;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    size_t at() const { return at_; }

  private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

}  // namespace

// The size test comes first so that memcmp cannot read past a short input. Only the mark is
// compared; the version is left to ParseFontAtlas.
bool IsFontAtlasFile(std::span<const uint8_t> bytes) {
    return bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

// The order of writes is the file format: ParseFontAtlas reads the fields back in the same
// sequence, and kHeaderBytes and kGlyphBytes count them. A field added here needs a change in all
// of these and a new kVersion.
std::vector<uint8_t> SerializeFontAtlas(const FontAtlas& atlas) {
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    PutU32(out, kVersion);
    PutU32(out, static_cast<uint32_t>(atlas.width));
    PutU32(out, static_cast<uint32_t>(atlas.height));
    for (float v : {atlas.bakePixelHeight, atlas.ascentPixels, atlas.descentPixels,
                    atlas.lineGapPixels, atlas.distanceRangePixels})
        PutF32(out, v);
    PutU32(out, static_cast<uint32_t>(atlas.fallback));
    PutU32(out, static_cast<uint32_t>(atlas.glyphs.size()));
    // By codepoint, so that the same atlas always gives the same bytes.
    std::vector<char32_t> codepoints;
    for (const auto& [codepoint, glyph] : atlas.glyphs) codepoints.push_back(codepoint);
    std::sort(codepoints.begin(), codepoints.end());
    for (char32_t codepoint : codepoints) {
        const GlyphInfo& g = atlas.glyphs.at(codepoint);
        PutU32(out, static_cast<uint32_t>(codepoint));
        for (float v : {g.uvMin.x, g.uvMin.y, g.uvMax.x, g.uvMax.y, g.offsetPixels.x,
                        g.offsetPixels.y, g.sizePixels.x, g.sizePixels.y, g.advancePixels})
            PutF32(out, v);
    }
    out.insert(out.end(), atlas.distance.begin(), atlas.distance.end());
    return out;
}

// Checks run from cheap to detailed, and each one makes the next reads possible. The first failure
// returns nullopt with its reason in `error`, if given; success leaves `error` untouched.
std::optional<FontAtlas> ParseFontAtlas(std::span<const uint8_t> bytes, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<FontAtlas> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!IsFontAtlasFile(bytes)) return fail("not a baked font atlas (no FLOEFONT mark)");
    if (bytes.size() < kHeaderBytes) return fail("the atlas file is cut short in its header");
    Reader in(bytes.subspan(sizeof kMagic));
    // Tested before any other field, because another version may lay out the rest differently.
    if (const uint32_t version = in.U32(); version != kVersion)
        return fail("atlas file version " + std::to_string(version) + ", expected " +
                    std::to_string(kVersion));
    FontAtlas atlas;
    atlas.width = in.I32();
    atlas.height = in.I32();
    atlas.bakePixelHeight = in.F32();
    atlas.ascentPixels = in.F32();
    atlas.descentPixels = in.F32();
    atlas.lineGapPixels = in.F32();
    atlas.distanceRangePixels = in.F32();
    atlas.fallback = static_cast<char32_t>(in.U32());
    const uint32_t glyphCount = in.U32();
    // Signed values are checked before the casts below, so a negative size cannot turn into a huge
    // one. The upper limit keeps the product at 67108864 at most, which fits a 32-bit size_t.
    if (atlas.width < 1 || atlas.width > 8192 || atlas.height < 1 || atlas.height > 8192)
        return fail("atlas size " + std::to_string(atlas.width) + " x " +
                    std::to_string(atlas.height) + " is outside 1..8192");
    const size_t texels = static_cast<size_t>(atlas.width) * static_cast<size_t>(atlas.height);
    // The size must match exactly, neither short nor with bytes left over. Two glyphs and a 4 x 4
    // atlas need 48 + 2 * 40 + 16 = 144 bytes. Refusing a count of zero also guarantees a glyph
    // for the fallback at the end.
    if (glyphCount == 0 || glyphCount > 65536 ||
        bytes.size() != kHeaderBytes + glyphCount * kGlyphBytes + texels)
        return fail("the atlas file holds " + std::to_string(bytes.size()) +
                    " bytes, which does not match its glyph count and size");
    for (float v : {atlas.bakePixelHeight, atlas.ascentPixels, atlas.descentPixels,
                    atlas.lineGapPixels, atlas.distanceRangePixels})
        if (!std::isfinite(v)) return fail("the atlas metrics hold a number that is not finite");
    for (uint32_t i = 0; i < glyphCount; ++i) {
        const auto codepoint = static_cast<char32_t>(in.U32());
        GlyphInfo g;
        // Braces evaluate left to right, so x is read before y. Function arguments in parentheses
        // would not promise that order.
        g.uvMin = {in.F32(), in.F32()};
        g.uvMax = {in.F32(), in.F32()};
        g.offsetPixels = {in.F32(), in.F32()};
        g.sizePixels = {in.F32(), in.F32()};
        g.advancePixels = in.F32();
        // NaN fails every comparison and infinities break the 0..1 chain, so the uv values need no
        // isfinite test.
        const bool inside = g.uvMin.x >= 0.0f && g.uvMin.y >= 0.0f && g.uvMax.x <= 1.0f &&
                            g.uvMax.y <= 1.0f && g.uvMin.x <= g.uvMax.x && g.uvMin.y <= g.uvMax.y;
        if (!inside || !std::isfinite(g.offsetPixels.x) || !std::isfinite(g.offsetPixels.y) ||
            !std::isfinite(g.sizePixels.x) || !std::isfinite(g.sizePixels.y) ||
            !std::isfinite(g.advancePixels))
            return fail("glyph U+" + std::to_string(static_cast<uint32_t>(codepoint)) +
                        " lies outside the atlas or holds a number that is not finite");
        // A codepoint that occurs twice keeps its first glyph, since emplace does not overwrite.
        atlas.glyphs.emplace(codepoint, g);
    }
    // `at()` counts from behind the mark, so the mark's length is added back. With two glyphs that
    // is 40 + 80 + 8 = 128, where the distance bytes begin.
    const auto* texelsStart = bytes.data() + in.at() + sizeof kMagic;
    atlas.distance.assign(texelsStart, texelsStart + texels);
    // Ensures that the fallback names a glyph the atlas holds, so looking it up in `glyphs`
    // succeeds.
    if (!atlas.glyphs.count(atlas.fallback)) atlas.fallback = atlas.glyphs.begin()->first;
    return atlas;
}

}  // namespace floe
