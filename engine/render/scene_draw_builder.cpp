/*
 * Turns the active objects of a World into a DrawList. Fill resets the list, walks the hierarchy
 * with an explicit stack and translates enabled components into meshes, sprites, a light, water,
 * voxel volumes and particles. Mesh renderers pass through a batcher and still volumes through a
 * shared mesh cache; both gather between a begin and an end call around the walk. Primitive
 * meshes, volume caches and stillness live in Impl across fills, so later fills can reuse earlier
 * work. Extensions run last, on the filled list.
 */
#include "engine/render/scene_draw_builder.hpp"

#include <algorithm>
#include <cstring>

#include "engine/fx/fx.hpp"
#include "engine/render/mesh_batcher.hpp"
#include "engine/render/render.hpp"
#include "engine/render/voxel_mesh_cache.hpp"
#include "engine/voxel/voxel.hpp"

namespace floe {

namespace {

// How far a primitive's facets may stray from the true curve: a few millimetres are far under a
// pixel at the game's camera distances, and spare most of the triangles of small round parts.
constexpr float kRoundnessToleranceMeters = 0.006f;

glm::vec4 ToVec4(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}
glm::vec3 ToVec3(const Color& c) {
    return {c.r, c.g, c.b};
}

}  // namespace

struct SceneDrawBuilder::Impl {
    struct Primitive {
        PrimitiveParams params;
        MeshId id;
        Mesh mesh;
    };
    // Held by pointer because mesh instances take the address of the mesh inside: growing the
    // vector during a walk must not move primitives already handed out. Entries stay until the
    // builder is destroyed.
    std::vector<std::unique_ptr<Primitive>> primitives;
    // Names already reported, so that an unknown sprite logs once and not on every fill.
    std::vector<std::string> warnedSprites;
    // Islands that hold still share one mesh, their placement and colour written into its
    // vertices; one that moves (sinking when done) is drawn by itself until it settles again.
    // It settles as the batcher's renderers do, so that one moving in steps does not rewrite its
    // slots of the shared mesh over and over.
    struct VolumeCache {
        Ref<VoxelVolume> volume;
        std::unique_ptr<VoxelMeshCache> alone;  // while it moves
        // Placement and colour as of the last fill that reached the volume, compared with the new
        // ones to detect change.
        glm::mat4 placement{1.0f};
        glm::vec4 colour{1.0f};
        MeshBatcher::Stillness stillness;
    };
    std::vector<VolumeCache> volumes;
    VoxelMeshCache stillVolumes;
    // Incremented before each walk, so the first fill is 1 and a lastFill of 0 can mean "not seen
    // yet".
    uint64_t fill = 0;
    MeshBatcher batcher;
    // Objects still to visit, each with its parent's place in the batcher. A member so that its
    // storage is reused between fills.
    std::vector<std::pair<GameObject*, MeshBatcher::Place>> walk;

    // `share` off draws every volume by itself (the reference without merging).
    void AddVolume(VoxelVolume& volume, bool share, DrawList& list) {
        auto it = std::find_if(volumes.begin(), volumes.end(),
                               [&](const VolumeCache& v) { return v.volume.Get() == &volume; });
        if (it == volumes.end()) {
            volumes.push_back({});
            // push_back may have reallocated the vector, which invalidates the iterator from the
            // search.
            it = volumes.end() - 1;
            it->volume = Ref<VoxelVolume>(&volume);
        }
        volume.Pieces();  // brings the meshes up to date
        const Color c = volume.color.ToColor();
        const glm::vec4 colour{c.r, c.g, c.b, c.a};
        const glm::mat4 placement = volume.GridToWorld();
        // Exact comparison with the previous fill: the smallest change in placement or colour
        // counts as movement, and so does a first sighting.
        const bool same =
            it->stillness.lastFill != 0 && it->placement == placement && it->colour == colour;
        const bool still = it->stillness.Track(same, batcher.settings);
        // Overwritten only now, since `same` above needs the values of the previous fill.
        it->placement = placement;
        it->colour = colour;
        it->stillness.lastFill = fill;
        if (share && still) {
            it->alone.reset();
            stillVolumes.Add(&volume, volume.grid(), placement, colour);
            return;
        }
        // Kept from fill to fill while the volume is unsettled; created anew only after joining
        // the shared mesh or dropping out of a walk has released it.
        if (!it->alone) it->alone = std::make_unique<VoxelMeshCache>();
        it->alone->Append(volume.grid(), placement, colour, MeshDefaultFlags, list);
    }

