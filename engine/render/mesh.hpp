#pragma once
// Render meshes as plain data and the procedural primitives the scenes are built from.
//
// Axes: +X right, +Y up, +Z forward (left-handed). Triangles wind clockwise seen from outside,
// which is cross(b - a, c - a) pointing outwards.
#include <cstdint>
#include <glm/gtc/type_precision.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace floe {

struct Vertex {
    glm::vec3 position{0.0f};            // metres, mesh space
    glm::vec3 normal{0.0f, 1.0f, 0.0f};  // unit length
    glm::vec2 uv{0.0f};
    // Multiplies the instance colour; merged meshes carry their parts' colours here.
    glm::u8vec4 colour{255, 255, 255, 255};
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
// The segment count, at most `params.segments`, at which the primitive's round parts stray no
// more than `toleranceMeters` from the true curve: small round things need far fewer triangles
// than the count a scene asks for everywhere.
int SegmentsWithin(const PrimitiveParams& params, float toleranceMeters);
// Parses "box", "roundedBox", "sphere", "cylinder", "cone", "capsule", "plane".
std::optional<PrimitiveKind> ParsePrimitiveKind(std::string_view name);
std::string_view PrimitiveKindName(PrimitiveKind kind);

}  // namespace floe
