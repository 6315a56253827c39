#pragma once
// The renderer. The CPU half (always built, also headless): procedural meshes, the draw list,
// camera and frustum maths, font atlas baking and glyph layout, sprite shapes, PNG writing.
// The GL half (built when FLOE_GL is defined): Renderer, which draws a DrawList with
// OpenGL ES 3.0 / WebGL 2.
//
// Axes: +X right, +Y up, +Z forward (left-handed). Triangles wind clockwise seen from outside,
// which is cross(b - a, c - a) pointing outwards.

#include <cstdint>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_precision.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/data/data.hpp"

namespace floe {

class VoxelGrid;
struct VoxelMeshPiece;

// ---------------------------------------------------------------------------------------------
// Meshes

struct Vertex {
    glm::vec3 position{0.0f};            // metres, mesh space
    glm::vec3 normal{0.0f, 1.0f, 0.0f};  // unit length
    glm::vec2 uv{0.0f};
};

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // three per triangle
    glm::vec3 boundsMin{0.0f};      // axis-aligned bounds of the vertices, mesh space
    glm::vec3 boundsMax{0.0f};

    size_t TriangleCount() const { return indices.size() / 3; }
    // Recomputes boundsMin/boundsMax from the vertices (zero box when empty).
    void ComputeBounds();
    // Bytes a GPU upload of this mesh costs (vertices + indices).
    size_t UploadBytes() const {
        return vertices.size() * sizeof(Vertex) + indices.size() * sizeof(uint32_t);
    }
};

// Identifies a mesh for the renderer's GPU cache. Ids are never reused within a process.
using MeshId = uint64_t;
MeshId NewMeshId();

// Primitives, centred on the origin. Sizes in metres; segment counts are clamped to sane minima.
Mesh MakeBox(glm::vec3 halfExtents);
// A box whose edges are rounded with `radiusMeters` (clamped to the smallest half extent).
Mesh MakeRoundedBox(glm::vec3 halfExtents, float radiusMeters, int segments = 4);
Mesh MakeSphere(float radiusMeters, int segments = 24, int rings = 16);
// Axis along Y, from -height/2 to +height/2, with both caps.
Mesh MakeCylinder(float radiusMeters, float heightMeters, int segments = 24);
// Base at -height/2, apex at +height/2.
Mesh MakeCone(float radiusMeters, float heightMeters, int segments = 24);
// Total height along Y including both half-spheres (at least 2 * radius).
Mesh MakeCapsule(float radiusMeters, float heightMeters, int segments = 24, int rings = 8);
// Flat grid in XZ facing +Y, `subdivisions` cells per side.
Mesh MakePlane(glm::vec2 sizeMeters, int subdivisions = 1);

enum class PrimitiveKind { Box, RoundedBox, Sphere, Cylinder, Cone, Capsule, Plane };
// Parameters of a primitive: `size` is the full extent along X, Y, Z (metres); `radiusMeters`
// rounds the box's edges; `segments` is the tessellation.
struct PrimitiveParams {
    PrimitiveKind kind = PrimitiveKind::Box;
    glm::vec3 size{1.0f};
    float radiusMeters = 0.1f;
    int segments = 16;
    bool operator==(const PrimitiveParams&) const = default;
};
// Builds the primitive; cylinder, cone and capsule use size.x as the diameter and size.y as the
// height; sphere uses size.x as the diameter; plane uses size.x by size.z.
Mesh MakePrimitive(const PrimitiveParams& params);
// Parses "box", "roundedBox", "sphere", "cylinder", "cone", "capsule", "plane".
std::optional<PrimitiveKind> ParsePrimitiveKind(std::string_view name);
std::string_view PrimitiveKindName(PrimitiveKind kind);

// ---------------------------------------------------------------------------------------------
// Camera, frustum

struct CameraView {
    glm::vec3 positionWorld{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // local +Z is the viewing direction
    float verticalFovDegrees = 60.0f;
    float nearMeters = 0.1f;
    float farMeters = 500.0f;
};

glm::mat4 ViewMatrix(const CameraView& camera);
// GL clip space (depth -1..1); aspect = width / height.
glm::mat4 ProjectionMatrix(const CameraView& camera, float aspect);
// World point to framebuffer pixels (origin top-left); nothing when behind the camera.
std::optional<glm::vec2> WorldToScreenPixels(const CameraView& camera, glm::ivec2 viewportPixels,
                                             glm::vec3 world);

struct Frustum {
    glm::vec4 planes[6];  // inward normals (xyz) and offset (w): inside when dot(n, p) + w >= 0
    bool IntersectsSphere(glm::vec3 centre, float radius) const;
    bool IntersectsBox(glm::vec3 boundsMin, glm::vec3 boundsMax) const;
};
// Planes of a view-projection matrix (GL clip space).
Frustum FrustumFromMatrix(const glm::mat4& viewProjection);
// World-space bounds of a mesh-space box under a model matrix.
void TransformBounds(const glm::mat4& model, glm::vec3 boundsMin, glm::vec3 boundsMax,
                     glm::vec3& outMin, glm::vec3& outMax);

// ---------------------------------------------------------------------------------------------
// Images

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes per pixel
    glm::u8vec4 Pixel(int x, int y) const;
};
// Writes a PNG. False with one line in `error` naming the file when it cannot be written.
bool WritePng(const std::string& path, const Image& image, std::string* error = nullptr);

