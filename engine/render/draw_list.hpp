#pragma once
// The draw list: everything one frame shows, as plain data. The scene walk fills it; the GL
// renderer draws it.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/camera_view.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/sprite_shapes.hpp"
#include "engine/render/text.hpp"

namespace floe {

struct DrawLight {
    glm::vec3 directionWorld{0.35f, -0.8f, 0.45f};  // the way the light travels (normalised on use)
    glm::vec3 colour{1.0f, 0.97f, 0.9f};
    float intensity = 1.0f;
    glm::vec3 skyAmbient{0.62f, 0.72f, 0.85f};
    glm::vec3 groundAmbient{0.42f, 0.42f, 0.48f};
    bool castShadows = true;
    // Shadows cover a square of this half size around the focus (default: ahead of the camera).
    float shadowHalfExtentMeters = 25.0f;
    std::optional<glm::vec3> shadowFocusWorld;
};

enum MeshFlags : uint32_t {
    MeshCastShadow = 1u << 0,
    MeshReceiveShadow = 1u << 1,
    MeshTransparent = 1u << 2,  // blended, drawn after the opaque meshes, back to front
    MeshUnlit = 1u << 3,        // plain colour, no light
    MeshDoubleSided = 1u << 4,
    MeshSilhouette = 1u << 5,  // also shown, flat, where other opaque meshes hide it
    MeshDefaultFlags = MeshCastShadow | MeshReceiveShadow,
};

using TextureId = uint32_t;  // 0 = no texture

// What changed in a mesh rewritten in place: from `baseVersion` to the instance's version only
// these ranges differ and the vertex and index counts stay the same. A renderer that holds
// `baseVersion` uploads just the ranges; one holding any other version uploads the whole mesh.
struct MeshUpdate {
    struct Range {
        uint32_t first = 0;  // vertices or indices, as the list says
        uint32_t count = 0;
    };
    uint64_t baseVersion = 0;
    std::vector<Range> vertexRanges;
    std::vector<Range> indexRanges;
    // Triangles that show; the rest of the indices are degenerate padding (a, a, a).
    size_t triangles = 0;
};

struct MeshInstance {
    MeshId meshId = 0;
    uint64_t meshVersion = 0;    // the renderer re-uploads when this changes
    const Mesh* mesh = nullptr;  // read during Draw only; null draws nothing
    glm::mat4 model{1.0f};
    glm::vec4 colour{1.0f};  // linear 0..1, alpha < 1 only shows with MeshTransparent
    TextureId texture = 0;
    uint32_t flags = MeshDefaultFlags;
    const MeshUpdate* update = nullptr;  // read during Draw only; null: upload whole
};

struct ParticleInstance {
    glm::vec3 positionWorld{0.0f};
    float sizeMeters = 0.2f;
    glm::vec4 colour{1.0f};
    float rotationDegrees = 0.0f;
    SpriteShape shape = SpriteShape::Circle;  // Circle is a soft dot, Solid a square chip
};

struct WorldText {
    std::string text;
    glm::vec3 positionWorld{0.0f};  // centre of the text
    float heightMeters = 0.5f;      // line height
    glm::vec4 colour{1.0f};
    glm::vec4 outlineColour{0.0f, 0.0f, 0.0f, 0.0f};  // alpha 0 = no outline
    bool billboard = true;  // faces the camera; otherwise uses `rotation` (text in local XY)
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct WorldSprite {
    glm::vec3 positionWorld{0.0f};
    glm::vec2 sizeMeters{1.0f};
    glm::vec4 colour{1.0f};
    SpriteShape shape = SpriteShape::Solid;
    FillMethod fill = FillMethod::None;  // as UI images: horizontal, vertical or radial fill
    FillOrigin fillOrigin = FillOrigin::Bottom;
    float fillAmount = 1.0f;
    bool billboard = true;
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // when not billboard: the sprite lies in local XY
};

struct WaterPlane {
    float heightMeters = 0.0f;
    glm::vec2 centreWorld{0.0f};  // x, z
    float sizeMeters = 200.0f;
    glm::vec4 deepColour{0.05f, 0.38f, 0.62f, 0.92f};
    glm::vec4 shallowColour{0.25f, 0.72f, 0.85f, 0.85f};
    float waveAmplitudeMeters = 0.08f;
    float waveLengthMeters = 6.0f;
    float waveSpeed = 1.0f;
};

struct UiRect {
    glm::vec2 minPixels{0.0f}, maxPixels{0.0f};  // framebuffer pixels, origin top-left
    glm::vec4 colour{1.0f};
    SpriteShape shape = SpriteShape::Solid;
    float cornerRadiusPixels = 0.0f;  // RoundedRect
    float strokePixels = 4.0f;        // Ring
    FillMethod fill = FillMethod::None;
    FillOrigin fillOrigin = FillOrigin::Left;
    float fillAmount = 1.0f;       // 0..1
    float rotationDegrees = 0.0f;  // about the centre, clockwise on screen
};

struct UiText {
    std::string text;
    glm::vec2 positionPixels{0.0f};  // anchor: top of the first line; x by `align`
    float sizePixels = 32.0f;        // line height
    glm::vec4 colour{1.0f};
    glm::vec4 outlineColour{0.0f, 0.0f, 0.0f, 0.0f};
    TextAlign align = TextAlign::Left;
    float maxWidthPixels = 0.0f;  // > 0 wraps
};

// The screen layer: rects and texts drawn in the order they were added, later on top.
class UiList {
  public:
    void Add(const UiRect& rect);
    void Add(UiText text);
    void Clear();
    size_t Size() const { return order_.size(); }

