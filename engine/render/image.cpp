/*
 * Reads single pixels from a CPU image and writes whole images as PNG through stb_image_write,
 * whose implementation is compiled privately into this source.
 */
#include "engine/render/image.hpp"

#include <cstdio>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace floe {

glm::u8vec4 Image::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return glm::u8vec4(0);
    const size_t offset =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    // Covers a pixel buffer shorter than width and height promise; like a point outside the image,
    // it reads as transparent black.
    if (offset + 3 >= rgba.size()) return glm::u8vec4(0);
    return {rgba[offset], rgba[offset + 1], rgba[offset + 2], rgba[offset + 3]};
}

bool WritePng(const std::string& path, const Image& image, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "render: cannot write PNG " + path + ": " + why;
        return false;
    };
    // stb reads height rows of width * 4 bytes without knowing the buffer's size, so a mismatch
    // must stop here.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() !=
            static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        return fail("the image is empty or its size does not match its pixels");
    // The flip flag is global state in stb; 0 keeps the top row first.
    stbi_flip_vertically_on_write(0);
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                        image.width * 4))
        return fail("the file could not be opened or written");
    return true;
}

}  // namespace floe
