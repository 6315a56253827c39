#pragma once
// The GL renderer: draws a draw list with OpenGL ES 3.0 / WebGL 2. Built when FLOE_GL is defined.
#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/draw_list.hpp"
#include "engine/render/image.hpp"
#include "engine/render/text.hpp"

namespace floe {

struct RendererConfig {
    std::string fontPath;  // empty = DefaultFontPath()
    float fontBakePixelHeight = 40.0f;
    int shadowMapSizePixels = 2048;
    int iconCellPixels = 128;
};

// Compiles and links a GLSL ES 3.00 program with the current context. 0 on failure, with one
// line in `error` naming the shader, the stage and the compiler's first complaint.
uint32_t CompileShaderProgram(std::string_view name, const std::string& vertexSource,
                              const std::string& fragmentSource, std::string* error);

// Draws draw lists with the GL context current on this thread. Meshes are uploaded once per
// (id, version) and dropped when they leave the draw list for a while. Destroy it while its
// context is current (its GL objects are deleted in whatever context is current).
class Renderer {
  public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles the shaders, loads the font, creates GL objects. False on failure, with one error
    // line (logged and in Error()) naming the shader or font that failed.
    bool Init(const RendererConfig& config = {});
    const std::string& Error() const;
    bool Ready() const;

    // Draws into the framebuffer that is bound at the call, of the given size.
    void Draw(const DrawList& list, glm::ivec2 framebufferSizePixels);
    const RenderStats& Stats() const;
    // Draws the 3D scene at this share of the target's width and height (0.25..1), stretched to
    // fill it; the UI stays at full resolution. 1 draws straight into the target.
    void SetRenderScale(float scale);

    // Reads the bound framebuffer back (call after Draw, before the platform presents).
    Image ReadPixels(glm::ivec2 framebufferSizePixels) const;

    // The context is gone: forget every GL object without deleting it.
    void OnContextLost();
    // A new context is current: re-create everything; meshes re-upload on the next Draw.
    bool OnContextRestored();

    // Textures for MeshInstance::texture (kept on the CPU as well to survive context loss).
    TextureId CreateTexture(const Image& image);
    void DestroyTexture(TextureId texture);

    // The font used for all text, for layout by UI code (null before Init).
    const FontAtlas* Font() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace floe