    struct Entry {
        bool isText;
        uint32_t index;  // into Rects() or Texts()
    };
    const std::vector<Entry>& Order() const { return order_; }
    const std::vector<UiRect>& Rects() const { return rects_; }
    const std::vector<UiText>& Texts() const { return texts_; }

  private:
    std::vector<Entry> order_;
    std::vector<UiRect> rects_;
    std::vector<UiText> texts_;
};

struct DrawList {
    glm::ivec2 viewportPixels{0};                      // 0 = the whole framebuffer passed to Draw
    glm::vec4 clearColour{0.55f, 0.80f, 0.95f, 1.0f};  // the sky
    float timeSeconds = 0.0f;                          // drives the water
    CameraView camera;
    DrawLight light;
    float fogStartMeters = 0.0f;  // fog towards the clear colour; end <= start = no fog
    float fogEndMeters = 0.0f;
    std::vector<MeshInstance> meshes;
    std::vector<ParticleInstance> particles;
    std::vector<WorldSprite> worldSprites;
    std::vector<WorldText> worldTexts;
    std::optional<WaterPlane> water;
    UiList ui;
    // How MeshSilhouette meshes show where others hide them: mixed towards this colour, at
    // about this alpha, counting only what stands further than the pull in front of them.
    glm::vec4 silhouetteTint{0.2f, 0.5f, 1.0f, 0.85f};
    float silhouettePullMeters = 0.5f;
    float fadeAlpha = 0.0f;  // full-screen overlay on top of everything
    glm::vec3 fadeColour{0.0f};

    // Empties every list, keeps their capacity.
    void Clear();
};

struct RenderStats {
    int drawCalls = 0;            // every pass
    int shadowDrawCalls = 0;      // of those, the shadow map's
    int opaqueDrawCalls = 0;      // the lit opaque meshes' (silhouette-flagged ones included)
    int silhouetteDrawCalls = 0;  // the flat pass that shows flagged meshes through others
    int64_t triangles = 0;
    int meshInstancesDrawn = 0;
    int meshInstancesCulled = 0;
    int meshUploads = 0;              // meshes (re)uploaded this frame
    int64_t meshBytesUploaded = 0;    // vertex + index bytes of those uploads
    int64_t streamBytesUploaded = 0;  // per-frame instance, particle, text and UI data
    float renderScale = 1.0f;         // the scale the 3D scene was drawn at
};

}  // namespace floe