// ---------------------------------------------------------------------------------------------
// Text

// One glyph of the atlas. Pixel values are at the atlas' bake size; the atlas holds signed
// distance fields, so it scales to any size.
struct GlyphInfo {
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};  // atlas texture coordinates (v down)
    glm::vec2 offsetPixels{0.0f};        // quad's top-left from the pen on the baseline (y down)
    glm::vec2 sizePixels{0.0f};          // quad size
    float advancePixels = 0.0f;
};

struct FontAtlas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> distance;  // one byte per texel: 128 on the outline, larger inside
    float bakePixelHeight = 0.0f;   // line height the metrics refer to
    float ascentPixels = 0.0f;
    float descentPixels = 0.0f;  // negative
    float lineGapPixels = 0.0f;
    float distanceRangePixels = 0.0f;  // texels from the outline at which the field saturates
    std::unordered_map<char32_t, GlyphInfo> glyphs;
    char32_t fallback = U'?';

    const GlyphInfo* Find(char32_t codepoint) const;
    float LineHeightPixels() const { return ascentPixels - descentPixels + lineGapPixels; }
};

// Bakes printable ASCII, Latin-1 and a few symbols. Nothing, with one line in `error`, on bad data.
std::optional<FontAtlas> BakeFontAtlas(std::span<const uint8_t> ttf, float bakePixelHeight,
                                       std::string* error);
// Reads the file and bakes it; the error line names the file. A baked atlas file (see below) is
// read as it is, at the size it was baked at.
std::optional<FontAtlas> LoadFontAtlas(const std::string& path, float bakePixelHeight,
                                       std::string* error);
// A baked atlas as one file, so that a build bakes the font once (the browser build loads that
// instead of baking at start). The same atlas always gives the same bytes.
std::vector<uint8_t> SerializeFontAtlas(const FontAtlas& atlas);
// Nothing, with one line in `error`, for bytes that are not a whole, consistent atlas file.
std::optional<FontAtlas> ParseFontAtlas(std::span<const uint8_t> bytes, std::string* error);
// Whether the bytes start as a baked atlas file does.
bool IsFontAtlasFile(std::span<const uint8_t> bytes);
// The font copied into the build's data (or the web data); falls back to the system copy.
std::string DefaultFontPath();

enum class TextAlign { Left, Center, Right };

struct GlyphQuad {
    glm::vec2 minPixels{0.0f}, maxPixels{0.0f};  // relative to the text box's top-left, y down
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};
};

struct TextLayout {
    std::vector<GlyphQuad> quads;
    glm::vec2 sizePixels{0.0f};  // width of the widest line, height of all lines
    int lineCount = 0;
};

// Lays out UTF-8 text ('\n' breaks lines) at `sizePixels` line height. `maxWidthPixels` > 0 wraps
// at spaces. Invalid UTF-8 bytes and unknown characters become the atlas' fallback glyph.
TextLayout LayoutText(const FontAtlas& font, std::string_view utf8, float sizePixels,
                      TextAlign align = TextAlign::Left, float maxWidthPixels = 0.0f);
// Decodes UTF-8; each invalid byte gives U+FFFD (not in the atlas, so drawn as the fallback).
std::u32string DecodeUtf8(std::string_view utf8);

// ---------------------------------------------------------------------------------------------
// Sprite shapes (UI images and world sprites)

enum class SpriteShape : uint8_t {
    Solid,        // the whole rectangle
    Circle,       // ellipse filling the rectangle
    Ring,         // circle outline, `strokePixels` thick
    RoundedRect,  // corners rounded by `cornerRadiusPixels`
    Coin,         // icons: drawn from the sprite atlas, square, tinted by the colour
    WoodBox,
    Gear,
    Arrow,  // points up (+V towards the top) before rotation
    Count
};
// Parses "solid", "circle", "ring", "roundedRect", "coin", "woodBox", "gear", "arrow".
std::optional<SpriteShape> ParseSpriteShape(std::string_view name);
std::string_view SpriteShapeName(SpriteShape shape);

