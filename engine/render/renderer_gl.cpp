/*
 * Draws a DrawList through OpenGL ES 3. Each frame the mesh instances are uploaded where needed,
 * culled and sorted into instanced batches, and then the passes run in a fixed order: shadows,
 * opaque, water, transparent, particles, world sprites, upscaling when scaled, and the UI. The
 * passes hand GL state on to one another (blending, depth writes, culling, the mesh program's
 * uniforms), so moving one changes the others. Font, icons and texture images stay in CPU memory
 * so that a new context can be filled again after a loss. Drawing starts once Init has succeeded,
 * with the GL context current.
 */
#if defined(FLOE_GL)

#include "engine/render/renderer_gl.hpp"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>
#include <limits>
#include <string>

#include "engine/core/core.hpp"
#include "engine/render/shaders_gl.hpp"

namespace floe {

namespace {

// The sea is a lattice of this many cells a side over its square, drawn as patches of
// kWaterPatchCells cells where it is in view; the vertices sit where the whole lattice would
// put them, so the waves look the same whatever part is drawn.
constexpr int kWaterGridCells = 96;
constexpr int kWaterPatchCells = 16;
// The division must leave no remainder: 96 / 16 gives 6 patches a side, and 6 * 16 covers the 96
// cells again. With a remainder, the patch size in metres and the cell size in WaterPass would no
// longer agree.
constexpr int kWaterPatches = kWaterGridCells / kWaterPatchCells;
// A mesh that stays out of the draw list this many frames leaves the GPU.
constexpr uint64_t kMeshEvictFrames = 600;
// Goes into shape.x of a glyph's vertices, the slot where rectangles and world sprites put their
// SpriteShape as a float.
constexpr float kGlyphKind = 15.0f;
// A batch of instances whose matrices mirror (negative determinant): their triangles wind the
// other way on screen.
constexpr uint32_t kMirroredBatch = 1u << 31;

// One record of the instance buffer. DrawBatches points attributes 3 to 6 at the four matrix
// columns, counted from the start of the record, and attribute 7 at the colour. The model must
// therefore stay the first field.
struct InstanceData {
    glm::mat4 model;
    glm::vec4 colour;
};

// Four of these make a quad. Only position and local differ between its corners; the rest is
// repeated on each, so that quads of different shapes, icons and text can go out in a single draw.
struct SpriteVertex {
    glm::vec3 position;
    // Runs from 0 to 1 across the whole quad, x to the right and y down. A quad cut by a partial
    // fill carries just the part that it shows.
    glm::vec2 local;
    glm::vec4 uvRect;
    glm::u8vec4 colour;
    // Shape number, then a length that depends on the shape (stroke or corner radius), then the
    // width and height of the uncut quad: pixels in the UI, metres in the world, 1 by 1 for
    // glyphs.
    glm::vec4 shape;
    // x is 1 for a radial fill, y the filled amount, z where a radial fill starts in turns, and w
    // the outline width of glyphs in atlas texels.
    glm::vec4 fill;
    glm::u8vec4 outline;
};

struct ParticleData {
    glm::vec4 positionSize;
    glm::vec4 colour;
    // x is the angle in radians; y is 1 for a circle and 0 for any other shape.
    glm::vec2 rotationShape;
};

// Rounds to the nearest byte, since the cast cuts off the fraction: 0.5 becomes 127.5 + 0.5 = 128.
// Clamping first keeps the largest value at 255.5, which still casts to 255.
glm::u8vec4 ToBytes(glm::vec4 colour) {
    const glm::vec4 c = glm::clamp(colour, 0.0f, 1.0f) * 255.0f + 0.5f;
    return {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b),
            static_cast<uint8_t>(c.a)};
}

// The GPU copy of one mesh id. Its version is compared with the instance's to choose between doing
// nothing, patching ranges and uploading in full.
struct GpuMesh {
    GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0;
    GLsizei indexCount = 0;
    size_t vertexCount = 0;
    int64_t triangles = 0;  // that show: padding in meshes rewritten in place aside
    uint64_t version = 0;
    // Stamped by Prepare before culling, so a mesh counts as used while it is in the draw list,
    // whether or not the camera sees it.
    uint64_t lastUsedFrame = 0;
    // In model space. SortMeshes transforms them by each instance's matrix.
    glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
};

struct Program {
    GLuint id = 0;
    // Locations belong to one linked program, so Compile empties the map before it links another.
    std::unordered_map<std::string, GLint> uniforms;
    // Asks GL once for each name and remembers the answer, -1 included. GL ignores writes to
    // location -1, which lets shared code such as SetLightingUniforms set a uniform that one of
    // the programs does not use.
    GLint operator[](const char* name) {
        auto it = uniforms.find(name);
        if (it != uniforms.end()) return it->second;
        const GLint location = glGetUniformLocation(id, name);
        uniforms.emplace(name, location);
        return location;
    }
};

struct Texture {
    GLuint id = 0;
    // Kept after the upload because it is the source for CreateGlObjects when the texture was made
    // before Init or the context was lost.
    Image image;
};

// A possible shadow caster, set aside until every mesh has been seen: whether its shadow matters
// depends on the lowest receiver. The index refers to the draw list's meshes.
struct Caster {
    glm::vec3 worldMin, worldMax;
    size_t index;
};

// Which instances share one instanced draw.
struct BatchKey {
    MeshId mesh;
    TextureId texture;
    uint32_t flags;
    // Compares the same three fields as ==, so sorting puts equal keys side by side. BuildBatches
    // needs that, as it looks at the last batch only.
    bool operator<(const BatchKey& o) const {
        if (mesh != o.mesh) return mesh < o.mesh;
        if (texture != o.texture) return texture < o.texture;
        return flags < o.flags;
    }
    bool operator==(const BatchKey&) const = default;
};

// A run of consecutive records in the shared `instances` array that goes out in one draw call.
struct Batch {
    BatchKey key;
    size_t firstInstance = 0;
    size_t instanceCount = 0;
    float nearestMeters = 0.0f;  // of its instances, from the camera
};

}  // namespace

// Returns the linked program, or 0 with the reason in `error` if the caller passed one. The
// shaders made so far are deleted on the way out of a failure, so a caller has nothing to clean
// up.
uint32_t CompileShaderProgram(std::string_view name, const std::string& vertexSource,
                              const std::string& fragmentSource, std::string* error) {
    // Cuts a driver log down to one line for the message: "bad type\nmore\n" gives "bad type". A
    // log without a line break is kept whole, because find then returns npos.
    auto firstLine = [](const char* log) {
        std::string text(log);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text.substr(0, text.find('\n'));
    };
    auto fail = [&](const std::string& what) -> uint32_t {
        if (error) *error = "render: shader '" + std::string(name) + "' " + what;
        return 0;
    };
    GLuint stages[2] = {0, 0};
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    const std::string* sources[2] = {&vertexSource, &fragmentSource};
    for (int i = 0; i < 2; ++i) {
        stages[i] = glCreateShader(kinds[i]);
        // On the second turn of the loop the vertex shader already exists and has to be deleted
        // before leaving.
        if (!stages[i]) {
            if (stages[0]) glDeleteShader(stages[0]);
            return fail("could not be created: no current GL context");
        }
        const char* text = sources[i]->c_str();
        glShaderSource(stages[i], 1, &text, nullptr);
        glCompileShader(stages[i]);
        GLint ok = GL_FALSE;
        glGetShaderiv(stages[i], GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {0};
            glGetShaderInfoLog(stages[i], sizeof log, nullptr, log);
            for (GLuint stage : stages)
                if (stage) glDeleteShader(stage);
            return fail(std::string("(") + (i == 0 ? "vertex" : "fragment") +
                        ") failed to compile: " + firstLine(log));
        }
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, stages[0]);
    glAttachShader(program, stages[1]);
    glLinkProgram(program);
    // A shader that is attached to a program is only marked here and goes away with the program,
    // so neither outcome of the link needs to deal with the shaders again.
    glDeleteShader(stages[0]);
    glDeleteShader(stages[1]);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {0};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        glDeleteProgram(program);
        return fail("failed to link: " + firstLine(log));
    }
    return program;
}

// Everything behind the Renderer interface. A GL name of 0 means that the object does not exist.
// Drawing needs `ready`, set once the GL objects were built, and not `contextLost`, which says
// that those objects went with their context.
struct Renderer::Impl {
    RendererConfig config;
    std::string error;
    bool ready = false;
    bool contextLost = false;
    // Used for more than the first upload: text is laid out from it every frame, and the font
    // texture is built from it again in a new context.
    std::optional<FontAtlas> font;
    Image icons;

    Program meshProgram, depthProgram, waterProgram, spriteProgram, particleProgram,
        silhouetteProgram, upscaleProgram;
    // Below full scale the 3D scene is drawn into a corner of this target, then stretched.
    float renderScale = 1.0f;
    GLuint sceneFramebuffer = 0, sceneColour = 0, sceneDepth = 0, emptyVao = 0;
    glm::ivec2 sceneTargetSize{0};
    // Remembers the failure, so that a target the driver refuses is not built, and warned about,
    // again every frame.
    bool sceneTargetFailed = false;
    GLuint instanceBuffer = 0, spriteBuffer = 0, spriteIndexBuffer = 0, particleBuffer = 0,
           quadBuffer = 0;
    GLuint spriteVao = 0, particleVao = 0, waterVao = 0, waterVertexBuffer = 0,
           waterIndexBuffer = 0;
    GLsizei waterIndexCount = 0;
    GLuint shadowTexture = 0, shadowFramebuffer = 0, fontTexture = 0, iconTexture = 0,
           whiteTexture = 0;
    std::unordered_map<MeshId, GpuMesh> meshes;
    std::unordered_map<TextureId, Texture> textures;
    // Ids count up from 1 and are not handed out twice. 0 is what CreateTexture returns on
    // failure, so it must never name a texture.
    TextureId nextTexture = 1;
    uint64_t frame = 0;
    size_t spriteIndexCapacityQuads = 0;
    RenderStats stats;
    // Ids already reported by WarnNullMesh, so that a mesh missing in every frame is logged once.
    std::vector<MeshId> warnedNullMeshes;

