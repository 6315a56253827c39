/*
 * Draws single frames into an offscreen context and hands them back as an image, a PNG or both.
 * Init has to succeed before Capture can draw. Each Capture fills the draw list, draws it and
 * reads the pixels back within one platform frame, then writes the file after that frame has
 * ended.
 */
#include "engine/render/capture/capture.hpp"

#include <memory>

#include "engine/platform/platform.hpp"

namespace floe {

struct SceneScreenshotter::Impl {
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Renderer> renderer = std::make_unique<Renderer>();
    DrawList list;

    // GL objects die with their own context current, before the context itself.
    ~Impl() {
        if (platform) platform->MakeCurrent();
        renderer.reset();
        if (platform) platform->Shutdown();
    }
};

SceneScreenshotter::SceneScreenshotter() = default;
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
SceneScreenshotter::~SceneScreenshotter() = default;

bool SceneScreenshotter::Init(glm::ivec2 sizePixels, std::string* error) {
    auto impl = std::make_unique<Impl>();
    PlatformConfig config;
    config.windowWidth = sizePixels.x;
    config.windowHeight = sizePixels.y;
    impl->platform = CreatePlatform(PlatformKind::Offscreen);
    if (sizePixels.x <= 0 || sizePixels.y <= 0 || sizePixels.x > 8192 || sizePixels.y > 8192) {
        if (error) *error = "render: screenshot size must be 1..8192 pixels per side";
        return false;
    }
    if (!impl->platform || !impl->platform->Init(config)) {
        if (error)
            *error = impl->platform ? impl->platform->Error()
                                    : "render: this build has no offscreen GL platform";
        return false;
    }
    if (!impl->renderer->Init()) {
        if (error) *error = impl->renderer->Error();
        return false;
    }
    // Stored only once every step has succeeded, so a failed Init leaves impl_ as it was.
    impl_ = std::move(impl);
    return true;
}

bool SceneScreenshotter::Capture(World& world, SceneDrawBuilder& builder, const std::string& path,
                                 std::string* error, Image* image) {
    if (!impl_) {
        if (error) *error = "render: the screenshot context is not initialised";
        return false;
    }
    Image frame;
    impl_->platform->RunFrame([&](const FrameInfo& info) {
        builder.Fill(world, impl_->list, info.framebufferSizePixels);
        impl_->renderer->Draw(impl_->list, info.framebufferSizePixels);
        frame = impl_->renderer->ReadPixels(info.framebufferSizePixels);
        return true;
    });
    // An empty path counts as written. The image is moved out after WritePng has read it, and the
    // caller gets the pixels even if writing failed.
    const bool written = path.empty() || WritePng(path, frame, error);
    if (image) *image = std::move(frame);
    return written;
}

const RenderStats& SceneScreenshotter::Stats() const {
    // Static, so that the returned reference stays valid when there is no renderer yet.
    static const RenderStats kNone;
    return impl_ ? impl_->renderer->Stats() : kNone;
}

}  // namespace floe
