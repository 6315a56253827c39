// Draws known draw lists into an offscreen framebuffer and checks pixels (not whole-image hashes,
// which change with driver versions). Needs EGL's surfaceless platform or a display; otherwise
// the tests skip and say why.
#include "engine/render/renderer_gl.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtx/component_wise.hpp>
#include <memory>
#include <string>

#include "engine/core/core.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/capture/capture.hpp"
#include "engine/render/demo/demo_scene.hpp"
#include "engine/render/render.hpp"
#include "engine/render/scene_draw_builder.hpp"
#include "engine/render/voxel_mesh_cache.hpp"
#include "engine/voxel/voxel.hpp"

// Mesa's driver keeps a few allocations past exit and unloads itself, so leak reports from this
// program name no code of ours; the CPU render tests keep leak checking on.
extern "C" const char* __asan_default_options() {
    // AddressSanitizer asks this function for its defaults at start-up, and ASAN_OPTIONS in the
    // environment can still override them. Only the leak check is turned off; bad reads and writes
    // are still reported.
    return "detect_leaks=0";
}

namespace floe {
namespace {

// Portrait size used for the window and for projecting points. Pixel tests index images with
// coordinates worked out from it, so the framebuffer has to come out at this size, in pixels.
constexpr glm::ivec2 kSize{360, 640};

// One platform, and so one GL context, is shared by the whole suite, while each test gets a fresh
// Renderer. Counters, uploaded meshes and the render scale therefore don't carry over between
// tests.
class RendererTest : public ::testing::Test {
  protected:
    // Tries the offscreen platform first and falls back to a hidden desktop window only when
    // DISPLAY is set. If neither starts, platform_ stays null and skipReason_ holds the reasons
    // joined by "; ", which SetUp prints.
    static void SetUpTestSuite() {
        PlatformConfig config;
        config.windowWidth = kSize.x;
        config.windowHeight = kSize.y;
        config.hiddenWindow = true;
        platform_ = CreatePlatform(PlatformKind::Offscreen).release();
        if (!platform_->Init(config)) {
            // The error text is copied out before the delete, since the platform object that holds
            // it is gone afterwards.
            skipReason_ = platform_->Error();
            delete platform_;
            platform_ = nullptr;
            if (std::getenv("DISPLAY")) {
                platform_ = CreatePlatform(PlatformKind::Desktop).release();
                if (!platform_->Init(config)) {
                    skipReason_ += "; " + platform_->Error();
                    delete platform_;
                    platform_ = nullptr;
                }
            } else {
                skipReason_ += "; no DISPLAY for a window either";
            }
        }
    }
    // Also runs when no platform started: Shutdown is guarded, and deleting a null pointer does
    // nothing.
    static void TearDownTestSuite() {
        if (platform_) platform_->Shutdown();
        delete platform_;
        platform_ = nullptr;
    }

    void SetUp() override {
        // GTEST_SKIP returns from SetUp here, so the test body doesn't run and renderer_ stays
        // null. TearDown is still called, which is why it checks platform_ again.
        if (!platform_) GTEST_SKIP() << "no GL context: " << skipReason_;
        // GL calls act on whichever context is current on the thread, so this must come before the
        // renderer's Init.
        platform_->MakeCurrent();
        renderer_ = std::make_unique<Renderer>();
        ASSERT_TRUE(renderer_->Init()) << renderer_->Error();
    }
    void TearDown() override {
        // The context is made current again before the renderer goes, because a test may have used
        // another one in between, as the screenshotter test does. The renderer must also go before
        // TearDownTestSuite shuts the platform down.
        if (platform_) platform_->MakeCurrent();
        renderer_.reset();
    }

    // One frame through the platform (so the offscreen framebuffer is bound), then read back.
    Image DrawAndRead(const DrawList& list) {
        // The callback fills this by reference, so it holds the picture once RunFrame returns. If
        // the callback didn't run, the caller would get an empty Image, which the size check in
        // the demo scene test would catch.
        Image image;
        platform_->RunFrame([&](const FrameInfo& frame) {
            renderer_->Draw(list, frame.framebufferSizePixels);
            // Read inside the callback, while the frame's framebuffer is still bound and before
            // the platform finishes the frame.
            image = renderer_->ReadPixels(frame.framebufferSizePixels);
            return true;
        });
        return image;
    }

    // Saves a picture for a person to look at. A failed write only means that no path is printed;
    // no test result depends on it.
    static void SaveForReview(const Image& image, const char* name) {
        const char* dir = std::getenv("FLOE_SCREENSHOT_DIR");
        std::string path = dir ? dir : ::testing::TempDir();
        // The empty check has to come first, as back() on an empty string is undefined. With
        // FLOE_SCREENSHOT_DIR=shots the path becomes shots/floe_render_demo.png.
        if (!path.empty() && path.back() != '/') path += '/';
        path += name;
        std::string error;
        if (WritePng(path, image, &error)) std::printf("screenshot: %s\n", path.c_str());
    }

