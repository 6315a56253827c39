#pragma once
// The walk that turns the active scenes into a draw list.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/mesh_batcher.hpp"

namespace floe {

// Turns the active scenes into draw lists: mesh renderers, sprites, the light, the water,
// particles (engine/fx) and voxel volumes (engine/voxel). Owns the meshes of primitives (shared
// between renderers with equal parameters, so they instance) and of merged voxel pieces.
class SceneDrawBuilder {
  public:
    SceneDrawBuilder();
    ~SceneDrawBuilder();

    // Until the camera service provides the rendering camera, this one is used.
    void SetCamera(const CameraView& camera) { camera_ = camera; }
    const CameraView& Camera() const { return camera_; }
    glm::vec4 skyColour{0.55f, 0.80f, 0.95f, 1.0f};  // the camera's clear colour replaces it
    float fogStartMeters = 60.0f;                    // the far sea fades into the sky
    float fogEndMeters = 180.0f;

    // Clears `list` and fills it: camera, light, meshes, sprites, water, particles. The list
    // points into this builder's meshes and the components' meshes: draw it before the next Fill
    // or any scene change.
    void Fill(World& world, DrawList& list, glm::ivec2 viewportPixels);

    // Other services add their own drawables here (UI canvas, voxel volumes...), after the walk.
    using Extension = std::function<void(World&, DrawList&)>;
    void AddExtension(Extension extension) { extensions_.push_back(std::move(extension)); }

    // Number of distinct primitive meshes built so far.
    size_t PrimitiveMeshCount() const;

    // Merges renderers that hold still into shared meshes (see mesh_batcher.hpp), and islands
    // that hold still into one (voxel_mesh_cache.hpp); off draws every renderer and island
    // alone, as a reference.
    bool batching = true;
    const MeshBatcher::Stats& BatchStats() const;
    MeshBatcher::Settings& BatchSettings();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    CameraView camera_;
    std::vector<Extension> extensions_;
};

}  // namespace floe
