/*
 * Gives the render components their reflected fields and registers them, and holds the global
 * shadow switch. The Describe methods bind text names to members, and RegisterRenderComponents
 * hands the types to the registry.
 */
#include "engine/render/render.hpp"

namespace floe {

void MeshRenderer::SetMesh(std::shared_ptr<const Mesh> mesh) {
    mesh_ = std::move(mesh);
    // The id is taken once and kept for later meshes; only the version moves on. A cache keyed by
    // id and version thus sees new content under the same id, even when the same pointer is set
    // again.
    if (!meshId_) meshId_ = NewMeshId();
    ++meshVersion_;
}

// The mesh set by code and its id and version are not listed, as they exist only at run time.
void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
    t.Field("primitive", &MeshRenderer::primitive)
        .Field("size", &MeshRenderer::size)
        .Field("cornerRadius", &MeshRenderer::cornerRadius)
        .Field("segments", &MeshRenderer::segments)
        .Field("color", &MeshRenderer::color)
        .Field("transparent", &MeshRenderer::transparent)
        .Field("castShadows", &MeshRenderer::castShadows)
        .Field("receiveShadows", &MeshRenderer::receiveShadows)
        .Field("unlit", &MeshRenderer::unlit)
        .Field("silhouette", &MeshRenderer::silhouette);
}

void SpriteRenderer::Describe(TypeBuilder<SpriteRenderer>& t) {
    t.Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("size", &SpriteRenderer::size)
        .Field("billboard", &SpriteRenderer::billboard);
}

void DirectionalLight::Describe(TypeBuilder<DirectionalLight>& t) {
    t.Field("color", &DirectionalLight::color)
        .Field("intensity", &DirectionalLight::intensity)
        .Field("skyAmbient", &DirectionalLight::skyAmbient)
        .Field("groundAmbient", &DirectionalLight::groundAmbient)
        .Field("shadows", &DirectionalLight::shadows)
        .Field("shadowDistance", &DirectionalLight::shadowDistance);
}

void WaterSurface::Describe(TypeBuilder<WaterSurface>& t) {
    t.Field("size", &WaterSurface::size)
        .Field("deepColor", &WaterSurface::deepColor)
        .Field("shallowColor", &WaterSurface::shallowColor)
        .Field("waveAmplitude", &WaterSurface::waveAmplitude)
        .Field("waveLength", &WaterSurface::waveLength)
        .Field("waveSpeed", &WaterSurface::waveSpeed);
}

namespace {
// One switch for the whole process, on by default and not synchronised between threads.
bool g_shadows = true;
}  // namespace

void RenderQuality::SetShadows(bool on) {
    g_shadows = on;
}
bool RenderQuality::shadows() {
    return g_shadows;
}

// A new component type needs a line here as well as its own Describe.
void RegisterRenderComponents(TypeRegistry& registry) {
    registry.Add<MeshRenderer>();
    registry.Add<SpriteRenderer>();
    registry.Add<DirectionalLight>();
    registry.Add<WaterSurface>();
}

}  // namespace floe