// Icon coverage and shade at uv in [0,1]^2 (v down): x = alpha, y = brightness multiplier.
// Also used to bake the icon atlas and the web app icons.
glm::vec2 IconSample(SpriteShape shape, glm::vec2 uv);
// Bakes the icons (Coin..Arrow) side by side, `cellPixels` square each, 4x supersampled.
Image BakeIconAtlas(int cellPixels);
// Index of an icon in the atlas, or -1 for shapes drawn analytically.
int IconAtlasIndex(SpriteShape shape);

enum class FillMethod : uint8_t { None, Horizontal, Vertical, Radial360 };
// Horizontal: from Left or Right; Vertical: from Bottom or Top; Radial360: clockwise from Top
// (Bottom/Left/Right start there instead).
enum class FillOrigin : uint8_t { Left, Right, Bottom, Top };

// ---------------------------------------------------------------------------------------------
// The draw list: everything one frame shows, as plain data.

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
    MeshDefaultFlags = MeshCastShadow | MeshReceiveShadow,
};

using TextureId = uint32_t;  // 0 = no texture

struct MeshInstance {
    MeshId meshId = 0;
    uint64_t meshVersion = 0;    // the renderer re-uploads when this changes
    const Mesh* mesh = nullptr;  // read during Draw only; null draws nothing
    glm::mat4 model{1.0f};
    glm::vec4 colour{1.0f};  // linear 0..1, alpha < 1 only shows with MeshTransparent
    TextureId texture = 0;
    uint32_t flags = MeshDefaultFlags;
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
    float fadeAlpha = 0.0f;  // full-screen overlay on top of everything
    glm::vec3 fadeColour{0.0f};

    // Empties every list, keeps their capacity.
    void Clear();
};

struct RenderStats {
    int drawCalls = 0;
    int64_t triangles = 0;
    int meshInstancesDrawn = 0;
    int meshInstancesCulled = 0;
    int meshUploads = 0;              // meshes (re)uploaded this frame
    int64_t meshBytesUploaded = 0;    // vertex + index bytes of those uploads
    int64_t streamBytesUploaded = 0;  // per-frame instance, particle, text and UI data
};

// ---------------------------------------------------------------------------------------------
// Scene side: the components that make objects visible, and the walk that turns the active
// scenes into a draw list.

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

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    CameraView camera_;
    std::vector<Extension> extensions_;
};

// Reads the rendering camera (engine/camera) and the UI canvases, images, labels and world
// labels (engine/ui) into every Fill. Lives in the library floe_render_services, which exists
// once those services build; link it where they are used. `font` (the renderer's, which must
// outlive the builder) measures world labels to keep them whole on screen; without it their
// width is estimated.
void AddCameraAndUiExtensions(SceneDrawBuilder& builder, const FontAtlas* font = nullptr);

// Voxel surfaces: merges a grid's mesh pieces (grid units) into region meshes placed by
// `gridToWorld`. One region holds `regionChunks` chunks, so an island costs a few draw calls
// instead of one per chunk; a carve rebuilds and re-uploads only the regions whose pieces
// changed. SceneDrawBuilder keeps one per active VoxelVolume.
class VoxelMeshCache {
  public:
    explicit VoxelMeshCache(glm::ivec3 regionChunks = {4, 2, 4});
    // Appends one instance per region that has triangles. `flags` as in MeshInstance.
    void Append(const VoxelGrid& grid, const glm::mat4& gridToWorld, glm::vec4 colour,
                uint32_t flags, DrawList& list);
    size_t RegionCount() const { return regions_.size(); }
    // Regions rebuilt by the last Append.
    int RegionsRebuilt() const { return regionsRebuilt_; }

  private:
    struct Source {
        glm::ivec3 chunk;
        uint64_t version;
        bool operator==(const Source&) const = default;
    };
    struct Region {
        glm::ivec3 key{0};
        std::vector<Source> sources;  // the pieces merged into `mesh`, sorted
        MeshId id = 0;
        uint64_t version = 0;
        Mesh mesh;
        bool seen = false;
    };
    glm::ivec3 regionChunks_;
    std::vector<Region> regions_;
    int regionsRebuilt_ = 0;
};
// One voxel piece as a render mesh (indices widened, uv = 0).
Mesh MeshFromVoxelPiece(const VoxelMeshPiece& piece);

#if defined(FLOE_GL)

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

#endif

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
