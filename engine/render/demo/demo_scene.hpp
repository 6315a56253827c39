#pragma once
// A small fixed scene that exercises every part of the draw list: the renderer's own test
// picture, the web smoke page and the render benchmark all draw it.

#include <vector>

#include "engine/render/draw_list.hpp"

namespace floe::demo {

class DemoScene {
  public:
    DemoScene();

    // The draw list at a framebuffer size and time. `instancesPerRow` > 0 adds a field of extra
    // small boxes (benchmarks) around the island.
    void Fill(DrawList& list, glm::ivec2 framebufferPixels, float timeSeconds,
              int instancesPerRow = 0) const;

    // Where the red box sits (its centre), for pixel checks.
    glm::vec3 RedBoxCentreWorld() const { return {0.0f, 0.6f, 0.0f}; }
    glm::vec4 RedBoxColour() const { return {0.92f, 0.16f, 0.14f, 1.0f}; }
    // The title label: its text, anchor (top centre) and size in pixels for a framebuffer size.
    static const char* TitleText() { return "LEVEL 3"; }
    static glm::vec2 TitleAnchorPixels(glm::ivec2 framebufferPixels);
    static float TitleSizePixels(glm::ivec2 framebufferPixels);
    // Re-tessellates the island (bumps its mesh version), as a carve would.
    void ChangeIsland(int segments);
    const Mesh& IslandMesh() const { return meshes_[0]; }

  private:
    struct Entry {
        MeshId id;
        uint64_t version;
    };
    std::vector<Mesh> meshes_;
    std::vector<Entry> entries_;
};

}  // namespace floe::demo
