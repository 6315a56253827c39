#pragma once
// RGBA images on the CPU (screenshots, baked atlases) and PNG writing.
#include <cstdint>
#include <glm/gtc/type_precision.hpp>
#include <string>
#include <vector>

namespace floe {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes per pixel
    glm::u8vec4 Pixel(int x, int y) const;
};
// Writes a PNG. False with one line in `error` naming the file when it cannot be written.
bool WritePng(const std::string& path, const Image& image, std::string* error = nullptr);

}  // namespace floe
