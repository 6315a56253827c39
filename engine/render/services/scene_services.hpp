#pragma once
// The bridge from the camera and UI services to the draw list (library floe_render_services).
#include "engine/render/scene_draw_builder.hpp"
#include "engine/render/text.hpp"

namespace floe {

// Reads the rendering camera (engine/camera) and the UI canvases, images, labels and world
// labels (engine/ui) into every Fill. Lives in the library floe_render_services, which exists
// once those services build; link it where they are used. `font` (the renderer's, which must
// outlive the builder) measures world labels to keep them whole on screen; without it their
// width is estimated.
void AddCameraAndUiExtensions(SceneDrawBuilder& builder, const FontAtlas* font = nullptr);

}  // namespace floe