    // Normalises the parameters before the lookup, so that renderers differing only in irrelevant
    // ways share one mesh: a negative size equals its positive twin, and a corner radius on
    // anything but a RoundedBox counts as 0.
    const Primitive& PrimitiveFor(const MeshRenderer& renderer) {
        PrimitiveParams params;
        params.kind = renderer.primitive;
        params.size = glm::abs(renderer.size);
        params.radiusMeters = renderer.primitive == PrimitiveKind::RoundedBox
                                  ? std::max(renderer.cornerRadius, 0.0f)
                                  : 0.0f;
        // A request of 1 becomes 3 and one of 500 becomes 128. SegmentsWithin then works from the
        // clamped count, and the lookup sees its result, so different requests that end at the
        // same count share a mesh.
        params.segments = std::clamp(renderer.segments, 3, 128);
        params.segments = SegmentsWithin(params, kRoundnessToleranceMeters);
        for (const auto& primitive : primitives)
            if (primitive->params == params) return *primitive;
        primitives.push_back(
            std::make_unique<Primitive>(Primitive{params, NewMeshId(), MakePrimitive(params)}));
        return *primitives.back();
    }

    // An empty name is a plain rectangle and gives no warning; only a name that fails to parse
    // does.
    SpriteShape ShapeOf(const Sprite& sprite) {
        if (sprite.name.empty()) return SpriteShape::Solid;
        if (auto shape = ParseSpriteShape(sprite.name)) return *shape;
        if (std::find(warnedSprites.begin(), warnedSprites.end(), sprite.name) ==
            warnedSprites.end()) {
            warnedSprites.push_back(sprite.name);
            Log::Warning("render: unknown sprite \"" + sprite.name +
                         "\"; drawn as a solid rectangle");
        }
        return SpriteShape::Solid;
    }
};

SceneDrawBuilder::SceneDrawBuilder() : impl_(std::make_unique<Impl>()) {
    // Turning +z by 45 degrees about x gives about (0, -0.71, 0.71), a line that runs from (0, 10,
    // -10) through the world origin.
    camera_.positionWorld = {0.0f, 10.0f, -10.0f};
    camera_.rotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(1, 0, 0));
}

// Defined here because unique_ptr needs the complete Impl to delete it.
SceneDrawBuilder::~SceneDrawBuilder() = default;

size_t SceneDrawBuilder::PrimitiveMeshCount() const {
    return impl_->primitives.size();
}

// Covers mesh renderers only: voxel volumes are merged by their own cache and do not pass through
// the batcher.
const MeshBatcher::Stats& SceneDrawBuilder::BatchStats() const {
    return impl_->batcher.stats();
}

// These settings also decide when a voxel volume counts as still, so a change affects both kinds
// of merging.
MeshBatcher::Settings& SceneDrawBuilder::BatchSettings() {
    return impl_->batcher.settings;
}