    // Per-frame scratch, kept to avoid reallocating.
    std::vector<InstanceData> instances;
    // Each batch refers to its records by their position in `instances`. The four lists share that
    // array, and with it one upload a frame.
    std::vector<Batch> opaqueBatches, silhouetteBatches, shadowBatches, transparentBatches;
    // Pairs of batch key and index into the draw list's meshes, from which BuildBatches makes the
    // lists above.
    std::vector<std::pair<BatchKey, size_t>> opaqueItems, silhouetteItems, shadowItems,
        transparentKeys;
    std::vector<std::pair<float, size_t>> transparentItems;
    std::vector<Caster> casters;
    std::vector<float> nearest;  // per draw list mesh: its bounds' distance from the camera
    std::vector<SpriteVertex> worldSprites, uiSprites;
    std::vector<ParticleData> particles;

    // Returns false so that a failing step can store its message, log it and leave in a single
    // return statement.
    bool Fail(std::string message) {
        error = std::move(message);
        Log::Error(error);
        return false;
    }

    bool Compile(Program& program, const char* name, const std::string& vertexSource,
                 const std::string& fragmentSource) {
        std::string why;
        program.uniforms.clear();
        program.id = CompileShaderProgram(name, vertexSource, fragmentSource, &why);
        return program.id ? true : Fail(why);
    }

