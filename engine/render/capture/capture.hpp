#pragma once
// Screenshots without a window. Lives in floe_render_capture (desktop GL builds).
#include <glm/vec2.hpp>
#include <memory>
#include <string>

#include "engine/render/image.hpp"
#include "engine/render/renderer_gl.hpp"
#include "engine/render/scene_draw_builder.hpp"

namespace floe {

// Renders a world to PNG files without a window: its own offscreen GL context (EGL surfaceless)
// and renderer. For the headless driver's `screenshot` and screenshot tours. Lives in
// floe_render_capture (desktop GL builds).
class SceneScreenshotter {
  public:
    SceneScreenshotter();
    ~SceneScreenshotter();
    // False with one error line when no offscreen context can be made (no EGL), or the font or a
    // shader fails.
    bool Init(glm::ivec2 sizePixels, std::string* error);
    // Draws the world as `builder` sees it and writes `path` (empty path: no file). The pixels go
    // to `image` when given. False with one error line when the file cannot be written.
    bool Capture(World& world, SceneDrawBuilder& builder, const std::string& path,
                 std::string* error, Image* image = nullptr);
    const RenderStats& Stats() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace floe
