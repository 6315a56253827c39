// floe-font FONT.ttf OUT.atlas   bakes the font's distance-field atlas into one file, at the
//                                renderer's bake size; the web build ships that file instead of
//                                the font, so the browser never bakes it at start.
#include <cstdio>
#include <fstream>
#include <string>

#include "engine/render/render.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: floe-font FONT.ttf OUT.atlas\n");
        return 2;
    }
    std::string error;
    const auto atlas =
        floe::LoadFontAtlas(argv[1], floe::RendererConfig{}.fontBakePixelHeight, &error);
    if (!atlas) {
        std::fprintf(stderr, "floe-font: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = floe::SerializeFontAtlas(*atlas);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "floe-font: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("floe-font: %s: %zu glyphs, %d x %d texels\n", argv[2], atlas->glyphs.size(),
                atlas->width, atlas->height);
    return 0;
}