    GLuint MakeTexture(const Image& image, bool mipmaps, bool repeat) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, image.rgba.data());
        // The filter has to follow the same flag as glGenerateMipmap below: with a mipmap filter
        // but no levels, the texture would be incomplete and sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        return id;
    }

    // Builds every GL object that does not depend on a draw list, for Init and again for a new
    // context. Font and icons must be there already. A shader that fails ends it with false and a
    // message; a shadow framebuffer that fails merely leaves shadows off.
    bool CreateGlObjects() {
        const std::string fragmentHeader = "#version 300 es\nprecision highp float;\n";
        const std::string instanced = shaders::kInstancedMeshInputs;
        // The || chain stops at the first program that fails, so the stored error names that one.
        // GLSL wants #version on the first line and functions declared before use, which fixes the
        // order in which the source pieces are joined.
        if (!Compile(meshProgram, "mesh", instanced + shaders::kMeshVertexBody,
                     fragmentHeader + shaders::kLightingCommon + shaders::kMeshFragmentBody) ||
            !Compile(depthProgram, "shadow depth", shaders::kDepthVertex,
                     shaders::kDepthFragment) ||
            !Compile(waterProgram, "water",
                     std::string("#version 300 es\n") + shaders::kWaveFunction +
                         shaders::kWaterVertexBody,
                     fragmentHeader + shaders::kLightingCommon + shaders::kWaveFunction +
                         shaders::kWaterFragmentBody) ||
            !Compile(spriteProgram, "sprite", shaders::kSpriteVertex, shaders::kSpriteFragment) ||
            !Compile(particleProgram, "particle", shaders::kParticleVertex,
                     shaders::kParticleFragment) ||
            !Compile(silhouetteProgram, "silhouette", instanced + shaders::kSilhouetteVertexBody,
                     shaders::kSilhouetteFragment) ||
            !Compile(upscaleProgram, "upscale", shaders::kUpscaleVertex, shaders::kUpscaleFragment))
            return false;

        glGenBuffers(1, &instanceBuffer);
        glGenBuffers(1, &spriteBuffer);
        glGenBuffers(1, &spriteIndexBuffer);
        glGenBuffers(1, &particleBuffer);
        glGenBuffers(1, &quadBuffer);
        // The index buffer is new and empty. Without this reset after a context loss, DrawSprites
        // would believe the old quads were still in it and draw from nothing.
        spriteIndexCapacityQuads = 0;

        // Sprites: one interleaved stream, indexed quads.
        glGenVertexArrays(1, &spriteVao);
        glBindVertexArray(spriteVao);
        glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer);
        // The element buffer binding is stored in the vertex array that is bound. DrawSprites
        // relies on this: binding spriteVao is enough both to draw with these indices and to
        // refill them.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, spriteIndexBuffer);
        const auto stride = static_cast<GLsizei>(sizeof(SpriteVertex));
        auto attribute = [&](GLuint index, GLint count, GLenum type, GLboolean normalised,
                             size_t offset) {
            glEnableVertexAttribArray(index);
            glVertexAttribPointer(index, count, type, normalised, stride,
                                  reinterpret_cast<const void*>(offset));
        };
        attribute(0, 3, GL_FLOAT, GL_FALSE, offsetof(SpriteVertex, position));
        attribute(1, 2, GL_FLOAT, GL_FALSE, offsetof(SpriteVertex, local));
        attribute(2, 4, GL_FLOAT, GL_FALSE, offsetof(SpriteVertex, uvRect));
        // GL_TRUE makes the shader see bytes as 0 to 1, undoing the scaling by 255 in ToBytes.
        attribute(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(SpriteVertex, colour));
        attribute(4, 4, GL_FLOAT, GL_FALSE, offsetof(SpriteVertex, shape));
        attribute(5, 4, GL_FLOAT, GL_FALSE, offsetof(SpriteVertex, fill));
        attribute(6, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(SpriteVertex, outline));

        // Particles: a static quad plus one instance record each.
        const float corners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
        glGenVertexArrays(1, &particleVao);
        glBindVertexArray(particleVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        // An attribute pointer remembers the array buffer bound at the time of the call. Attribute
        // 0 above stays with the quad's corners, and the three below read the particle records.
        glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
        const auto particleStride = static_cast<GLsizei>(sizeof(ParticleData));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, particleStride,
                              reinterpret_cast<const void*>(offsetof(ParticleData, positionSize)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, particleStride,
                              reinterpret_cast<const void*>(offsetof(ParticleData, colour)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, particleStride,
                              reinterpret_cast<const void*>(offsetof(ParticleData, rotationShape)));
        // These three step once per particle, while the corner in attribute 0 keeps stepping once
        // per vertex.
        for (GLuint i = 1; i <= 3; ++i) glVertexAttribDivisor(i, 1);

        // Water: one patch of lattice cells (coordinates in cells), placed and displaced in the
        // shader.
        std::vector<glm::vec3> grid;
        std::vector<uint32_t> gridIndices;
        // One vertex more than cells each way: 17 * 17 = 289 vertices for 16 * 16 cells.
        for (int z = 0; z <= kWaterPatchCells; ++z)
            for (int x = 0; x <= kWaterPatchCells; ++x)
                grid.emplace_back(static_cast<float>(x), 0.0f, static_cast<float>(z));
        for (uint32_t z = 0; z < kWaterPatchCells; ++z) {
            for (uint32_t x = 0; x < kWaterPatchCells; ++x) {
                // The corners of one cell: b follows a in x, and d and c are the same two a row
                // further in z. With 17 vertices a row, the first cell has a = 0, b = 1, d = 17, c
                // = 18 and gives the triangles 0 17 18 and 0 18 1.
                const uint32_t a = z * (kWaterPatchCells + 1) + x, b = a + 1,
                               c = a + kWaterPatchCells + 2, d = a + kWaterPatchCells + 1;
                gridIndices.insert(gridIndices.end(), {a, d, c, a, c, b});
            }
        }
        waterIndexCount = static_cast<GLsizei>(gridIndices.size());
        glGenVertexArrays(1, &waterVao);
        glBindVertexArray(waterVao);
        glGenBuffers(1, &waterVertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, waterVertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(grid.size() * sizeof(glm::vec3)),
                     grid.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glGenBuffers(1, &waterIndexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, waterIndexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(gridIndices.size() * sizeof(uint32_t)),
                     gridIndices.data(), GL_STATIC_DRAW);
        // No vertex array stays bound, because a later element buffer binding would otherwise be
        // written into this one.
        glBindVertexArray(0);

        // Shadow map: a depth texture compared in the shader.
        const int shadowSize = std::clamp(config.shadowMapSizePixels, 256, 4096);
        glGenTextures(1, &shadowTexture);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Makes a lookup return the result of a comparison instead of the depth: lit where the
        // reference is no further than the stored depth. With linear filtering the results of
        // neighbouring texels can be blended, which softens the edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFramebuffer);
        // The caller may have a framebuffer of its own bound, so the binding is read and put back
        // rather than set to 0.
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture,
                               0);
        // There is no colour attachment, so colour output and reads are switched off. Both
        // settings belong to this framebuffer object and do not affect the others.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        const bool shadowOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        if (!shadowOk) {
            Log::Warning(
                "render: the shadow map framebuffer is incomplete; drawing without shadows");
            // Draw tests this name for 0 to turn shadows off for the frame. The texture itself
            // stays and is still bound for the lit programs.
            glDeleteFramebuffers(1, &shadowFramebuffer);
            shadowFramebuffer = 0;
        }

        // Font distance field (one channel), icons, and a white texel for untextured draws.
        glGenTextures(1, &fontTexture);
        glBindTexture(GL_TEXTURE_2D, fontTexture);
        // This image has one byte a texel, so a row may be of any length. With the default
        // alignment of 4, a row 5 bytes wide would be read as 8 and the following rows would slip.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font->width, font->height, 0, GL_RED,
                     GL_UNSIGNED_BYTE, font->distance.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        iconTexture = MakeTexture(icons, true, false);
        Image white;
        white.width = white.height = 1;
        white.rgba = {255, 255, 255, 255};
        whiteTexture = MakeTexture(white, false, true);
        // Textures created before Init or kept through a context loss have an image but no GL
        // object until here.
        for (auto& [id, texture] : textures) texture.id = MakeTexture(texture.image, true, true);
        return true;
    }

    // Zeroes the names without calling GL, for a context that is already gone: there the old
    // numbers mean nothing, and in a new context they could name other objects. Mesh records are
    // dropped whole, since the next draw list uploads them again, while textures keep their image
    // and lose just the id.
    void ForgetGlObjects() {
        meshProgram = depthProgram = waterProgram = spriteProgram = particleProgram =
            silhouetteProgram = upscaleProgram = Program{};
        sceneFramebuffer = sceneColour = sceneDepth = emptyVao = 0;
        sceneTargetSize = glm::ivec2(0);
        instanceBuffer = spriteBuffer = spriteIndexBuffer = particleBuffer = quadBuffer = 0;
        spriteVao = particleVao = waterVao = waterVertexBuffer = waterIndexBuffer = 0;
        shadowTexture = shadowFramebuffer = fontTexture = iconTexture = whiteTexture = 0;
        meshes.clear();
        for (auto& [id, texture] : textures) texture.id = 0;
    }

    // Needs the context current. GL ignores the name 0 when deleting, so objects that were not
    // made do no harm in the arrays. Forgetting the names at the end prevents a second deletion.
    void DeleteGlObjects() {
        for (Program* program : {&meshProgram, &depthProgram, &waterProgram, &spriteProgram,
                                 &particleProgram, &silhouetteProgram, &upscaleProgram})
            if (program->id) glDeleteProgram(program->id);
        const GLuint buffers[] = {instanceBuffer,  spriteBuffer, spriteIndexBuffer,
                                  particleBuffer,  quadBuffer,   waterVertexBuffer,
                                  waterIndexBuffer};
        glDeleteBuffers(static_cast<GLsizei>(std::size(buffers)), buffers);
        const GLuint arrays[] = {spriteVao, particleVao, waterVao};
        glDeleteVertexArrays(3, arrays);
        for (auto& [id, mesh] : meshes) DeleteMesh(mesh);
        const GLuint ownTextures[] = {shadowTexture, fontTexture, iconTexture, whiteTexture};
        glDeleteTextures(4, ownTextures);
        for (auto& [id, texture] : textures)
            if (texture.id) glDeleteTextures(1, &texture.id);
        if (shadowFramebuffer) glDeleteFramebuffers(1, &shadowFramebuffer);
        DeleteSceneTarget();
        if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
        ForgetGlObjects();
    }

    // Frees the GL objects but leaves the map entry to the caller: EvictUnused erases it, and
    // DeleteGlObjects clears the whole map afterwards.
    static void DeleteMesh(GpuMesh& mesh) {
        glDeleteVertexArrays(1, &mesh.vao);
        glDeleteBuffers(1, &mesh.vertexBuffer);
        glDeleteBuffers(1, &mesh.indexBuffer);
    }

    // Uploads a mesh the first time its id is seen and again whenever its version changes; a
    // mesh rewritten in place from the version held has only its changed ranges uploaded.
    GpuMesh* Prepare(const MeshInstance& instance) {
        auto it = meshes.find(instance.meshId);
        // The version alone decides. Vertices changed without a new meshVersion are not noticed,
        // and the old copy goes on being drawn.
        if (it != meshes.end() && it->second.version == instance.meshVersion) {
            it->second.lastUsedFrame = frame;
            return &it->second;
        }
        const Mesh& source = *instance.mesh;
        // Patching comes first because it uploads less. If Patch refuses, it has changed nothing,
        // and the code below replaces both buffers in full.
        if (it != meshes.end() && Patch(it->second, instance)) return &it->second;
        // Indices past the vertices would make the driver read outside the buffer: such a mesh is
        // uploaded empty, with one warning.
        const bool valid =
            source.indices.size() % 3 == 0 &&
            std::all_of(source.indices.begin(), source.indices.end(),
                        [&](uint32_t index) { return index < source.vertices.size(); });
        static const Mesh kEmpty;
        if (!valid)
            Log::Warning("render: mesh " + std::to_string(instance.meshId) +
                         " has indices past its vertices; not drawn");
        const Mesh& mesh = valid ? source : kEmpty;
        // A new id gets a zeroed record here, so a vao of 0 marks the first upload.
        GpuMesh& gpu = meshes[instance.meshId];
        if (!gpu.vao) {
            glGenVertexArrays(1, &gpu.vao);
            glGenBuffers(1, &gpu.vertexBuffer);
            glGenBuffers(1, &gpu.indexBuffer);
            // Attribute pointers refer to the buffer's name and not to its storage. They are set
            // once, and later glBufferData calls may change the size freely.
            glBindVertexArray(gpu.vao);
            glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
            const auto stride = static_cast<GLsizei>(sizeof(Vertex));
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offsetof(Vertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offsetof(Vertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offsetof(Vertex, uv)));
            glEnableVertexAttribArray(8);
            glVertexAttribPointer(8, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  reinterpret_cast<const void*>(offsetof(Vertex, colour)));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
            // Slots 3 to 7 carry the instance's matrix columns and colour, one step per instance.
            // Their pointers are missing here because they differ from batch to batch; DrawBatches
            // sets them just before each draw.
            for (GLuint i = 3; i <= 7; ++i) {
                glEnableVertexAttribArray(i);
                glVertexAttribDivisor(i, 1);
            }
        } else {
            glBindVertexArray(gpu.vao);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
        }
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)),
                     mesh.vertices.data(), GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
        gpu.indexCount = static_cast<GLsizei>(mesh.indices.size());
        gpu.vertexCount = mesh.vertices.size();
        // An update brings its own count, which leaves padding out. Without one, or for a refused
        // mesh, the triangles of what was uploaded are counted.
        gpu.triangles = static_cast<int64_t>(valid && instance.update ? instance.update->triangles
                                                                      : mesh.TriangleCount());
        gpu.version = instance.meshVersion;
        gpu.lastUsedFrame = frame;
        gpu.boundsMin = mesh.boundsMin;
        gpu.boundsMax = mesh.boundsMax;
        ++stats.meshUploads;
        stats.meshBytesUploaded += static_cast<int64_t>(mesh.UploadBytes());
        return &gpu;
    }

    // The ranges of `instance.update` into buffers that hold its base version. False (nothing
    // done) when the update does not apply: another version held, other sizes, a range outside.
    bool Patch(GpuMesh& gpu, const MeshInstance& instance) {
        const MeshUpdate* update = instance.update;
        const Mesh& mesh = *instance.mesh;
        // The ranges hold just the differences from baseVersion. With version 5 held and an update
        // based on 6, the buffers would end up as a mix, so the update is refused. The sizes must
        // match because glBufferSubData cannot grow a buffer; that also refuses a patch onto a
        // non-empty mesh that had been uploaded empty for bad indices.
        if (!update || gpu.version != update->baseVersion ||
            gpu.vertexCount != mesh.vertices.size() ||
            static_cast<size_t>(gpu.indexCount) != mesh.indices.size())
            return false;
        // A range may end exactly at the size: first 90 with count 10 fits into 100 elements,
        // first 91 does not.
        auto inside = [](const MeshUpdate::Range& r, size_t size) {
            return static_cast<size_t>(r.first) + r.count <= size;
        };
        // The checks are finished before the first GL call, so a refused update leaves the buffers
        // whole for the full upload that follows.
        for (const MeshUpdate::Range& r : update->vertexRanges)
            if (!inside(r, mesh.vertices.size())) return false;
        // Rewritten indices must obey the rule that Prepare applies to a whole mesh. Those outside
        // the ranges were checked when they were uploaded, and the vertex count has not changed
        // since.
        for (const MeshUpdate::Range& r : update->indexRanges) {
            if (!inside(r, mesh.indices.size())) return false;
            for (uint32_t i = r.first; i < r.first + r.count; ++i)
                if (mesh.indices[i] >= mesh.vertices.size()) return false;
        }
        // With a mesh's vertex array still bound, the element buffer binding further down would be
        // stored in that array and give it the wrong indices.
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
        for (const MeshUpdate::Range& r : update->vertexRanges) {
            const auto bytes = static_cast<GLsizeiptr>(r.count * sizeof(Vertex));
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(r.first * sizeof(Vertex)), bytes,
                            mesh.vertices.data() + r.first);
            stats.meshBytesUploaded += bytes;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
        for (const MeshUpdate::Range& r : update->indexRanges) {
            const auto bytes = static_cast<GLsizeiptr>(r.count * sizeof(uint32_t));
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER,
                            static_cast<GLintptr>(r.first * sizeof(uint32_t)), bytes,
                            mesh.indices.data() + r.first);
            stats.meshBytesUploaded += bytes;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gpu.version = instance.meshVersion;
        gpu.lastUsedFrame = frame;
        gpu.boundsMin = mesh.boundsMin;
        gpu.boundsMax = mesh.boundsMax;
        gpu.triangles = static_cast<int64_t>(update->triangles);
        ++stats.meshUploads;
        return true;
    }

    // Runs every 60 frames, so in steady drawing a mesh goes 601 to 660 frames after its last use.
    // The stamp is never ahead of `frame`, which keeps the unsigned difference from wrapping.
    void EvictUnused() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (frame - it->second.lastUsedFrame > kMeshEvictFrames) {
                DeleteMesh(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Groups instance indices into batches by key; writes their records to `instances`.
    void BuildBatches(const DrawList& list, std::vector<std::pair<BatchKey, size_t>>& items,
                      std::vector<Batch>& batches, bool keepOrder) {
        // With keepOrder the items must arrive in the order in which they are to be drawn, and
        // equal keys that are not neighbours end up in separate batches.
        if (!keepOrder)
            std::stable_sort(items.begin(), items.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        // Keys A A B A give three batches of 2, 1 and 1 instances, as only the last batch is
        // compared. A batch takes its distance from its first item, which is its nearest one only
        // if the items of a key come nearest first, as FrontToBack arranges.
        for (const auto& [key, index] : items) {
            if (batches.empty() || !(batches.back().key == key))
                batches.push_back({key, instances.size(), 0, nearest[index]});
            const MeshInstance& source = list.meshes[index];
            instances.push_back({source.model, source.colour});
            ++batches.back().instanceCount;
        }
    }

    // Every mode culls back faces (unless double-sided). Lit: the mesh program with per-batch
    // state; Flat: no other state (silhouettes); DepthOnly: nothing but the geometry (shadow
    // map: the faces towards the light are the nearest to it, so the back ones add nothing).
    enum class BatchMode { Lit, Flat, DepthOnly };

    // The caller selects the program and sets depth and blend state, and the records must already
    // be in the instance buffer. Face culling is left as the last batch needed it, so a pass that
    // wants it otherwise has to set it.
    void DrawBatches(const std::vector<Batch>& batches, BatchMode mode) {
        // Used for the Lit uniforms alone. glUniform writes to the program in use, so Lit requires
        // meshProgram to be current, while the other two modes run with the caller's program.
        Program& program = meshProgram;
        for (const Batch& batch : batches) {
            // The entry exists: SortMeshes prepared it earlier in this frame, and eviction spares
            // what the frame has used.
            GpuMesh& mesh = meshes[batch.key.mesh];
            if (mesh.indexCount == 0) continue;
            const bool doubleSided = batch.key.flags & MeshDoubleSided;
            if (doubleSided)
                glDisable(GL_CULL_FACE);
            else
                glEnable(GL_CULL_FACE);
            // Front faces are normally clockwise. A model matrix that mirrors, such as a scale of
            // (-1, 1, 1), reverses that on screen, and without the switch the outside of the mesh
            // would be culled and its inside shown.
            glFrontFace((batch.key.flags & kMirroredBatch) ? GL_CCW : GL_CW);
            if (mode == BatchMode::Lit) {
                glUniform1i(program["uUnlit"], (batch.key.flags & MeshUnlit) ? 1 : 0);
                glUniform1i(program["uReceiveShadow"],
                            (batch.key.flags & MeshReceiveShadow) ? 1 : 0);
                auto texture = textures.find(batch.key.texture);
                // A texture id that is unknown or was destroyed draws as untextured instead of
                // failing. White is bound so that the sampler still has a complete texture.
                const bool textured = texture != textures.end() && texture->second.id;
                glUniform1i(program["uTextured"], textured ? 1 : 0);
                glActiveTexture(GL_TEXTURE1);
                glBindTexture(GL_TEXTURE_2D, textured ? texture->second.id : whiteTexture);
            }
            glBindVertexArray(mesh.vao);
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
            // An instanced draw in ES 3.0 begins at instance 0, so the batch's start goes into the
            // attribute offsets instead. A record is 80 bytes: for firstInstance 10 the base is
            // 800, the matrix columns lie at 800, 816, 832 and 848, and the colour at 864.
            const size_t base = batch.firstInstance * sizeof(InstanceData);
            const auto stride = static_cast<GLsizei>(sizeof(InstanceData));
            for (GLuint column = 0; column < 4; ++column)
                glVertexAttribPointer(
                    3 + column, 4, GL_FLOAT, GL_FALSE, stride,
                    reinterpret_cast<const void*>(base + column * sizeof(glm::vec4)));
            glVertexAttribPointer(
                7, 4, GL_FLOAT, GL_FALSE, stride,
                reinterpret_cast<const void*>(base + offsetof(InstanceData, colour)));
            glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(batch.instanceCount));
            ++stats.drawCalls;
            // Uses the count without padding, so it can be lower than indexCount / 3 for a mesh
            // that is rewritten in place.
            stats.triangles += mesh.triangles * static_cast<int64_t>(batch.instanceCount);
        }
        // A mirrored last batch would otherwise leave the winding reversed for whatever is drawn
        // next.
        glFrontFace(GL_CW);
        glBindVertexArray(0);
    }

    // Sets what the mesh and water programs have in common. The program passed in must already be
    // in use, since glUniform writes to the current one and not to the one whose locations are
    // looked up.
    void SetLightingUniforms(Program& program, const DrawList& list,
                             const glm::mat4& viewProjection, const glm::mat4& lightViewProjection,
                             bool shadowsOn) {
        const DrawLight& light = list.light;
        glm::vec3 direction = light.directionWorld;
        // Normalising a zero vector would give NaN and spoil all lighting, so a missing direction
        // counts as light from straight above. LightViewProjection makes the same choice, which
        // keeps shading and shadows in agreement.
        if (glm::length(direction) < 1e-6f) direction = {0.0f, -1.0f, 0.0f};
        glUniformMatrix4fv(program["uViewProjection"], 1, GL_FALSE, glm::value_ptr(viewProjection));
        glUniformMatrix4fv(program["uLightViewProjection"], 1, GL_FALSE,
                           glm::value_ptr(lightViewProjection));
        // The list gives the way the light travels and the shader gets the way towards the light:
        // (0, -1, 0) is sent as (0, 1, 0).
        glUniform3fv(program["uLightDirection"], 1, glm::value_ptr(-glm::normalize(direction)));
        const glm::vec3 lightColour = light.colour * light.intensity;
        glUniform3fv(program["uLightColour"], 1, glm::value_ptr(lightColour));
        glUniform3fv(program["uSkyAmbient"], 1, glm::value_ptr(light.skyAmbient));
        glUniform3fv(program["uGroundAmbient"], 1, glm::value_ptr(light.groundAmbient));
        glUniform3fv(program["uCameraPosition"], 1, glm::value_ptr(list.camera.positionWorld));
        // Fog uses the clear colour, so distant meshes fade into the background without a visible
        // edge.
        glUniform3fv(program["uFogColour"], 1, glm::value_ptr(glm::vec3(list.clearColour)));
        glUniform2f(program["uFogRange"], list.fogStartMeters, list.fogEndMeters);
        glUniform1i(program["uShadowsOn"], shadowsOn ? 1 : 0);
        glUniform1i(program["uShadowMap"], 0);
        glUniform1i(program["uTexture"], 1);
        glActiveTexture(GL_TEXTURE0);
        // Bound even while shadows are off; uShadowsOn tells the shader whether to use it.
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
    }

    // Light camera: an orthographic box around the focus, snapped to whole texels so that
    // shadow edges do not crawl while the camera moves.
    glm::mat4 LightViewProjection(const DrawList& list) const {
        const DrawLight& light = list.light;
        glm::vec3 direction = glm::length(light.directionWorld) < 1e-6f
                                  ? glm::vec3(0, -1, 0)
                                  : glm::normalize(light.directionWorld);
        // At least one metre, as an extent of zero would collapse the orthographic box and divide
        // by zero.
        const float extent = std::max(light.shadowHalfExtentMeters, 1.0f);
        const glm::vec3 forward = glm::normalize(list.camera.rotation) * glm::vec3(0, 0, 1);
        // Without a focus in the list the box is centred ahead of the camera, so less of the map
        // is spent on what lies behind it. A half extent of 40 m puts the centre 32 m ahead.
        glm::vec3 focus = light.shadowFocusWorld
                              ? *light.shadowFocusWorld
                              : list.camera.positionWorld + forward * extent * 0.8f;
        // An up vector parallel to the view direction leaves lookAt without a sideways axis. For
        // light that is almost vertical, z takes the place of y.
        const glm::vec3 up =
            std::abs(direction.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        // The eye stands three extents back and the far plane lies six away, which puts the focus
        // in the middle of the depth range. For 40 m that is an eye at 120 m and a range of 0.1 to
        // 240 m, leaving room for casters well above the focus.
        const float distance = extent * 3.0f;
        glm::mat4 view = glm::lookAtLH(focus - direction * distance, focus, up);
        const float texel =
            2.0f * extent / static_cast<float>(std::clamp(config.shadowMapSizePixels, 256, 4096));
        glm::vec4 origin = view * glm::vec4(focus, 1.0f);
        const glm::vec2 snapped = glm::floor(glm::vec2(origin) / texel) * texel;
        view = glm::translate(glm::mat4(1.0f), glm::vec3(snapped - glm::vec2(origin), 0.0f)) * view;
        return glm::orthoLH_NO(-extent, extent, -extent, extent, 0.1f, distance * 2.0f) * view;
    }

    // Corners must come in the order top-left, top-right, bottom-right, bottom-left, because
    // DrawSprites joins each group of four as 0 1 2 and 0 2 3.
    void PushSpriteQuad(std::vector<SpriteVertex>& out, const glm::vec3 corners[4],
                        const glm::vec2 locals[4], glm::vec4 uvRect, glm::u8vec4 colour,
                        glm::vec4 shape, glm::vec4 fill, glm::u8vec4 outline) {
        for (int i = 0; i < 4; ++i)
            out.push_back({corners[i], locals[i], uvRect, colour, shape, fill, outline});
    }

    // The atlas is a single row of square cells, so width over height is their number. An atlas of
    // 256 by 32 pixels has 8 cells, and index 2 covers u from 0.25 to 0.375 over the full height.
    // A shape with a negative index has no icon and gets an empty rectangle.
    glm::vec4 IconUvRect(SpriteShape shape) const {
        const int index = IconAtlasIndex(shape);
        if (index < 0) return glm::vec4(0.0f);
        const float cells =
            static_cast<float>(icons.width) / static_cast<float>(std::max(icons.height, 1));
        return {static_cast<float>(index) / cells, 0.0f, static_cast<float>(index + 1) / cells,
                1.0f};
    }

    // Appends one quad to uiSprites, or none if nothing of it would show. UiPass also uses it for
    // the full-screen fade.
    void AddUiRect(const UiRect& rect) {
        glm::vec2 min = rect.minPixels, max = rect.maxPixels;
        // Corners given the wrong way round are put in order, so the code below can count on min
        // being the top-left.
        if (max.x < min.x) std::swap(min.x, max.x);
        if (max.y < min.y) std::swap(min.y, max.y);
        const glm::vec2 size = max - min;
        if (size.x <= 0.0f || size.y <= 0.0f || rect.colour.a <= 0.0f) return;
        const float amount = std::clamp(rect.fillAmount, 0.0f, 1.0f);
        // Horizontal and vertical fills cut the quad; radial fill is decided per pixel.
        glm::vec2 localMin(0.0f), localMax(1.0f);
        // An amount of 0.3 keeps local x from 0 to 0.3, or from 0.7 to 1 when the origin is Right.
        // Any other origin fills from the left here, and in the vertical case any origin but Top
        // fills from the bottom.
        if (rect.fill == FillMethod::Horizontal) {
            if (rect.fillOrigin == FillOrigin::Right)
                localMin.x = 1.0f - amount;
            else
                localMax.x = amount;
        } else if (rect.fill == FillMethod::Vertical) {
            if (rect.fillOrigin == FillOrigin::Top)
                localMax.y = amount;
            else
                localMin.y = 1.0f - amount;
        }
        // A horizontal or vertical fill of 0 leaves no area and ends here. A radial fill of 0 goes
        // on, since its quad is not cut.
        if (localMax.x <= localMin.x || localMax.y <= localMin.y) return;
        // The rectangle turns about the centre of its whole area and not of the filled part, so a
        // rotated bar stays in place while its fill changes.
        const glm::vec2 centre = (min + max) * 0.5f;
        const float angle = glm::radians(rect.rotationDegrees);
        const float c = std::cos(angle), s = std::sin(angle);
        const glm::vec2 localCorners[4] = {{localMin.x, localMin.y},
                                           {localMax.x, localMin.y},
                                           {localMax.x, localMax.y},
                                           {localMin.x, localMax.y}};
        glm::vec3 corners[4];
        for (int i = 0; i < 4; ++i) {
            const glm::vec2 offset = min + localCorners[i] * size - centre;
            // A rotation in pixel space, where y points down: a positive angle turns the rectangle
            // clockwise on screen.
            corners[i] = {centre.x + c * offset.x - s * offset.y,
                          centre.y + s * offset.x + c * offset.y, 0.0f};
        }
        // Where a radial fill begins, in turns counted clockwise from the top. It is sent for the
        // other fill methods too, with the radial flag at 0.
        float startTurns = 0.0f;
        switch (rect.fillOrigin) {
            case FillOrigin::Top:
                startTurns = 0.0f;
                break;
            case FillOrigin::Right:
                startTurns = 0.25f;
                break;
            case FillOrigin::Bottom:
                startTurns = 0.5f;
                break;
            case FillOrigin::Left:
                startTurns = 0.75f;
                break;
        }
        // One slot serves two meanings: the stroke width for a ring, the corner radius for every
        // other shape.
        const float param =
            rect.shape == SpriteShape::Ring ? rect.strokePixels : rect.cornerRadiusPixels;
        const glm::vec4 fill(rect.fill == FillMethod::Radial360 ? 1.0f : 0.0f, amount, startTurns,
                             0.0f);
        // The size sent is that of the uncut rectangle. It belongs with the local corners, which
        // also refer to the whole, so a cut fill does not squeeze the shape.
        PushSpriteQuad(
            uiSprites, corners, localCorners, IconUvRect(rect.shape), ToBytes(rect.colour),
            {static_cast<float>(rect.shape), param, size.x, size.y}, fill, glm::u8vec4(0));
    }

    // Glyph quads in a plane: `origin` is the text box's top-left, `right`/`down` one pixel each.
    void AddGlyphs(std::vector<SpriteVertex>& out, const TextLayout& layout, glm::vec3 origin,
                   glm::vec3 right, glm::vec3 down, glm::vec4 colour, glm::vec4 outline,
                   float outlineTexels) {
        const glm::vec2 locals[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // Layout positions are pixels, multiplied by the two axes. Unit axes give screen text, and
        // axes scaled to metres per pixel give text in the world from the same layout.
        for (const GlyphQuad& quad : layout.quads) {
            const glm::vec3 corners[4] = {
                origin + right * quad.minPixels.x + down * quad.minPixels.y,
                origin + right * quad.maxPixels.x + down * quad.minPixels.y,
                origin + right * quad.maxPixels.x + down * quad.maxPixels.y,
                origin + right * quad.minPixels.x + down * quad.maxPixels.y,
            };
            // The fill values mean not radial and fully filled; the last slot carries the outline
            // width.
            PushSpriteQuad(out, corners, locals, {quad.uvMin, quad.uvMax}, ToBytes(colour),
                           {kGlyphKind, 0, 1, 1}, {0, 1, 0, outlineTexels}, ToBytes(outline));
        }
    }

    void AddUiText(const UiText& text) {
        if (text.text.empty() || text.sizePixels <= 0.0f) return;
        const TextLayout layout =
            LayoutText(*font, text.text, text.sizePixels, text.align, text.maxWidthPixels);
        glm::vec3 origin(text.positionPixels, 0.0f);
        // The position is an anchor, and the alignment says which part of the text sits on it. For
        // text 100 pixels wide at x = 400, the box starts at 400, at 350 when centred and at 300
        // when right-aligned.
        if (text.align == TextAlign::Center) origin.x -= layout.sizePixels.x * 0.5f;
        if (text.align == TextAlign::Right) origin.x -= layout.sizePixels.x;
        // Outline width in atlas texels: about a twelfth of the line.
        const float outlineTexels =
            std::min(font->distanceRangePixels - 1.0f, font->bakePixelHeight / 12.0f);
        AddGlyphs(uiSprites, layout, origin, {1, 0, 0}, {0, 1, 0}, text.colour, text.outlineColour,
                  outlineTexels);
    }

    void AddWorldTexts(const DrawList& list, glm::vec3 cameraRight, glm::vec3 cameraUp) {
        for (const WorldText& text : list.worldTexts) {
            if (text.text.empty() || text.heightMeters <= 0.0f ||
                !InFront(list, text.positionWorld))
                continue;
            // World text is laid out at the height the font was baked at and then scaled as a
            // whole, so its layout is the same at any size. A height of 0.5 m at 50 baked pixels
            // gives 0.01 m a pixel.
            const float layoutPixels = font->bakePixelHeight;
            const TextLayout layout = LayoutText(*font, text.text, layoutPixels, TextAlign::Center);
            const float metresPerPixel = text.heightMeters / layoutPixels;
            const glm::vec3 right =
                (text.billboard ? cameraRight : text.rotation * glm::vec3(1, 0, 0)) *
                metresPerPixel;
            const glm::vec3 down =
                -(text.billboard ? cameraUp : text.rotation * glm::vec3(0, 1, 0)) * metresPerPixel;
            // Moves from the text's position half the box to the left and half up, so the position
            // is the centre of the text.
            const glm::vec3 origin = text.positionWorld - right * (layout.sizePixels.x * 0.5f) -
                                     down * (layout.sizePixels.y * 0.5f);
            // Limited by the distance range, because the field cannot tell distances beyond it
            // apart. A range of 8 and a bake height of 48 give min(7, 4) = 4 texels.
            const float outlineTexels =
                std::min(font->distanceRangePixels - 1.0f, font->bakePixelHeight / 12.0f);
            AddGlyphs(worldSprites, layout, origin, right, down, text.colour, text.outlineColour,
                      outlineTexels);
        }
    }

    // Labels and sprites behind the camera (or inside its near plane) are left out: a billboard
    // straddling the near plane would fill the screen.
    static bool InFront(const DrawList& list, glm::vec3 position) {
        // Measures depth along the view direction rather than plain distance. With the near plane
        // at 0.1 m, anything less than 0.4 m ahead is dropped, even if it is far off to the side.
        const glm::vec3 forward = list.camera.rotation * glm::vec3(0, 0, 1);
        return glm::dot(position - list.camera.positionWorld, forward) >
               list.camera.nearMeters * 4.0f;
    }

    // Takes the same steps as AddUiRect, with a plane in the world instead of the screen: the fill
    // cuts the quad in local coordinates, and a radial fill is passed on to the shader.
    void AddWorldSprites(const DrawList& list, glm::vec3 cameraRight, glm::vec3 cameraUp) {
        for (const WorldSprite& sprite : list.worldSprites) {
            if (sprite.colour.a <= 0.0f || !InFront(list, sprite.positionWorld)) continue;
            const float amount = std::clamp(sprite.fillAmount, 0.0f, 1.0f);
            glm::vec2 localMin(0.0f), localMax(1.0f);
            if (sprite.fill == FillMethod::Horizontal) {
                if (sprite.fillOrigin == FillOrigin::Right)
                    localMin.x = 1.0f - amount;
                else
                    localMax.x = amount;
            } else if (sprite.fill == FillMethod::Vertical) {
                if (sprite.fillOrigin == FillOrigin::Top)
                    localMax.y = amount;
                else
                    localMin.y = 1.0f - amount;
            }
            if (localMax.x <= localMin.x || localMax.y <= localMin.y) continue;
            const glm::vec3 right =
                (sprite.billboard ? cameraRight : sprite.rotation * glm::vec3(1, 0, 0)) *
                sprite.sizeMeters.x;
            const glm::vec3 up =
                (sprite.billboard ? cameraUp : sprite.rotation * glm::vec3(0, 1, 0)) *
                sprite.sizeMeters.y;
            const glm::vec3 topLeft = sprite.positionWorld - right * 0.5f + up * 0.5f;
            const glm::vec2 locals[4] = {{localMin.x, localMin.y},
                                         {localMax.x, localMin.y},
                                         {localMax.x, localMax.y},
                                         {localMin.x, localMax.y}};
            glm::vec3 corners[4];
            for (int i = 0; i < 4; ++i)
                corners[i] = topLeft + right * locals[i].x - up * locals[i].y;
            float startTurns = 0.0f;
            switch (sprite.fillOrigin) {
                case FillOrigin::Top:
                    startTurns = 0.0f;
                    break;
                case FillOrigin::Right:
                    startTurns = 0.25f;
                    break;
                case FillOrigin::Bottom:
                    startTurns = 0.5f;
                    break;
                case FillOrigin::Left:
                    startTurns = 0.75f;
                    break;
            }
            const glm::vec4 fill(sprite.fill == FillMethod::Radial360 ? 1.0f : 0.0f, amount,
                                 startTurns, 0.0f);
            PushSpriteQuad(
                worldSprites, corners, locals, IconUvRect(sprite.shape), ToBytes(sprite.colour),
                {static_cast<float>(sprite.shape), 0.0f, sprite.sizeMeters.x, sprite.sizeMeters.y},
                fill, glm::u8vec4(0));
        }
    }

    // Draws whole quads in one call and in the given order, so later ones paint over earlier ones.
    // Depth test, blending and culling are whatever the calling pass has set.
    void DrawSprites(const std::vector<SpriteVertex>& vertices, const glm::mat4& matrix) {
        if (vertices.empty()) return;
        const size_t quads = vertices.size() / 4;
        glBindVertexArray(spriteVao);
        // The indices are the same pattern for any content, so they are rebuilt only when more
        // quads arrive than before. Growing to at least double avoids a rebuild in every frame of
        // a slow rise: from room for 100, 101 quads lead to room for 200.
        if (quads > spriteIndexCapacityQuads) {
            spriteIndexCapacityQuads = std::max<size_t>(quads, spriteIndexCapacityQuads * 2);
            std::vector<uint32_t> indices;
            indices.reserve(spriteIndexCapacityQuads * 6);
            for (uint32_t q = 0; q < spriteIndexCapacityQuads; ++q)
                indices.insert(indices.end(),
                               {q * 4, q * 4 + 1, q * 4 + 2, q * 4, q * 4 + 2, q * 4 + 3});
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                         GL_STATIC_DRAW);
        }
        glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer);
        const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(SpriteVertex));
        // Both the world sprites and the UI fill this buffer in one frame. glBufferData gives it
        // new contents as a whole, and the draw already issued keeps the data it was given.
        glBufferData(GL_ARRAY_BUFFER, bytes, vertices.data(), GL_STREAM_DRAW);
        stats.streamBytesUploaded += bytes;
        glUseProgram(spriteProgram.id);
        glUniformMatrix4fv(spriteProgram["uMatrix"], 1, GL_FALSE, glm::value_ptr(matrix));
        // Each kind of texture has its own unit: 0 shadow map, 1 mesh texture, 2 icons, 3 font, 4
        // scaled scene.
        glUniform1i(spriteProgram["uIcons"], 2);
        glUniform1i(spriteProgram["uFont"], 3);
        glUniform1f(spriteProgram["uFontDistanceScale"],
                    font->distanceRangePixels * 255.0f / 128.0f);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, iconTexture);
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, fontTexture);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        stats.triangles += static_cast<int64_t>(quads * 2);
        glBindVertexArray(0);
    }

    // What every pass of one frame draws from, worked out once.
    struct FrameSetup {
        glm::ivec2 viewport{0};       // the whole target: the UI
        glm::ivec2 sceneViewport{0};  // the 3D scene: smaller while drawn below full scale
        bool scaled = false;
        // Whatever was bound when Draw was called, so the caller chooses where the picture goes.
        GLuint targetFramebuffer = 0;
        glm::mat4 viewProjection{1.0f};
        glm::mat4 lightViewProjection{1.0f};
        Frustum frustum;
        Frustum lightFrustum;
        bool shadowsOn = false;
        glm::vec3 cameraRight{1, 0, 0}, cameraUp{0, 1, 0}, cameraForward{0, 0, 1};
    };

    // Runs one whole frame into the framebuffer bound on entry. Statistics are reset and the frame
    // counted even when it then leaves early, so a skipped frame reports zero draws.
    void Draw(const DrawList& list, glm::ivec2 framebufferSize) {
        stats = {};
        ++frame;
        if (!ready || contextLost) return;
        FrameSetup setup;
        // The list's own viewport wins if both of its sides are positive; otherwise the
        // framebuffer size is used.
        setup.viewport = (list.viewportPixels.x > 0 && list.viewportPixels.y > 0)
                             ? list.viewportPixels
                             : framebufferSize;
        if (setup.viewport.x <= 0 || setup.viewport.y <= 0) return;
        setup.sceneViewport = setup.viewport;
        if (renderScale < 0.999f && PrepareSceneTarget(setup.viewport)) {
            setup.scaled = true;
            // 1920 by 1080 at a scale of 0.5 draws the scene at 960 by 540. The maximum keeps at
            // least one pixel each way for tiny viewports.
            setup.sceneViewport = glm::max(
                glm::ivec2(glm::round(glm::vec2(setup.viewport) * renderScale)), glm::ivec2(1));
        }
        stats.renderScale = setup.scaled ? renderScale : 1.0f;
        GLint target = 0;
        // PrepareSceneTarget binds its own framebuffer and puts the old one back. Without that,
        // this would read the scene target, and the final picture would never reach the caller's
        // framebuffer.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
        setup.targetFramebuffer = static_cast<GLuint>(target);
        // Taken from the full viewport, so rounding the scaled size to whole pixels does not alter
        // the projection.
        const float aspect =
            static_cast<float>(setup.viewport.x) / static_cast<float>(setup.viewport.y);
        setup.viewProjection = ProjectionMatrix(list.camera, aspect) * ViewMatrix(list.camera);
        setup.frustum = FrustumFromMatrix(setup.viewProjection);
        setup.lightViewProjection = LightViewProjection(list);
        setup.lightFrustum = FrustumFromMatrix(setup.lightViewProjection);
        setup.shadowsOn = list.light.castShadows && shadowFramebuffer != 0;
        const glm::quat cameraRotation = glm::normalize(list.camera.rotation);
        setup.cameraRight = cameraRotation * glm::vec3(1, 0, 0);
        setup.cameraUp = cameraRotation * glm::vec3(0, 1, 0);
        setup.cameraForward = cameraRotation * glm::vec3(0, 0, 1);

        // Has to come before the passes: it uploads the meshes and the instance records from which
        // they draw. It also stamps the meshes in the list, so the eviction that follows cannot
        // remove one of them.
        SortMeshes(list, setup);
        if (frame % 60 == 0) EvictUnused();
        if (setup.shadowsOn) ShadowPass(setup);
        BeginMainPass(list, setup);
        OpaquePass(list, setup);
        WaterPass(list, setup);
        TransparentPass();
        ParticlePass(list, setup);
        WorldSpritePass(list, setup);
        if (setup.scaled) UpscalePass(setup);
        UiPass(list, setup);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glUseProgram(0);
    }

    // Sorts the mesh instances into opaque, shadow and transparent batches, culling as it goes,
    // and uploads their instance records.
    void SortMeshes(const DrawList& list, const FrameSetup& setup) {
        instances.clear();
        opaqueBatches.clear();
        silhouetteBatches.clear();
        shadowBatches.clear();
        transparentBatches.clear();
        opaqueItems.clear();
        silhouetteItems.clear();
        shadowItems.clear();
        transparentItems.clear();
        casters.clear();
        nearest.assign(list.meshes.size(), 0.0f);
        // The lowest height on which a shadow could land. It starts at the water level, or at the
        // largest float for none, and sinks to the underside of the lowest receiver in the loop.
        float floorY = list.water ? list.water->heightMeters : std::numeric_limits<float>::max();
        for (size_t i = 0; i < list.meshes.size(); ++i) {
            const MeshInstance& instance = list.meshes[i];
            if (!instance.mesh) {
                WarnNullMesh(instance.meshId);
                continue;
            }
            // Comes before culling because the bounds are read from the GPU record. As a result,
            // meshes out of view are uploaded as well.
            GpuMesh* gpu = Prepare(instance);
            if (gpu->indexCount == 0) continue;
            glm::vec3 worldMin, worldMax;
            TransformBounds(instance.model, gpu->boundsMin, gpu->boundsMax, worldMin, worldMax);
            const bool transparent = (instance.flags & MeshTransparent) != 0;
            // Casters are gathered before the view test, as a mesh out of sight can still throw
            // its shadow into view. Here they need only meet the light's box; the finer test waits
            // until floorY is final.
            if (setup.shadowsOn && !transparent && (instance.flags & MeshCastShadow) &&
                setup.lightFrustum.IntersectsBox(worldMin, worldMax))
                casters.push_back({worldMin, worldMax, i});
            // Receivers outside the view count too, which can only lower the floor and so keep
            // more casters.
            if (instance.flags & MeshReceiveShadow) floorY = std::min(floorY, worldMin.y);
            if (!setup.frustum.IntersectsBox(worldMin, worldMax)) {
                ++stats.meshInstancesCulled;
                continue;
            }
            ++stats.meshInstancesDrawn;
            const glm::vec3 eye = list.camera.positionWorld;
            // Clamping the eye to the box gives the box's nearest point. For a box from x = 2 to 4
            // straight ahead of an eye at 0 the distance is 2, and for an eye inside the box it is
            // 0.
            nearest[i] = glm::distance(glm::clamp(eye, worldMin, worldMax), eye);
            // Transparent is tested first, so a mesh flagged both transparent and silhouette is
            // drawn as transparent. Its depth is that of the box's centre along the view
            // direction.
            if (transparent) {
                const float depth = glm::dot(
                    (worldMin + worldMax) * 0.5f - list.camera.positionWorld, setup.cameraForward);
                transparentItems.push_back({depth, i});
            } else if (instance.flags & MeshSilhouette) {
                silhouetteItems.push_back({KeyOf(instance), i});
            } else {
                opaqueItems.push_back({KeyOf(instance), i});
            }
        }
        for (const Caster& caster : casters)
            if (ShadowReachesView(caster, floorY, list.light.directionWorld, setup.frustum))
                shadowItems.push_back({ShadowKeyOf(list.meshes[caster.index]), caster.index});
        FrontToBack(list, opaqueItems, opaqueBatches);
        FrontToBack(list, silhouetteItems, silhouetteBatches);
        // The shadow map keeps the nearest depth whatever the order, so these are sorted purely by
        // key, which gives the fewest draws.
        BuildBatches(list, shadowItems, shadowBatches, false);
        // Back to front; instances stay in that order, so neighbours of one mesh still share a
        // draw.
        std::sort(transparentItems.begin(), transparentItems.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        transparentKeys.clear();
        for (const auto& [depth, index] : transparentItems)
            transparentKeys.push_back({KeyOf(list.meshes[index]), index});
        // Order is kept because blending depends on it, even if one mesh then needs several draws.
        BuildBatches(list, transparentKeys, transparentBatches, true);
        // One upload serves the four batch lists, which find their records by firstInstance.
        // Nothing may be added to `instances` after this point in the frame.
        if (!instances.empty()) {
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
            const auto bytes = static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData));
            glBufferData(GL_ARRAY_BUFFER, bytes, instances.data(), GL_STREAM_DRAW);
            stats.streamBytesUploaded += bytes;
        }
    }

    // Opaque work nearest first, instances within a draw too, so that the depth test rejects
    // what lies behind before it is shaded.
    void FrontToBack(const DrawList& list, std::vector<std::pair<BatchKey, size_t>>& items,
                     std::vector<Batch>& batches) {
        // Sorting by key and then by distance makes the first item of every key its nearest, which
        // BuildBatches takes as the batch's distance. With A at 9 and 3 m and B at 5 m, A's
        // records go 3, 9, and A is drawn before B.
        std::sort(items.begin(), items.end(), [&](const auto& a, const auto& b) {
            if (!(a.first == b.first)) return a.first < b.first;
            return nearest[a.second] < nearest[b.second];
        });
        BuildBatches(list, items, batches, true);
        // Moves the batches but not their records; firstInstance still leads each one to its own
        // run.
        std::stable_sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) {
            return a.nearestMeters < b.nearestMeters;
        });
    }

    // A caster matters when the box its shadow sweeps, from the caster down along the light to
    // the lowest receiver, meets the view. Light too flat to reach a floor keeps every caster.
    static bool ShadowReachesView(const Caster& caster, float floorY, glm::vec3 lightDirection,
                                  const Frustum& view) {
        if (view.IntersectsBox(caster.worldMin, caster.worldMax)) return true;
        if (glm::length(lightDirection) < 1e-6f) return true;
        const glm::vec3 d = glm::normalize(lightDirection);
        // The flatter the light, the longer the sweep: at a slope of -0.05 it runs about 20 times
        // as far sideways as it drops. Past that, or with no floor known, the box would say
        // little, so the caster is kept.
        if (d.y > -0.05f || floorY == std::numeric_limits<float>::max()) return true;
        // Measured from the caster's top, the part whose shadow reaches furthest. A caster wholly
        // below the floor gets no drop and no sweep.
        const float drop = std::max(caster.worldMax.y - floorY, 0.0f);
        // Stretches the direction until it has fallen by `drop`. With d = (0.6, -0.8, 0) and a
        // drop of 4 m the factor is 5 and the sweep (3, -4, 0), so the box grows 3 m along x and 4
        // m down.
        const glm::vec3 sweep = d * (drop / -d.y);
        return view.IntersectsBox(glm::min(caster.worldMin, caster.worldMin + sweep),
                                  glm::max(caster.worldMax, caster.worldMax + sweep));
    }

    // The shadow map needs only the geometry and which faces to keep.
    static BatchKey ShadowKeyOf(const MeshInstance& instance) {
        // Texture and lighting flags are dropped from the key, so instances that differ only in
        // those share one shadow draw.
        const BatchKey key = KeyOf(instance);
        return {key.mesh, 0, key.flags & (MeshDoubleSided | kMirroredBatch)};
    }

    // Only what changes the state of a draw goes into the key; other flags would split batches for
    // nothing. The determinant is negative when an odd number of axes is mirrored: a scale of (-1,
    // 1, 1) sets the bit, while (-1, -1, 1) is a plain rotation and does not.
    static BatchKey KeyOf(const MeshInstance& instance) {
        const bool mirrored = glm::determinant(glm::mat3(instance.model)) < 0.0f;
        return {instance.meshId, instance.texture,
                (instance.flags & (MeshUnlit | MeshDoubleSided | MeshReceiveShadow)) |
                    (mirrored ? kMirroredBatch : 0u)};
    }

    void WarnNullMesh(MeshId id) {
        if (std::find(warnedNullMeshes.begin(), warnedNullMeshes.end(), id) !=
            warnedNullMeshes.end())
            return;
        warnedNullMeshes.push_back(id);
        Log::Warning("render: mesh instance " + std::to_string(id) + " has no mesh data; skipped");
    }

    void ShadowPass(const FrameSetup& setup) {
        const int shadowSize = std::clamp(config.shadowMapSizePixels, 256, 4096);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
        glViewport(0, 0, shadowSize, shadowSize);
        // The mask also governs glClear, so depth writes must be on before the clear below.
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Pushes the stored depths slightly away from the light. Without it, a lit surface would
        // compare as behind its own rounded depth and show stripes of shadow on itself.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.0f, 4.0f);
        glCullFace(GL_BACK);
        glUseProgram(depthProgram.id);
        glUniformMatrix4fv(depthProgram["uLightViewProjection"], 1, GL_FALSE,
                           glm::value_ptr(setup.lightViewProjection));
        // DrawBatches counts into one total, so a pass takes its own share as the difference
        // before and after.
        const int before = stats.drawCalls;
        DrawBatches(shadowBatches, BatchMode::DepthOnly);
        stats.shadowDrawCalls = stats.drawCalls - before;
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // The sky: the target cleared to the clear colour.
    void BeginMainPass(const DrawList& list, const FrameSetup& setup) {
        // When scaled, the scene goes to its own target and only UpscalePass returns to the
        // caller's. glClear ignores the viewport, so the target is cleared in full and not just
        // the corner in use.
        glBindFramebuffer(GL_FRAMEBUFFER,
                          setup.scaled ? sceneFramebuffer : setup.targetFramebuffer);
        glViewport(0, 0, setup.sceneViewport.x, setup.sceneViewport.y);
        glClearColor(list.clearColour.r, list.clearColour.g, list.clearColour.b,
                     list.clearColour.a);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
    }

    void OpaquePass(const DrawList& list, const FrameSetup& setup) {
        glUseProgram(meshProgram.id);
        SetLightingUniforms(meshProgram, list, setup.viewProjection, setup.lightViewProjection,
                            setup.shadowsOn);
        const int before = stats.drawCalls;
        DrawBatches(opaqueBatches, BatchMode::Lit);
        // Silhouettes need the depth of the other opaque meshes, so those go first. The flagged
        // meshes are then drawn lit, after their flat version.
        if (!silhouetteBatches.empty()) {
            const int flat = stats.drawCalls;
            SilhouettePass(list, setup);
            stats.silhouetteDrawCalls = stats.drawCalls - flat;
            // Uniforms are stored with their program, so the lighting set at the top of this pass
            // is still there after the switch to the silhouette program and back.
            glUseProgram(meshProgram.id);
            DrawBatches(silhouetteBatches, BatchMode::Lit);
        }
        // Leaves out the flat silhouette draws, which are counted on their own; the lit draws of
        // the same meshes stay in.
        stats.opaqueDrawCalls = stats.drawCalls - before - stats.silhouetteDrawCalls;
    }

    // Flagged meshes where what is already drawn hides them: flat, blended, no depth written.
    // They are drawn for real right after, so they never hide themselves.
    void SilhouettePass(const DrawList& list, const FrameSetup& setup) {
        glUseProgram(silhouetteProgram.id);
        glUniformMatrix4fv(silhouetteProgram["uViewProjection"], 1, GL_FALSE,
                           glm::value_ptr(setup.viewProjection));
        glUniform3fv(silhouetteProgram["uCameraPosition"], 1,
                     glm::value_ptr(list.camera.positionWorld));
        glUniform1f(silhouetteProgram["uPull"], list.silhouettePullMeters);
        glUniform4fv(silhouetteProgram["uTint"], 1, glm::value_ptr(list.silhouetteTint));
        // Passes only where something nearer is already in the depth buffer, which is just where
        // the mesh is hidden. With LEQUAL restored afterwards, the lit draw covers the visible
        // parts.
        glDepthFunc(GL_GREATER);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        // Alpha has a factor of its own so that the target's coverage survives blending. Alpha 0.5
        // over an opaque 1 gives 0.5 + 0.5 = 1; with the colour's factor it would drop to 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        DrawBatches(silhouetteBatches, BatchMode::Flat);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LEQUAL);
    }

    // Blended over the opaque meshes; it writes depth, so what lies under the surface stays under.
    void WaterPass(const DrawList& list, const FrameSetup& setup) {
        // Switched on before the early returns, because the transparent, particle and sprite
        // passes rely on this blending even when there is no water.
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        if (!list.water) return;
        const WaterPlane& water = *list.water;
        // Only the patches of the lattice in view (waves up and down included) are drawn.
        const float reach = std::abs(water.waveAmplitudeMeters) * 1.5f + 0.05f;
        // The result holds the part of the sea plane in view: x and y are its lowest x and z, z
        // and w its highest. Nothing comes back when the slab is out of view.
        const auto seen = HorizontalSlabInView(setup.viewProjection, water.heightMeters - reach,
                                               water.heightMeters + reach);
        if (!seen) return;
        if (water.sizeMeters <= 0.0f) return;
        const glm::vec2 origin = water.centreWorld - glm::vec2(water.sizeMeters * 0.5f);
        const float patchMeters = water.sizeMeters / kWaterPatches;
        // For a sea 60 m wide centred on 0, the origin is -30 and a patch is 10 m. A view from x =
        // -12 to 7 gives floor(1.8) = 1 and ceil(3.7) = 4, so patches 1 to 3 are drawn. Clamping
        // makes both ends equal when the view misses the sea on that axis.
        const glm::ivec2 first =
            glm::clamp(glm::ivec2(glm::floor((glm::vec2(seen->x, seen->y) - origin) / patchMeters)),
                       0, kWaterPatches);
        const glm::ivec2 last =
            glm::clamp(glm::ivec2(glm::ceil((glm::vec2(seen->z, seen->w) - origin) / patchMeters)),
                       0, kWaterPatches);
        const glm::ivec2 patches = last - first;
        if (patches.x <= 0 || patches.y <= 0) return;
        // Culling off keeps the surface visible from below as well.
        glDisable(GL_CULL_FACE);
        glUseProgram(waterProgram.id);
        SetLightingUniforms(waterProgram, list, setup.viewProjection, setup.lightViewProjection,
                            setup.shadowsOn);
        glUniform4f(waterProgram["uWaterLattice"], origin.x, origin.y,
                    water.sizeMeters / kWaterGridCells, water.heightMeters);
        // Each patch is one instance. Passing the number of patches in a row along with the first
        // one allows an instance number to be split into column and row.
        glUniform3f(waterProgram["uWaterPatches"], static_cast<float>(first.x),
                    static_cast<float>(first.y), static_cast<float>(patches.x));
        glUniform1f(waterProgram["uWaterPatchCells"], static_cast<float>(kWaterPatchCells));
        glUniform4f(waterProgram["uWaves"], water.waveAmplitudeMeters, water.waveLengthMeters,
                    water.waveSpeed, list.timeSeconds);
        glUniform4fv(waterProgram["uDeepColour"], 1, glm::value_ptr(water.deepColour));
        glUniform4fv(waterProgram["uShallowColour"], 1, glm::value_ptr(water.shallowColour));
        glBindVertexArray(waterVao);
        glDrawElementsInstanced(GL_TRIANGLES, waterIndexCount, GL_UNSIGNED_INT, nullptr,
                                patches.x * patches.y);
        glBindVertexArray(0);
        ++stats.drawCalls;
        stats.triangles += waterIndexCount / 3 * patches.x * patches.y;
    }

    // The lighting uniforms of the mesh program are still set from the opaque pass.
    void TransparentPass() {
        if (transparentBatches.empty()) return;
        // Depth is still tested, so opaque meshes hide these. Not writing it keeps overlapping
        // transparent meshes from cutting holes into one another where sorting by centre is not
        // exact.
        glDepthMask(GL_FALSE);
        glUseProgram(meshProgram.id);
        DrawBatches(transparentBatches, BatchMode::Lit);
    }

    void ParticlePass(const DrawList& list, const FrameSetup& setup) {
        // Set before the early return on purpose to hold for the sprite passes as well: they draw
        // with depth writes and culling off even in a frame without particles.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        particles.clear();
        // Particles are drawn in the list's order and are not sorted by depth. Those that would
        // not show are left out before the upload.
        for (const ParticleInstance& particle : list.particles) {
            if (particle.colour.a <= 0.0f || particle.sizeMeters <= 0.0f) continue;
            if (!setup.frustum.IntersectsSphere(particle.positionWorld, particle.sizeMeters))
                continue;
            particles.push_back({glm::vec4(particle.positionWorld, particle.sizeMeters),
                                 particle.colour,
                                 {glm::radians(particle.rotationDegrees),
                                  particle.shape == SpriteShape::Circle ? 1.0f : 0.0f}});
        }
        if (particles.empty()) return;
        glUseProgram(particleProgram.id);
        glUniformMatrix4fv(particleProgram["uViewProjection"], 1, GL_FALSE,
                           glm::value_ptr(setup.viewProjection));
        glUniform3fv(particleProgram["uCameraRight"], 1, glm::value_ptr(setup.cameraRight));
        glUniform3fv(particleProgram["uCameraUp"], 1, glm::value_ptr(setup.cameraUp));
        glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
        const auto bytes = static_cast<GLsizeiptr>(particles.size() * sizeof(ParticleData));
        glBufferData(GL_ARRAY_BUFFER, bytes, particles.data(), GL_STREAM_DRAW);
        stats.streamBytesUploaded += bytes;
        glBindVertexArray(particleVao);
        // Six corners make the quad's two triangles, repeated once for each particle record.
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(particles.size()));
        glBindVertexArray(0);
        ++stats.drawCalls;
        stats.triangles += static_cast<int64_t>(particles.size() * 2);
    }

    // The scene target, as large as the whole viewport (a smaller scale draws into a corner of
    // it, so changing the scale allocates nothing). False when it cannot be made: full scale.
    bool PrepareSceneTarget(glm::ivec2 size) {
        if (sceneTargetFailed) return false;
        // The target is rebuilt only when the viewport changes size; a change of scale just moves
        // the edge of the corner in use.
        if (sceneFramebuffer && sceneTargetSize == size) return true;
        DeleteSceneTarget();
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glGenTextures(1, &sceneColour);
        glBindTexture(GL_TEXTURE_2D, sceneColour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &sceneDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
        glGenFramebuffers(1, &sceneFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColour, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        if (!complete) {
            Log::Warning("render: the scaled scene target is incomplete; drawing at full scale");
            DeleteSceneTarget();
            sceneTargetFailed = true;
            return false;
        }
        // Made once and kept when the target is resized, since it has nothing to do with the size.
        if (!emptyVao) glGenVertexArrays(1, &emptyVao);
        sceneTargetSize = size;
        return true;
    }

    // Leaves the names at 0, so it may be called when there is no target or when the target is
    // only partly built. PrepareSceneTarget does so before a rebuild and after a failure.
    void DeleteSceneTarget() {
        if (sceneFramebuffer) glDeleteFramebuffers(1, &sceneFramebuffer);
        if (sceneColour) glDeleteTextures(1, &sceneColour);
        if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
        sceneFramebuffer = sceneColour = sceneDepth = 0;
        sceneTargetSize = glm::ivec2(0);
    }

    void UpscalePass(const FrameSetup& setup) {
        // Must happen before the scene texture is sampled, as reading a texture while drawing into
        // it is undefined.
        glBindFramebuffer(GL_FRAMEBUFFER, setup.targetFramebuffer);
        glViewport(0, 0, setup.viewport.x, setup.viewport.y);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glUseProgram(upscaleProgram.id);
        const glm::vec2 full(sceneTargetSize), drawn(setup.sceneViewport);
        // Maps the screen onto the corner that was drawn: 960 by 540 in a target of 1920 by 1080
        // gives a scale of 0.5 each way.
        glUniform2fv(upscaleProgram["uUvScale"], 1, glm::value_ptr(drawn / full));
        // Linear filtering at the corner's edge would mix in texels beyond it, which hold no
        // scene. The limit is the centre of the last drawn texel, 959.5 / 1920 in the same
        // example.
        glUniform2fv(upscaleProgram["uUvMax"], 1, glm::value_ptr((drawn - 0.5f) / full));
        glUniform1i(upscaleProgram["uScene"], 4);
        glActiveTexture(GL_TEXTURE4);
        glBindTexture(GL_TEXTURE_2D, sceneColour);
        glBindVertexArray(emptyVao);
        // A single triangle without any vertex attributes, hence the empty vertex array.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        ++stats.drawCalls;
        ++stats.triangles;
        // Blending was off for the copy, and the UI pass that follows needs it back.
        glEnable(GL_BLEND);
    }

    // Sprites and texts share one buffer and one draw, texts last so that they paint over the
    // sprites. The depth test is still on, so opaque meshes hide both.
    void WorldSpritePass(const DrawList& list, const FrameSetup& setup) {
        worldSprites.clear();
        AddWorldSprites(list, setup.cameraRight, setup.cameraUp);
        AddWorldTexts(list, setup.cameraRight, setup.cameraUp);
        DrawSprites(worldSprites, setup.viewProjection);
    }

    // Screen space: pixels with the origin at the top-left, in the order the UI list gives.
    void UiPass(const DrawList& list, const FrameSetup& setup) {
        // The UI lies over everything, and its order comes from the list and not from depth.
        glDisable(GL_DEPTH_TEST);
        uiSprites.clear();
        for (const UiList::Entry& entry : list.ui.Order()) {
            if (entry.isText)
                AddUiText(list.ui.Texts()[entry.index]);
            else
                AddUiRect(list.ui.Rects()[entry.index]);
        }
        // Added last so that it covers the rest of the UI, with the size of the whole viewport. An
        // alpha above 1 counts as 1.
        if (list.fadeAlpha > 0.0f) {
            UiRect fade;
            fade.minPixels = {0.0f, 0.0f};
            fade.maxPixels = glm::vec2(setup.viewport);
            fade.colour = glm::vec4(list.fadeColour, std::min(list.fadeAlpha, 1.0f));
            AddUiRect(fade);
        }
        // Height is passed as the bottom and 0 as the top, which puts y = 0 at the upper edge and
        // makes y grow downwards, as the UI expects.
        const glm::mat4 pixels =
            glm::orthoLH_NO(0.0f, static_cast<float>(setup.viewport.x),
                            static_cast<float>(setup.viewport.y), 0.0f, -1.0f, 1.0f);
        DrawSprites(uiSprites, pixels);
    }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

// The context must still be current here. After a loss there is nothing left to delete, and after
// a failed Init `ready` was never set.
Renderer::~Renderer() {
    if (impl_->ready && !impl_->contextLost) impl_->DeleteGlObjects();
}

// Loads the font and bakes the icons first, because CreateGlObjects uploads both. `ready` is set
// last, so after a failure Draw does nothing and Error() holds the reason.
bool Renderer::Init(const RendererConfig& config) {
    Impl& impl = *impl_;
    impl.config = config;
    if (impl.config.fontPath.empty()) impl.config.fontPath = DefaultFontPath();
    std::string fontError;
    impl.font = LoadFontAtlas(impl.config.fontPath, impl.config.fontBakePixelHeight, &fontError);
    if (!impl.font) return impl.Fail(fontError);
    impl.icons = BakeIconAtlas(impl.config.iconCellPixels);
    if (!impl.CreateGlObjects()) return false;
    impl.ready = true;
    return true;
}

const std::string& Renderer::Error() const {
    return impl_->error;
}
bool Renderer::Ready() const {
    return impl_->ready && !impl_->contextLost;
}
void Renderer::Draw(const DrawList& list, glm::ivec2 framebufferSizePixels) {
    impl_->Draw(list, framebufferSizePixels);
}
const RenderStats& Renderer::Stats() const {
    return impl_->stats;
}
// Infinity and NaN count as full scale, since clamping does not catch NaN. Anything else is held
// to 0.25 to 1, so 0.1 becomes 0.25. The next Draw picks it up.
void Renderer::SetRenderScale(float scale) {
    impl_->renderScale = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f;
}
// Null until Init has loaded a font. The pointer is into the renderer and ends with it.
const FontAtlas* Renderer::Font() const {
    return impl_->font ? &*impl_->font : nullptr;
}

// Reads the framebuffer bound at the time of the call, starting from its lower left corner.
// Without a usable context or with a size that is not positive, the image comes back empty.
Image Renderer::ReadPixels(glm::ivec2 size) const {
    Image image;
    if (!Ready() || size.x <= 0 || size.y <= 0) return image;
    image.width = size.x;
    image.height = size.y;
    image.rgba.resize(static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // GL rows run bottom to top.
    const size_t row = static_cast<size_t>(size.x) * 4;
    std::vector<uint8_t> swap(row);
    // Swaps rows from the outside in, so that the first row is the top one. With 5 rows, 0 trades
    // with 4 and 1 with 3, and the middle one stays.
    for (int y = 0; y < size.y / 2; ++y) {
        uint8_t* top = image.rgba.data() + static_cast<size_t>(y) * row;
        uint8_t* bottom = image.rgba.data() + static_cast<size_t>(size.y - 1 - y) * row;
        std::memcpy(swap.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, swap.data(), row);
    }
    return image;
}

// Makes no GL calls, as there is no context to take them. Until OnContextRestored succeeds, Draw
// skips its work and CreateTexture just stores the image.
void Renderer::OnContextLost() {
    impl_->contextLost = true;
    impl_->ForgetGlObjects();
}

bool Renderer::OnContextRestored() {
    Impl& impl = *impl_;
    // Without a font Init never got as far as the GL objects, and there is nothing to restore.
    if (!impl.font) return false;
    impl.ForgetGlObjects();
    if (!impl.CreateGlObjects()) return false;
    // The flag falls only after the objects exist, so a failed restore after a loss leaves drawing
    // off.
    impl.contextLost = false;
    impl.ready = true;
    Log::Info("render: GL context restored; meshes and textures will be uploaded again");
    return true;
}

// Works before Init and during a context loss too: the id is valid at once, and CreateGlObjects
// uploads the stored image later. An image whose data does not match its size gives 0, since GL
// would read past the end of it.
TextureId Renderer::CreateTexture(const Image& image) {
    Impl& impl = *impl_;
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() !=
            static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        Log::Error("render: CreateTexture got an empty or malformed image");
        return 0;
    }
    const TextureId id = impl.nextTexture++;
    Texture& texture = impl.textures[id];
    texture.image = image;
    if (Ready()) texture.id = impl.MakeTexture(image, true, true);
    return id;
}

// Unknown ids, 0 among them, are ignored. Instances that still name the texture are drawn
// untextured from then on.
void Renderer::DestroyTexture(TextureId id) {
    auto it = impl_->textures.find(id);
    if (it == impl_->textures.end()) return;
    if (it->second.id && Ready()) glDeleteTextures(1, &it->second.id);
    impl_->textures.erase(it);
}

}  // namespace floe

#endif
