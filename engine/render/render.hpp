#pragma once
// What scenes see of the renderer: the components that make objects visible, as scene data and
// game code use them. The renderer's insides (meshes, the draw list, the scene walk, the GL
// renderer, text, screenshots) have their own headers beside this one.
#include <memory>

#include "engine/data/data.hpp"
#include "engine/render/mesh.hpp"

namespace floe {

// A primitive (kind + size) or a mesh set by code, drawn with the object's world transform.
class MeshRenderer : public Component {
  public:
    FLOE_COMPONENT(MeshRenderer)
    PrimitiveKind primitive = PrimitiveKind::Box;
    Vec3 size{1.0f, 1.0f, 1.0f};  // full extents in metres (see MakePrimitive)
    float cornerRadius = 0.1f;    // RoundedBox edges, metres
    int segments = 16;            // tessellation of round shapes
    Color color;                  // tweened by the colour and alpha tweens
    bool transparent = false;     // blended (alpha shows); sorted back to front
    bool castShadows = true;
    bool receiveShadows = true;
    bool unlit = false;
    // Where opaque meshes without the flag stand in front of it (a building before the sled),
    // it also shows as a flat silhouette. Flagged meshes never hide each other that way.
    bool silhouette = false;

    // Replaces the primitive with a mesh made by code (null returns to the primitive).
    void SetMesh(std::shared_ptr<const Mesh> mesh);
    // Tells the renderer the mesh given to SetMesh changed in place (re-upload).
    void MarkMeshChanged() { ++meshVersion_; }
    const std::shared_ptr<const Mesh>& mesh() const { return mesh_; }
    MeshId meshId() const { return meshId_; }
    uint64_t meshVersion() const { return meshVersion_; }
    static void Describe(TypeBuilder<MeshRenderer>& t);

  private:
    std::shared_ptr<const Mesh> mesh_;
    MeshId meshId_ = 0;
    uint64_t meshVersion_ = 0;
};

// A flat sprite in the world (local XY plane, scaled by the transform), or facing the camera.
class SpriteRenderer : public Component {
  public:
    FLOE_COMPONENT(SpriteRenderer)
    Sprite sprite;  // shape name ("circle", "coin", ...); empty = solid
    Color color;
    Vec2 size{1.0f, 1.0f};  // metres before the transform's scale
    bool billboard = false;
    static void Describe(TypeBuilder<SpriteRenderer>& t);
};

// The sun: shines along the object's forward (+Z) axis. The first active one is used.
class DirectionalLight : public Component {
  public:
    FLOE_COMPONENT(DirectionalLight)
    Color color{1.0f, 0.97f, 0.9f, 1.0f};
    float intensity = 1.0f;
    Color skyAmbient{0.62f, 0.72f, 0.85f, 1.0f};
    Color groundAmbient{0.42f, 0.42f, 0.48f, 1.0f};
    bool shadows = true;
    float shadowDistance = 25.0f;  // metres covered around the view's focus
    static void Describe(TypeBuilder<DirectionalLight>& t);
};

// The animated sea, a square at the object's height around its x/z position.
class WaterSurface : public Component {
  public:
    FLOE_COMPONENT(WaterSurface)
    float size = 200.0f;  // metres per side
    Color deepColor{0.05f, 0.38f, 0.62f, 0.92f};
    Color shallowColor{0.25f, 0.72f, 0.85f, 0.85f};
    float waveAmplitude = 0.08f;  // metres
    float waveLength = 6.0f;      // metres
    float waveSpeed = 1.0f;
    static void Describe(TypeBuilder<WaterSurface>& t);
};

void RegisterRenderComponents(TypeRegistry& registry);

// The player's quality switches; every scene walk applies them. Shadows off draws no shadow map
// and samples none, whatever the lights ask for.
struct RenderQuality {
    static void SetShadows(bool on);
    static bool shadows();
};

}  // namespace floe

namespace floe {
template <>
struct EnumNames<PrimitiveKind> {
    static constexpr std::array<std::pair<const char*, int>, 7> entries{{{"Box", 0},
                                                                         {"RoundedBox", 1},
                                                                         {"Sphere", 2},
                                                                         {"Cylinder", 3},
                                                                         {"Cone", 4},
                                                                         {"Capsule", 5},
                                                                         {"Plane", 6}}};
};
}  // namespace floe
