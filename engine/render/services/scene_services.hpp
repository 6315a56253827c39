#pragma once
// The bridge from the camera and UI services to the draw list (library floe_render_services).
#include "engine/render/scene_draw_builder.hpp"

namespace floe {

// Reads the rendering camera (engine/camera) and the UI canvases, images, labels and world
// labels (engine/ui) into every Fill. Lives in the library floe_render_services, which exists
// once those services build; link it where they are used.
void AddCameraAndUiExtensions(SceneDrawBuilder& builder);

}  // namespace floe