    // Owned by the suite as a raw pointer, from SetUpTestSuite to TearDownTestSuite. Null means
    // that there is no GL context and the tests skip.
    static Platform* platform_;
    static std::string skipReason_;
    std::unique_ptr<Renderer> renderer_;
};
Platform* RendererTest::platform_ = nullptr;
std::string RendererTest::skipReason_;

// Sum of the red, green and blue differences in byte levels, from 0 to 765; alpha is ignored. The
// colour is given in 0..1 and rounded to bytes first: pixel (250, 2, 0) against {1, 0, 0} gives 5
// + 2 + 0 = 7. The usual limit of 6 allows two levels per channel.
int Distance(glm::u8vec4 a, glm::vec4 colour) {
    const glm::ivec3 b = glm::ivec3(glm::round(glm::vec3(colour) * 255.0f));
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

TEST_F(RendererTest, DemoSceneShowsSkyObjectAndLabel) {
    demo::DemoScene scene;
    DrawList list;
    scene.Fill(list, kSize, 0.0f);
    const Image image = DrawAndRead(list);
    // An ASSERT, not an EXPECT: with a wrong or empty image the pixel reads below would mean
    // nothing.
    ASSERT_EQ(image.width, kSize.x);
    SaveForReview(image, "floe_render_demo.png");

    // Sky in the top-left corner.
    EXPECT_LE(Distance(image.Pixel(2, 2), list.clearColour), 6);

    // The red box at its projected centre: red, lit or in its own shade, but clearly red.
    const auto centre = WorldToScreenPixels(list.camera, kSize, scene.RedBoxCentreWorld());
    // The projection can come back empty, so it is checked before centre is dereferenced.
    ASSERT_TRUE(centre);
    const glm::u8vec4 box = image.Pixel(static_cast<int>(centre->x), static_cast<int>(centre->y));
    // The brightness depends on how the light falls, so besides a low floor for red the test asks
    // for a lead of 60 over green and blue, not for an exact colour.
    EXPECT_GT(box.r, 120);
    EXPECT_GT(box.r, box.g + 60);
    EXPECT_GT(box.r, box.b + 60);

    // The title: white glyphs with a dark outline over the sky, inside its line.
    const glm::vec2 anchor = demo::DemoScene::TitleAnchorPixels(kSize);
    const float line = demo::DemoScene::TitleSizePixels(kSize);
    // Counted over a box one line high, starting at anchor.y, and five lines wide, centred on
    // anchor.x. Glyph shapes and smoothing may vary between drivers, so only the shares of white
    // and dark pixels are checked.
    int white = 0, dark = 0, total = 0;
    for (int y = static_cast<int>(anchor.y); y < static_cast<int>(anchor.y + line); ++y) {
        for (int x = static_cast<int>(anchor.x - line * 2.5f);
             x < static_cast<int>(anchor.x + line * 2.5f); ++x) {
            const glm::u8vec4 p = image.Pixel(x, y);
            ++total;
            if (p.r > 235 && p.g > 235 && p.b > 235) ++white;
            // The limits rise from red to blue so that a bluish dark outline counts too, while
            // brighter sky pixels stay out of the count.
            if (p.r < 60 && p.g < 80 && p.b < 110) ++dark;
        }
    }
    // More than 5% of the box must be white and, below, more than 2% dark. Both are lower bounds,
    // so a heavier font still passes.
    EXPECT_GT(white, total / 20) << "label fill missing";
    EXPECT_GT(dark, total / 50) << "label outline missing";
}

// Each case draws one partly filled rectangle on black and probes two points, one in the filled
// part and one in the cut part. Swapping an origin or a direction makes at least one of the probes
// fail.
TEST_F(RendererTest, UiFillsCutTheRightPart) {
    // The uv points run from 0 to 1 across the rectangle with v growing downwards, as pixel rows
    // do. Filling 0.4 from the bottom covers v from 0.6 to 1, so v = 0.85 is inside and v = 0.3 is
    // outside.
    struct Case {
        const char* what;
        FillMethod method;
        FillOrigin origin;
        float amount;
        glm::vec2 insideUv;   // must be coloured
        glm::vec2 outsideUv;  // must show the clear colour
    };
    // Radial fills run clockwise from their origin. A quarter from the top covers the top right,
    // three quarters leave only the top left empty, and a half from the bottom covers the left
    // side. The probes keep away from the cut edges, where smoothing could blend the colours.
    const Case cases[] = {
        {"horizontal from left",
         FillMethod::Horizontal,
         FillOrigin::Left,
         0.5f,
         {0.25f, 0.5f},
         {0.75f, 0.5f}},
        {"horizontal from right",
         FillMethod::Horizontal,
         FillOrigin::Right,
         0.3f,
         {0.9f, 0.5f},
         {0.5f, 0.5f}},
        {"vertical from bottom",
         FillMethod::Vertical,
         FillOrigin::Bottom,
         0.4f,
         {0.5f, 0.85f},
         {0.5f, 0.3f}},
        {"vertical from top",
         FillMethod::Vertical,
         FillOrigin::Top,
         0.4f,
         {0.5f, 0.15f},
         {0.5f, 0.7f}},
        {"radial quarter from top",
         FillMethod::Radial360,
         FillOrigin::Top,
         0.25f,
         {0.7f, 0.3f},
         {0.3f, 0.3f}},
        {"radial three quarters",
         FillMethod::Radial360,
         FillOrigin::Top,
         0.75f,
         {0.3f, 0.7f},
         {0.3f, 0.3f}},
        {"radial half from bottom",
         FillMethod::Radial360,
         FillOrigin::Bottom,
         0.5f,
         {0.3f, 0.5f},
         {0.7f, 0.5f}},
    };
    // A square of 200 pixels, so radial angles aren't stretched. In the first case uv (0.25, 0.5)
    // lands on pixel (130, 220) and (0.75, 0.5) on (230, 220).
    const glm::vec2 min{80.0f, 120.0f}, max{280.0f, 320.0f};
    for (const Case& c : cases) {
        DrawList list;
        list.clearColour = {0.0f, 0.0f, 0.0f, 1.0f};
        UiRect rect;
        rect.minPixels = min;
        rect.maxPixels = max;
        rect.colour = {0.2f, 1.0f, 0.4f, 1.0f};
        rect.fill = c.method;
        rect.fillOrigin = c.origin;
        rect.fillAmount = c.amount;
        list.ui.Add(rect);
        const Image image = DrawAndRead(list);
        const glm::vec2 in = min + c.insideUv * (max - min), out = min + c.outsideUv * (max - min);
        // The case name is streamed into both checks, since all cases share these lines and the
        // line number alone wouldn't tell which one failed.
        EXPECT_LE(
            Distance(image.Pixel(static_cast<int>(in.x), static_cast<int>(in.y)), rect.colour), 6)
            << c.what;
        EXPECT_LE(Distance(image.Pixel(static_cast<int>(out.x), static_cast<int>(out.y)),
                           list.clearColour),
                  6)
            << c.what;
    }
}

TEST_F(RendererTest, SpriteShapesAndFadeOverlay) {
    DrawList list;
    list.clearColour = {0.0f, 0.0f, 0.0f, 1.0f};
    // The ring's box is 200 pixels wide, so it has centre (140, 140) and outer radius 100, and the
    // 20 pixel stroke covers radii 80 to 100. Pixel (140, 50) is 90 from the centre, mid-stroke;
    // the centre itself lies in the hole.
    UiRect ring;
    ring.minPixels = {40.0f, 40.0f};
    ring.maxPixels = {240.0f, 240.0f};
    ring.shape = SpriteShape::Ring;
    ring.strokePixels = 20.0f;
    ring.colour = {1.0f, 1.0f, 1.0f, 1.0f};
    list.ui.Add(ring);
    UiRect rounded;
    rounded.minPixels = {40.0f, 300.0f};
    rounded.maxPixels = {240.0f, 400.0f};
    rounded.shape = SpriteShape::RoundedRect;
    // The top-left corner arc has its centre at (80, 340). Pixel (43, 303) is 37 away on both
    // axes, about 52 in all and so beyond the radius of 40: it is inside the box but outside the
    // shape.
    rounded.cornerRadiusPixels = 40.0f;
    rounded.colour = {1.0f, 1.0f, 1.0f, 1.0f};
    list.ui.Add(rounded);
    Image image = DrawAndRead(list);
    EXPECT_GT(image.Pixel(140, 50).r, 200) << "ring stroke";
    EXPECT_LT(image.Pixel(140, 140).r, 10) << "ring hole";
    EXPECT_GT(image.Pixel(140, 350).r, 200) << "rounded rect body";
    EXPECT_LT(image.Pixel(43, 303).r, 10) << "rounded rect corner is cut";

    // The same list is drawn again with a full fade. Pixel (140, 50) was white ring before, so
    // finding pure blue there shows that the fade is drawn over the UI and not under it.
    list.fadeAlpha = 1.0f;
    list.fadeColour = {0.0f, 0.0f, 1.0f};
    image = DrawAndRead(list);
    EXPECT_LE(Distance(image.Pixel(140, 50), {0.0f, 0.0f, 1.0f, 1.0f}), 6) << "fade covers the UI";
}

// Follows the upload counters through a first draw, an unchanged redraw, a change to one mesh and
// a context loss. The counters describe the last Draw only, so they are read straight after each
// one.
TEST_F(RendererTest, MeshesUploadOncePerVersionAndComeBackAfterContextLoss) {
    demo::DemoScene scene;
    DrawList list;
    scene.Fill(list, kSize, 0.0f);
    DrawAndRead(list);
    EXPECT_EQ(renderer_->Stats().meshUploads,
              6);  // seven instances, six meshes (the ball shows twice)
    // Same mesh ids and versions as in the frame before, so nothing may go to the GPU.
    DrawAndRead(list);
    EXPECT_EQ(renderer_->Stats().meshUploads, 0);
    EXPECT_EQ(renderer_->Stats().meshBytesUploaded, 0);

    scene.ChangeIsland(6);  // as a carve would: one piece changes
    // The list has to be filled again so that it carries the island's new version; the renderer
    // goes by that to notice the change.
    scene.Fill(list, kSize, 0.0f);
    DrawAndRead(list);
    EXPECT_EQ(renderer_->Stats().meshUploads, 1);
    // This mesh goes up whole, so the bytes must equal the full size of the island's buffers and
    // include nothing from the other five meshes.
    EXPECT_EQ(renderer_->Stats().meshBytesUploaded,
              static_cast<int64_t>(scene.IslandMesh().UploadBytes()));

    // The loss is only announced to the renderer; the real context stays alive. Until
    // OnContextRestored the renderer must report not ready, and Draw must issue no draw calls.
    renderer_->OnContextLost();
    EXPECT_FALSE(renderer_->Ready());
    DrawAndRead(list);
    EXPECT_EQ(renderer_->Stats().drawCalls, 0);
    ASSERT_TRUE(renderer_->OnContextRestored());
    const Image image = DrawAndRead(list);
    // All six meshes go up again although their versions didn't change, because the renderer can't
    // count on copies made before the loss.
    EXPECT_EQ(renderer_->Stats().meshUploads, 6);
    const auto centre = WorldToScreenPixels(list.camera, kSize, scene.RedBoxCentreWorld());
    const glm::u8vec4 box = image.Pixel(static_cast<int>(centre->x), static_cast<int>(centre->y));
    EXPECT_GT(box.r, box.g + 60) << "the frame is drawn again after the restore";
}

// A carve patches the island's mesh in the GPU copy; the frame must be the one a whole upload
// of the same mesh gives, and cost only the changed ranges.
TEST_F(RendererTest, AnIslandPatchedInPlaceLooksAsIfUploadedWhole) {
    demo::DemoScene scene;
    DrawList list;
    VoxelGrid grid({48, 24, 48});
    // Distance to a flat disc, negative inside: radius 20 around x = z = 24 and 4 voxels either
    // side of y = 12. The larger of the two terms is their intersection; at (24, 12, 24) it is
    // max(-20, -4) = -4, so that point is solid.
    grid.FillFromDistance([](glm::vec3 p) {
        return std::max(glm::length(glm::vec2(p.x - 24, p.z - 24)) - 20.0f,
                        std::abs(p.y - 12) - 4.0f);
    });
    grid.RebuildAllMeshes();
    VoxelMeshCache cache;
    // A voxel becomes 0.1 units, so voxel (24, 24, 24) lands on the red box's centre, which is
    // known to be in view. The disc is then 4 units wide and its middle lies 1.2 units below that
    // point.
    const glm::mat4 gridToWorld =
        glm::scale(glm::translate(glm::mat4(1.0f), scene.RedBoxCentreWorld() - glm::vec3(2.4f)),
                   glm::vec3(0.1f));
    // Takes camera, light and the rest from the demo scene but drops its meshes, so the upload
    // counters below speak of the voxel grid alone. It must run again after a carve to pass the
    // changes on.
    auto fill = [&] {
        scene.Fill(list, kSize, 0.0f);
        list.meshes.clear();
        cache.Append(grid, gridToWorld, {0.9f, 0.3f, 0.2f, 1.0f}, MeshDefaultFlags, list);
    };
    fill();
    const Image before = DrawAndRead(list);
    // The first draw uploads everything, which makes this the yardstick for both the patch and the
    // later full upload.
    const int64_t whole = renderer_->Stats().meshBytesUploaded;
    ASSERT_GT(whole, 0);

    // The centre is at y = 16, the top face of the disc (12 + 4), so the cut opens towards the
    // outside and can show in the picture.
    VoxelCarve carve;
    carve.centre = {24, 16, 24};
    carve.radius = 6.0f;
    carve.depth = 2.0f;
    ASSERT_TRUE(grid.Carve(carve).changed);
    fill();
    // If the cache had laid its buffers out afresh, the byte limits below and the later comparison
    // with the first upload would no longer hold.
    ASSERT_FALSE(cache.Relaid()) << "the carve fits the slots it has";
    const Image patched = DrawAndRead(list);
    EXPECT_EQ(renderer_->Stats().meshUploads, 1);
    EXPECT_GT(renderer_->Stats().meshBytesUploaded, 0);
    // One upload of less than a quarter of the first one's bytes: only the touched ranges were
    // sent.
    EXPECT_LT(renderer_->Stats().meshBytesUploaded, whole / 4);

    // Announcing a context loss makes the renderer give up its patched copy, so the next draw of
    // the same list has to upload the buffers whole.
    renderer_->OnContextLost();
    ASSERT_TRUE(renderer_->OnContextRestored());
    const Image uploaded = DrawAndRead(list);
    EXPECT_EQ(renderer_->Stats().meshBytesUploaded, whole) << "the same buffers, whole";
    // Two counts over every pixel. The first proves that the carve is visible, as otherwise two
    // pictures without it would also match; the second allows no tolerance, since patched and
    // whole buffers should hold the same data.
    int changed = 0, differ = 0;
    for (int y = 0; y < kSize.y; ++y)
        for (int x = 0; x < kSize.x; ++x) {
            if (before.Pixel(x, y) != patched.Pixel(x, y)) ++changed;
            if (patched.Pixel(x, y) != uploaded.Pixel(x, y)) ++differ;
        }
    EXPECT_GT(changed, 100) << "the carve shows";
    EXPECT_EQ(differ, 0);
}

TEST_F(RendererTest, RepeatedMeshesAreInstancedAndOffscreenOnesCulled) {
    demo::DemoScene scene;
    DrawList list;
    // The last argument is the side of a square of crates: 30 x 30 = 900.
    scene.Fill(list, kSize, 0.0f, 30);  // 900 extra crates
    DrawAndRead(list);
    // Kept as a copy because the next draw replaces the renderer's counters.
    const RenderStats few = renderer_->Stats();
    EXPECT_LT(few.drawCalls, 30) << "crates must share one instanced draw";
    EXPECT_GT(few.meshInstancesCulled, 0) << "some crates are outside the view";

    // A copy of a mesh already in the list, moved 50 units behind the camera, which looks towards
    // +Z. Mesh and version stay the same, so only its place can make a difference: exactly one
    // more culled instance and no further draw call.
    MeshInstance behind = list.meshes.front();
    behind.model = glm::translate(glm::mat4(1.0f), list.camera.positionWorld - glm::vec3(0, 0, 50));
    list.meshes.push_back(behind);
    DrawAndRead(list);
    EXPECT_EQ(renderer_->Stats().meshInstancesCulled, few.meshInstancesCulled + 1);
    EXPECT_EQ(renderer_->Stats().drawCalls, few.drawCalls);
}

// Goes the whole way from components in a World through SceneDrawBuilder to pixels, where most
// tests here fill the DrawList by hand.
TEST_F(RendererTest, SceneComponentsReachThePixels) {
    World world;
    GameObject* box = world.CreateGameObject("Box");
    box->transform().SetPosition({0.0f, 0.5f, 0.0f});
    auto* renderer = box->AddComponent<MeshRenderer>();
    renderer->primitive = PrimitiveKind::RoundedBox;
    renderer->color = {0.1f, 0.3f, 0.95f, 1.0f};
    GameObject* sun = world.CreateGameObject("Sun");
    sun->transform().SetEulerAngles({50.0f, 30.0f, 0.0f});
    sun->AddComponent<DirectionalLight>();
    world.CreateGameObject("Sea")->AddComponent<WaterSurface>();

    SceneDrawBuilder builder;
    CameraView camera;
    camera.positionWorld = {0.0f, 3.0f, -6.0f};
    // A positive turn about +X tips the +Z view downwards. From (0, 3, -6) the box at height 0.5
    // lies about 23 degrees below the horizontal, so 25 degrees puts it close to the middle of the
    // picture.
    camera.rotation = glm::angleAxis(glm::radians(25.0f), glm::vec3(1, 0, 0));
    builder.SetCamera(camera);
    DrawList list;
    builder.Fill(world, list, kSize);
    const Image image = DrawAndRead(list);
    SaveForReview(image, "floe_render_scene.png");
    const auto centre = WorldToScreenPixels(camera, kSize, box->transform().position());
    ASSERT_TRUE(centre);
    // The box is tested for a clear lead of blue, not for its exact colour, because sunlight and
    // shade change the result.
    const glm::u8vec4 p = image.Pixel(static_cast<int>(centre->x), static_cast<int>(centre->y));
    EXPECT_GT(p.b, p.r + 60) << "the blue box";
    EXPECT_GT(p.b, p.g + 30) << "the blue box";
    EXPECT_LE(Distance(image.Pixel(2, 2), list.clearColour), 6) << "sky";
    EXPECT_GT(renderer_->Stats().drawCalls, 2) << "box, shadow and water";
}

// Merging still renderers must not change the picture: a yard of mixed primitives, rotated,
// scaled and mirrored, a moving cart with parts, drawn merged and drawn renderer by renderer.
TEST_F(RendererTest, BatchedSceneLooksLikeTheRendererByRendererScene) {
    World world;
    const PrimitiveKind kinds[] = {PrimitiveKind::Box,    PrimitiveKind::RoundedBox,
                                   PrimitiveKind::Sphere, PrimitiveKind::Cylinder,
                                   PrimitiveKind::Cone,   PrimitiveKind::Capsule};
    // Three rows of six, x from -4 to 4 in steps of 1.6, with one kind of primitive per column.
    // The turn of 25 degrees per object keeps the normals from lining up, so a merge that turned
    // them wrongly would change the shading.
    for (int i = 0; i < 18; ++i) {
        GameObject* object = world.CreateGameObject("Thing");
        object->transform().SetPosition(
            {static_cast<float>(i % 6) * 1.6f - 4.0f, 0.5f, static_cast<float>(i / 6) * 1.8f});
        object->transform().SetEulerAngles({0.0f, static_cast<float>(i) * 25.0f, 0.0f});
        // Objects 3, 7, 11 and 15 get a negative x scale. That reverses the winding of their
        // triangles, which both paths must allow for or they would show their inner faces. The y
        // scale cycles through 0.6, 0.7 and 0.8.
        object->transform().SetLocalScale({i % 4 == 3 ? -1.0f : 1.0f, 0.6f + 0.1f * (i % 3), 1.0f});
        auto* renderer = object->AddComponent<MeshRenderer>();
        renderer->primitive = kinds[i % 6];
        renderer->color = {0.2f + 0.04f * i, 0.9f - 0.03f * i, 0.3f + 0.02f * i, 1.0f};
        // One unlit object among lit ones: the merged picture must keep it unlit. It is also one
        // of the mirrored ones.
        renderer->unlit = i == 7;
    }
    GameObject* ground = world.CreateGameObject("Ground");
    auto* plane = ground->AddComponent<MeshRenderer>();
    plane->primitive = PrimitiveKind::Plane;
    plane->size = {30.0f, 1.0f, 30.0f};
    plane->color = {0.85f, 0.9f, 0.95f, 1.0f};
    GameObject* cart = world.CreateGameObject("Cart");
    // The parts hang two levels below the cart, so moving the cart moves them without touching
    // their own transforms.
    GameObject* body = world.CreateGameObject("Body", &cart->transform());
    for (int i = 0; i < 3; ++i) {
        GameObject* part = world.CreateGameObject("Part", &body->transform());
        part->transform().SetLocalPosition({static_cast<float>(i) * 0.7f - 0.7f, 0.4f, 0.0f});
        auto* renderer = part->AddComponent<MeshRenderer>();
        renderer->primitive = i == 1 ? PrimitiveKind::Sphere : PrimitiveKind::Box;
        renderer->size = {0.6f, 0.6f, 0.6f};
        renderer->color = {0.9f, 0.3f, 0.1f, 1.0f};
    }
    GameObject* sun = world.CreateGameObject("Sun");
    sun->transform().SetEulerAngles({50.0f, 30.0f, 0.0f});
    sun->AddComponent<DirectionalLight>();

    CameraView camera;
    camera.positionWorld = {0.0f, 7.0f, -7.0f};
    camera.rotation = glm::angleAxis(glm::radians(40.0f), glm::vec3(1, 0, 0));
    // Renders the same five frames with a builder of its own and returns the last picture with its
    // counters. Both runs end with the cart at x = 1.4, so the pictures can be compared pixel by
    // pixel.
    auto draw = [&](bool batching) {
        SceneDrawBuilder builder;
        builder.SetCamera(camera);
        builder.batching = batching;
        DrawList list;
        Image image;
        // Several frames through one builder, since merging can depend on what moved from one
        // frame to the next. The cart moves in every frame while the yard stands still.
        for (int frame = 0; frame < 5; ++frame) {
            cart->transform().SetPosition({1.0f + 0.1f * frame, 0.0f, -2.0f});
            builder.Fill(world, list, kSize);
            image = DrawAndRead(list);
        }
        if (batching) {
            // The scene has 22 renderers: 18 things, the ground and 3 cart parts. At most two may
            // be left unmerged.
            EXPECT_GE(builder.BatchStats().mergedRenderers, 20);
        }
        SaveForReview(image, batching ? "floe_render_batched.png" : "floe_render_unbatched.png");
        return std::make_pair(image, renderer_->Stats());
    };
    const auto [alone, aloneStats] = draw(false);
    const auto [merged, mergedStats] = draw(true);
    // Merging must save more than half of the draw calls; equal pictures alone would also pass if
    // nothing were merged.
    EXPECT_LT(mergedStats.drawCalls * 2, aloneStats.drawCalls);
    int differing = 0;
    int64_t total = 0;
    for (int y = 0; y < kSize.y; ++y) {
        for (int x = 0; x < kSize.x; ++x) {
            const glm::ivec4 a(alone.Pixel(x, y)), b(merged.Pixel(x, y));
            const int d = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            total += d;
            // A summed difference over 24 means more than 8 levels per channel on average, which
            // is beyond rounding.
            if (d > 24) ++differing;
        }
    }
    // Only edge pixels may round differently (and colours by a level, stored as bytes per vertex).
    // Mirrored things drew inside out when drawn alone, which this caught.
    EXPECT_LT(differing, kSize.x * kSize.y / 500);
    EXPECT_LT(static_cast<double>(total) / (kSize.x * kSize.y), 1.5);
}

// A camera 10 m above the origin looking straight down, +X to the right of the picture.
CameraView TopDownCamera() {
    // With a 90 degree vertical view from 10 up, the picture covers the floor to z = ±10 and, at
    // 360:640, to x = ±5.6. +Z points up in the picture. Probe points on the floor must stay
    // within these limits.
    CameraView camera;
    camera.positionWorld = {0.0f, 10.0f, 0.0f};
    camera.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    camera.verticalFovDegrees = 90.0f;
    return camera;
}

// Reads the pixel that shows a world point, with the size taken from the image itself. A point
// that can't be projected gives all zeros, which looks like black. Whether something nearer covers
// the point isn't checked, so callers choose points in plain view.
glm::u8vec4 PixelAt(const Image& image, const CameraView& camera, glm::vec3 world) {
    const auto pixel = WorldToScreenPixels(camera, {image.width, image.height}, world);
    return pixel ? image.Pixel(static_cast<int>(pixel->x), static_cast<int>(pixel->y))
                 : glm::u8vec4(0);
}

TEST_F(RendererTest, ShadowLandsWhereTheLightIsBlocked) {
    // The list holds only pointers to meshes, so they have to outlive each draw that uses it.
    static const Mesh ground = MakePlane({20.0f, 20.0f});
    static const Mesh block = MakeBox(glm::vec3(1.0f));
    DrawList list;
    list.camera = TopDownCamera();
    // Light travelling towards +X and down at 45 degrees: the shadow of a cube hanging at
    // height 3 covers x in [1, 5] on the floor, beside the cube's own picture (|x| < 1.7).
    list.light.directionWorld = {1.0f, -1.0f, 0.0f};
    list.light.shadowFocusWorld = glm::vec3(0.0f);
    // The shadow map reaches 10 units around the focus, enough for the cube, its shadow and the
    // probed points.
    list.light.shadowHalfExtentMeters = 10.0f;
    list.meshes.push_back({NewMeshId(), 1, &ground, glm::mat4(1.0f), {0.9f, 0.9f, 0.9f, 1.0f}});
    list.meshes.push_back({NewMeshId(),
                           1,
                           &block,
                           glm::translate(glm::mat4(1.0f), {0.0f, 3.0f, 0.0f}),
                           {0.2f, 0.2f, 0.9f, 1.0f}});
    const Image image = DrawAndRead(list);
    SaveForReview(image, "floe_render_shadow.png");
    // The cube spans heights 2 to 4. At 45 degrees its lower left edge (-1, 2) lands on x = 1 and
    // its upper right edge (1, 4) on x = 5, so 3.5 is well inside the shadow and clear of the
    // cube's own picture.
    const glm::u8vec4 shadowed = PixelAt(image, list.camera, {3.5f, 0.0f, 0.0f});
    const glm::u8vec4 lit = PixelAt(image, list.camera, {-3.5f, 0.0f, 0.0f});
    // Same x, but z = 3 lies past the cube's side at z = 1. A shadow stretched across the light's
    // direction would darken this point.
    const glm::u8vec4 litBeside = PixelAt(image, list.camera, {3.5f, 0.0f, 3.0f});
    EXPECT_GT(lit.r, shadowed.r + 50) << "shadow on the floor";
    EXPECT_GT(litBeside.r, shadowed.r + 50) << "shadow is only as wide as the cube";

    EXPECT_GE(renderer_->Stats().shadowDrawCalls, 1);

    // Only this switch changes, so the point that was in shadow must now match the lit one: a flat
    // floor under a directional light is equally bright everywhere. The shadow pass must be gone
    // as well.
    list.light.castShadows = false;
    const glm::u8vec4 unshadowed = PixelAt(DrawAndRead(list), list.camera, {3.5f, 0.0f, 0.0f});
    EXPECT_NEAR(unshadowed.r, lit.r, 6) << "no shadow when the light casts none";
    EXPECT_EQ(renderer_->Stats().shadowDrawCalls, 0);
}

TEST_F(RendererTest, OnlyCastersWhoseShadowCanReachTheViewGoToTheShadowMap) {
    static const Mesh ground = MakePlane({40.0f, 40.0f});
    // Two separate meshes with ids of their own, though equal in shape. Sharing one would let both
    // cubes go into a single instanced draw, and a count of 1 would prove nothing.
    static const Mesh west = MakeBox(glm::vec3(1.0f));
    static const Mesh east = MakeBox(glm::vec3(1.0f));
    DrawList list;
    list.camera = TopDownCamera();
    list.light.directionWorld = {1.0f, -1.0f, 0.0f};
    list.light.shadowFocusWorld = glm::vec3(0.0f);
    // Wide enough to take in both cubes at x = ±8, so the east one must be dropped because of the
    // view and not because it falls outside the shadow map.
    list.light.shadowHalfExtentMeters = 14.0f;
    // The ground only receives shadows; as a caster it would add a draw and spoil the count below.
    list.meshes.push_back(
        {NewMeshId(), 1, &ground, glm::mat4(1.0f), glm::vec4(0.9f), 0, MeshReceiveShadow});
    // Both cubes hang outside the picture (it spans |x| < 5.6); the light carries the west cube's
    // shadow into it and the east cube's further out.
    list.meshes.push_back({NewMeshId(), 1, &west,
                           glm::translate(glm::mat4(1.0f), {-8.0f, 3.0f, 0.0f}), glm::vec4(0.5f)});
    list.meshes.push_back({NewMeshId(), 1, &east,
                           glm::translate(glm::mat4(1.0f), {8.0f, 3.0f, 0.0f}), glm::vec4(0.5f)});
    const Image image = DrawAndRead(list);
    // The west cube's shadow covers x from -7 to -3 and so enters the picture at -5.6. The east
    // cube's covers 9 to 13, which can't be seen, so one caster is left.
    EXPECT_EQ(renderer_->Stats().shadowDrawCalls, 1);
    const glm::u8vec4 shadowed = PixelAt(image, list.camera, {-4.5f, 0.0f, 0.0f});
    const glm::u8vec4 lit = PixelAt(image, list.camera, {-4.5f, 0.0f, 3.0f});
    EXPECT_GT(lit.r, shadowed.r + 50) << "the kept caster's shadow is in the picture";
}

TEST_F(RendererTest, FlaggedMeshesShowThroughWallsButNotThroughEachOtherOrTheFloor) {
    static const Mesh floor = MakePlane({40.0f, 40.0f});
    static const Mesh wall = MakeBox({2.0f, 2.0f, 0.25f});
    static const Mesh crate = MakeBox(glm::vec3(0.5f));
    const MeshId floorId = NewMeshId(), wallId = NewMeshId(), crateId = NewMeshId();
    DrawList list;
    list.camera.positionWorld = {0.0f, 3.0f, -10.0f};
    list.camera.rotation = glm::angleAxis(glm::radians(12.0f), glm::vec3(1, 0, 0));
    // Without shadows, the silhouette flag is the only thing that can make the two pictures
    // differ.
    list.light.castShadows = false;
    auto place = [](glm::vec3 p) { return glm::translate(glm::mat4(1.0f), p); };
    const glm::vec4 red{0.9f, 0.1f, 0.1f, 1.0f};
    const glm::vec3 hidden{-1.5f, 1.0f, 3.0f}, sunk{0.3f, 0.3f, -6.0f};
    list.meshes.push_back({floorId, 1, &floor, glm::mat4(1.0f), glm::vec4(0.8f)});
    list.meshes.push_back({wallId, 1, &wall, place({-1.5f, 2.0f, 0.0f}), glm::vec4(0.5f)});
    // Behind the wall; in the open, in front of a second crate; sunk 0.2 m into the floor.
    list.meshes.push_back({crateId, 1, &crate, place(hidden), red});
    list.meshes.push_back({crateId, 1, &crate, place({1.8f, 1.0f, -2.0f}), red});
    list.meshes.push_back({crateId, 1, &crate, place({1.8f, 1.3f, 0.5f}), red});
    list.meshes.push_back({crateId, 1, &crate, place(sunk), red});
    const Image plain = DrawAndRead(list);
    // Entries 0 and 1 are the floor and the wall; the crates start at 2. The order of the
    // push_back calls above matters here.
    for (size_t i = 2; i < list.meshes.size(); ++i) list.meshes[i].flags |= MeshSilhouette;
    const Image flagged = DrawAndRead(list);
    SaveForReview(flagged, "floe_render_silhouette.png");

    // Signed change per channel at a world point, from unflagged to flagged. The bytes are widened
    // to int first so that a channel that gets darker gives a negative number.
    auto change = [&](glm::vec3 world) {
        const glm::ivec3 a(PixelAt(plain, list.camera, world));
        const glm::ivec3 b(PixelAt(flagged, list.camera, world));
        return b - a;
    };
    const glm::ivec3 throughWall = change(hidden);
    EXPECT_GT(glm::compAdd(glm::abs(throughWall)), 30) << "the crate behind the wall shows";
    EXPECT_GT(throughWall.b, throughWall.g) << "tinted";
    // A point on the wall's front face, away from the hidden crate: the wall itself must keep its
    // colour.
    EXPECT_LE(glm::compAdd(glm::abs(change({-3.0f, 3.2f, -0.25f}))), 6) << "only where it is";
    EXPECT_LE(glm::compAdd(glm::abs(change({1.8f, 1.0f, -2.5f}))), 6)
        << "flagged meshes do not show through one another";
    // The floor hides the sunk crate's bottom 0.2 m: it projects onto the floor just in front.
    EXPECT_LE(glm::compAdd(glm::abs(change({sunk.x, 0.0f, -6.6f}))), 6)
        << "a little sinking into the floor is not shown";
}

// Draws one list at full and at half scale. The 3D part only has to agree in place and colour,
// while the title must stay the same almost pixel for pixel.
TEST_F(RendererTest, BelowFullScaleTheSceneIsStretchedAndTheUiStaysSharp) {
    demo::DemoScene scene;
    DrawList list;
    scene.Fill(list, kSize, 0.0f);
    const Image full = DrawAndRead(list);
    // The scale belongs to the renderer, not to the list, and holds for later draws until it is
    // set again.
    renderer_->SetRenderScale(0.5f);
    const Image half = DrawAndRead(list);
    SaveForReview(half, "floe_render_half_scale.png");
    EXPECT_FLOAT_EQ(renderer_->Stats().renderScale, 0.5f);

    // The 3D scene is still all there: the red box where it was, the sky in the corner.
    const auto centre = WorldToScreenPixels(list.camera, kSize, scene.RedBoxCentreWorld());
    ASSERT_TRUE(centre);
    const glm::u8vec4 box = half.Pixel(static_cast<int>(centre->x), static_cast<int>(centre->y));
    EXPECT_GT(box.r, box.g + 60);
    EXPECT_LE(Distance(half.Pixel(2, 2), list.clearColour), 6);
    // The title is UI, drawn after the stretch at full resolution: the same pixels.
    const glm::vec2 anchor = demo::DemoScene::TitleAnchorPixels(kSize);
    const float line = demo::DemoScene::TitleSizePixels(kSize);
    // Counts title pixels that differ by more than 30. The half-scale pixel is divided by 255
    // because Distance takes its second colour in 0..1. A few may differ, as the stretched sky
    // shows behind the smoothed glyph edges.
    int differing = 0;
    for (int y = static_cast<int>(anchor.y); y < static_cast<int>(anchor.y + line); ++y)
        for (int x = static_cast<int>(anchor.x - line * 2.0f);
             x < static_cast<int>(anchor.x + line * 2.0f); ++x)
            differing += Distance(full.Pixel(x, y), glm::vec4(half.Pixel(x, y)) / 255.0f) > 30;
    EXPECT_LT(differing, 10);

    // Going back must work on the same renderer too, not only the step down.
    renderer_->SetRenderScale(1.0f);
    DrawAndRead(list);
    EXPECT_FLOAT_EQ(renderer_->Stats().renderScale, 1.0f);
}

TEST_F(RendererTest, TexturesAreSampledAndWaterMoves) {
    Image checker;
    checker.width = checker.height = 2;
    checker.rgba = {255, 0, 0, 255, 0, 255, 0, 255,
                    255, 0, 0, 255, 0, 255, 0, 255};  // red | green columns
    const TextureId texture = renderer_->CreateTexture(checker);
    ASSERT_NE(texture, 0u);
    // An image without pixels gives id 0, the value that also stands for failure in the check
    // above.
    EXPECT_EQ(renderer_->CreateTexture(Image{}), 0u);
    static const Mesh ground = MakePlane({20.0f, 20.0f});
    DrawList list;
    list.camera = TopDownCamera();
    // White and unlit, so the texture's colour reaches the picture without shading.
    MeshInstance floor{NewMeshId(),     1,       &ground,  glm::mat4(1.0f),
                       glm::vec4(1.0f), texture, MeshUnlit};
    list.meshes.push_back(floor);
    const Image image = DrawAndRead(list);
    // Left must be red and right green, so a texture mirrored along x fails as well as a missing
    // one.
    const glm::u8vec4 left = PixelAt(image, list.camera, {-5.0f, 0.0f, 0.0f});
    const glm::u8vec4 right = PixelAt(image, list.camera, {5.0f, 0.0f, 0.0f});
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.g, 60);
    EXPECT_GT(right.g, 200);
    EXPECT_LT(right.r, 60);
    renderer_->DestroyTexture(texture);

    DrawList sea;
    sea.camera = TopDownCamera();
    // Lowered from 10 to 4, so the waves fill more of the picture.
    sea.camera.positionWorld.y = 4.0f;
    sea.water = WaterPlane{};
    sea.water->waveAmplitudeMeters = 0.3f;
    const Image before = DrawAndRead(sea);
    // Only the time changes between the two draws, so any difference comes from the waves.
    sea.timeSeconds = 1.7f;
    const Image after = DrawAndRead(sea);
    int changed = 0;
    // Every fourth pixel of the middle row gives 90 samples; at least 10 of them must change, as
    // 360 / 40 = 9.
    for (int x = 0; x < kSize.x; x += 4) {
        const glm::ivec4 a = before.Pixel(x, kSize.y / 2), b = after.Pixel(x, kSize.y / 2);
        if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 6) ++changed;
    }
    EXPECT_GT(changed, kSize.x / 40) << "the waves move with time";
    EXPECT_LE(Distance(before.Pixel(kSize.x / 2, kSize.y / 2), sea.clearColour), 400)
        << "water drawn";
    // Without water this pixel would keep the clear colour and the distance would be close to 0.
    // The wide upper limit above only rules out an extreme colour.
    EXPECT_GT(Distance(before.Pixel(kSize.x / 2, kSize.y / 2), sea.clearColour), 20)
        << "water, not sky";
}

TEST_F(RendererTest, ScreenshotterDrawsAWorldIntoAPngBesideAnotherContext) {
    World world;
    GameObject* ball = world.CreateGameObject("Ball");
    auto* renderer = ball->AddComponent<MeshRenderer>();
    renderer->primitive = PrimitiveKind::Sphere;
    renderer->color = {0.1f, 0.9f, 0.2f, 1.0f};
    SceneDrawBuilder builder;
    CameraView camera;
    camera.positionWorld = {0.0f, 0.0f, -4.0f};
    builder.SetCamera(camera);

    SceneScreenshotter screenshotter;
    std::string error;
    // A size different from the fixture's, so the checks on width and height show that the picture
    // came from the screenshotter's own target.
    ASSERT_TRUE(screenshotter.Init({200, 300}, &error)) << error;
    const std::string path = ::testing::TempDir() + "floe_screenshotter.png";
    Image image;
    ASSERT_TRUE(screenshotter.Capture(world, builder, path, &error, &image)) << error;
    ASSERT_EQ(image.width, 200);
    ASSERT_EQ(image.height, 300);
    // The middle of the 200 x 300 picture. The ball is at the origin, straight ahead of the
    // camera.
    const glm::u8vec4 centre = image.Pixel(100, 150);
    EXPECT_GT(centre.g, centre.r + 60);
    // Only tests that the file exists and opens; the colours were checked on the returned image.
    // It is removed afterwards so that a later run can't pass on an old file.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    std::remove(path.c_str());
    // The directory doesn't exist, so writing fails. The error must name the path, so the reader
    // can see which file was meant.
    EXPECT_FALSE(screenshotter.Capture(world, builder, "/nonexistent/dir/x.png", &error));
    EXPECT_NE(error.find("/nonexistent/dir/x.png"), std::string::npos);

    // The fixture's own context still draws after the second one was used.
    demo::DemoScene scene;
    DrawList list;
    scene.Fill(list, kSize, 0.0f);
    // No MakeCurrent is called before this draw, so it also covers the way back from the
    // screenshotter's context to the fixture's.
    EXPECT_LE(Distance(DrawAndRead(list).Pixel(2, 2), list.clearColour), 6);

    // Capture without Init and Init with a zero width must both return false.
    SceneScreenshotter unready;
    EXPECT_FALSE(unready.Capture(world, builder, "", &error));
    EXPECT_FALSE(unready.Init({0, 10}, &error));
}

TEST_F(RendererTest, ShaderErrorsGiveOneLineNamingShaderAndStage) {
    const std::string vertex = "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n";
    const std::string fragment =
        "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    struct Case {
        const char* what;
        std::string vertex, fragment;
        const char* mustMention;
    };
    // Each case breaks one stage and keeps the other valid: vec5 is no GLSL type, and an int can't
    // be assigned to the vec4 gl_Position. The message must therefore blame the right stage.
    const Case cases[] = {
        {"fragment typo", vertex,
         "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec5(1.0); }\n",
         "shader 'probe' (fragment) failed to compile"},
        {"vertex typo", "#version 300 es\nvoid main() { gl_Position = 1; }\n", fragment,
         "shader 'probe' (vertex) failed to compile"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(CompileShaderProgram("probe", c.vertex, c.fragment, &error), 0u) << c.what;
        EXPECT_NE(error.find(c.mustMention), std::string::npos) << c.what << ": " << error;
        // Drivers often give logs of several lines, so these have to be folded into one.
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    }
    std::string error;
    // The two valid sources must link together; otherwise the failures above could come from
    // something other than the planted errors.
    EXPECT_NE(CompileShaderProgram("probe", vertex, fragment, &error), 0u) << error;
}

TEST_F(RendererTest, MeshWithIndicesPastItsVerticesIsSkippedNotDrawn) {
    // A valid box plus one whole triangle whose first index is far past the vertices. The index
    // count stays a multiple of three, so only the range can be at fault.
    Mesh broken = MakeBox(glm::vec3(1.0f));
    broken.indices.push_back(100000);
    broken.indices.push_back(0);
    broken.indices.push_back(1);
    DrawList list;
    MeshInstance instance;
    instance.meshId = NewMeshId();
    instance.meshVersion = 1;
    instance.mesh = &broken;
    instance.model = glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, 5.0f});
    list.meshes.push_back(instance);
    // Captures the log from just before the draw, so the single line expected below can only come
    // from this frame. The lines are taken before the capture stops.
    Log::StartCapture(true);
    const Image image = DrawAndRead(list);
    const auto lines = Log::TakeCaptured();
    Log::StopCapture();
    // The sound triangles of the box aren't drawn either: one bad index rejects the whole mesh.
    EXPECT_EQ(renderer_->Stats().triangles, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("indices past its vertices"), std::string::npos);
    EXPECT_LE(Distance(image.Pixel(kSize.x / 2, kSize.y / 2), list.clearColour), 6);
}

TEST_F(RendererTest, MissingFontFailsWithOneLineNamingIt) {
    // A second renderer beside the fixture's, which has already been set up, so a failure here
    // comes from the font path and not from the GL context.
    Renderer renderer;
    RendererConfig config;
    config.fontPath = "/nonexistent/Font-Bold.ttf";
    EXPECT_FALSE(renderer.Init(config));
    EXPECT_NE(renderer.Error().find("/nonexistent/Font-Bold.ttf"), std::string::npos)
        << renderer.Error();
    EXPECT_EQ(renderer.Error().find('\n'), std::string::npos);
    EXPECT_FALSE(renderer.Ready());
    DrawList list;
    renderer.Draw(list, kSize);  // does nothing, does not crash
}

}  // namespace
}  // namespace floe