// The list receives raw mesh pointers, some into this builder's primitives, so it must not be used
// after the builder or the renderers' meshes are gone.
void SceneDrawBuilder::Fill(World& world, DrawList& list, glm::ivec2 viewportPixels) {
    list.Clear();
    list.viewportPixels = viewportPixels;
    list.clearColour = skyColour;
    list.fogStartMeters = fogStartMeters;
    list.fogEndMeters = fogEndMeters;
    list.timeSeconds = static_cast<float>(world.time());
    list.camera = camera_;
    // A world without an enabled directional light keeps these defaults, with shadows off.
    list.light = DrawLight{};
    list.light.castShadows = false;
    bool haveLight = false;
    // Caches of destroyed volumes go; their meshes leave the GPU once unused.
    auto& volumes = impl_->volumes;
    volumes.erase(
        std::remove_if(volumes.begin(), volumes.end(), [](const auto& v) { return !v.volume; }),
        volumes.end());
    ++impl_->fill;
    impl_->stillVolumes.Begin();

    // One walk over the active objects, parents before children; inactive subtrees are skipped
    // whole.
    MeshBatcher& batcher = impl_->batcher;
    batcher.BeginFill();
    auto& stack = impl_->walk;
    stack.clear();
    world.ForEachRoot([&](GameObject* root) { stack.push_back({root, {}}); });
    // The stack pops from its end, so roots and children are pushed in reverse to be visited in
    // order. Roots A and B, where A has child A1, give A, A1, B.
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        // Copied, not referenced: pop_back destroys the entry.
        const auto [object, parentPlace] = stack.back();
        stack.pop_back();
        if (!object->activeInHierarchy()) continue;
        const MeshBatcher::Place place = batcher.Visit(object->transform(), parentPlace);
        const auto& children = object->transform().children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({&(*it)->gameObject(), place});

        for (const auto& component : object->components()) {
            Component* c = component.get();
            // Skips this component only; the object's children are already on the stack and are
            // still drawn.
            if (!c->enabled() || !c->IsAlive()) continue;
            if (auto* renderer = dynamic_cast<MeshRenderer*>(c)) {
                MeshInstance instance;
                // An assigned mesh takes precedence over the primitive settings.
                if (renderer->mesh()) {
                    instance.meshId = renderer->meshId();
                    instance.meshVersion = renderer->meshVersion();
                    instance.mesh = renderer->mesh().get();
                } else {
                    const Impl::Primitive& primitive = impl_->PrimitiveFor(*renderer);
                    instance.meshId = primitive.id;
                    // Constant because a primitive's mesh never changes under its id; other
                    // parameters get another id.
                    instance.meshVersion = 1;
                    instance.mesh = &primitive.mesh;
                }
                instance.model = object->transform().localToWorldMatrix();
                instance.colour = ToVec4(renderer->color);
                instance.flags = (renderer->castShadows ? MeshCastShadow : 0u) |
                                 (renderer->receiveShadows ? MeshReceiveShadow : 0u) |
                                 (renderer->transparent ? MeshTransparent : 0u) |
                                 (renderer->unlit ? MeshUnlit : 0u) |
                                 (renderer->silhouette ? MeshSilhouette : 0u);
                if (batching)
                    batcher.Add(*renderer, instance, place);
                else
                    list.meshes.push_back(instance);
            } else if (auto* sprite = dynamic_cast<SpriteRenderer*>(c)) {
                const Transform& transform = object->transform();
                const glm::vec3 scale = transform.lossyScale();
                WorldSprite out;
                out.positionWorld = transform.position();
                // Mirroring does not make a size negative: size (2, 1) under scale (-3, 0.5, 1)
                // gives 6 by 0.5.
                out.sizeMeters = sprite->size * glm::vec2(std::abs(scale.x), std::abs(scale.y));
                out.colour = ToVec4(sprite->color);
                out.shape = impl_->ShapeOf(sprite->sprite);
                out.billboard = sprite->billboard;
                out.rotation = transform.rotation();
                list.worldSprites.push_back(out);
            } else if (auto* light = dynamic_cast<DirectionalLight*>(c)) {
                // The first enabled light in walk order wins, so hierarchy order decides between
                // several.
                if (haveLight) continue;
                haveLight = true;
                list.light.directionWorld = object->transform().forward();
                list.light.colour = ToVec3(light->color);
                list.light.intensity = std::max(light->intensity, 0.0f);
                list.light.skyAmbient = ToVec3(light->skyAmbient);
                list.light.groundAmbient = ToVec3(light->groundAmbient);
                list.light.castShadows = light->shadows && RenderQuality::shadows();
                list.light.shadowHalfExtentMeters = std::max(light->shadowDistance, 1.0f);
            } else if (auto* water = dynamic_cast<WaterSurface*>(c)) {
                // As with lights, the first surface reached is the one drawn.
                if (list.water) continue;
                const glm::vec3 position = object->transform().position();
                WaterPlane plane;
                plane.heightMeters = position.y;
                plane.centreWorld = {position.x, position.z};
                plane.sizeMeters = std::max(water->size, 0.0f);
                plane.deepColour = ToVec4(water->deepColor);
                plane.shallowColour = ToVec4(water->shallowColor);
                plane.waveAmplitudeMeters = water->waveAmplitude;
                // Kept above zero so that it can serve as a divisor.
                plane.waveLengthMeters = std::max(water->waveLength, 0.01f);
                plane.waveSpeed = water->waveSpeed;
                list.water = plane;
            } else if (auto* volume = dynamic_cast<VoxelVolume*>(c)) {
                impl_->AddVolume(*volume, batching, list);
            } else if (auto* particles = dynamic_cast<ParticleSystem*>(c)) {
                const size_t count = particles->particleCount();
                for (size_t i = 0; i < count; ++i) {
                    ParticleInstance particle;
                    // Positions are passed on as world positions, without applying the object's
                    // transform. The three arrays run in parallel, one entry per particle.
                    particle.positionWorld = particles->positions()[i];
                    particle.sizeMeters = particles->sizes()[i];
                    particle.colour = ToVec4(particles->colors()[i]);
                    list.particles.push_back(particle);
                }
            }
        }
    }
    batcher.EndFill(list);
    // Identity and white, because Add already received each volume's own placement and colour;
    // passing them here again would apply them twice.
    impl_->stillVolumes.End(glm::mat4(1.0f), glm::vec4(1.0f), MeshDefaultFlags, list);
    // A volume left out of this walk (inactive) starts afresh when it comes back.
    for (Impl::VolumeCache& v : volumes)
        if (v.stillness.lastFill != impl_->fill) {
            v.alone.reset();
            // Back to lastFill 0, so the next sighting counts as a change even if the volume has
            // not moved.
            v.stillness = {};
        }
    for (const Extension& extension : extensions_) extension(world, list);
}

}  // namespace floe
