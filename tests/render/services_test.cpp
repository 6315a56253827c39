/*
 * Checks what the camera and UI extensions add to a DrawList when the builder fills it from a
 * World. Each test creates objects with components, calls Fill, and compares the list with the
 * component values or with the rectangles that layout produced. Text takes one of two paths: under
 * a canvas it becomes UI in pixels, elsewhere it becomes text placed in the world.
 */
#include <gtest/gtest.h>

#include "engine/camera/camera.hpp"
#include "engine/input/input.hpp"
#include "engine/render/scene_draw_builder.hpp"
#include "engine/render/services/scene_services.hpp"
#include "engine/ui/ui.hpp"

namespace floe {
namespace {

class SceneServicesTest : public ::testing::Test {
  protected:
    // Input is static, so it is reset before and after each test to keep one test's state out of
    // the next. The screen size matches the one passed to Fill, and the extensions must be added
    // before the first Fill.
    void SetUp() override {
        Input::Reset();
        Input::SetScreenSize({1080, 1920});
        AddCameraAndUiExtensions(builder);
    }
    void TearDown() override { Input::Reset(); }

    World world;
    SceneDrawBuilder builder;
    DrawList list;
};

TEST_F(SceneServicesTest, TheMainCameraDrivesTheView) {
    GameObject* object = world.CreateGameObject("Main Camera");
    object->SetTag("MainCamera");
    object->transform().SetPosition({1, 8, -12});
    object->transform().SetEulerAngles({30, 10, 0});
    auto* camera = object->AddComponent<Camera>();
    camera->fieldOfView = 45;
    camera->farClip = 250;
    camera->clearColor = {0.1f, 0.2f, 0.3f, 1};
    builder.Fill(world, list, {1080, 1920});
    EXPECT_EQ(list.camera.positionWorld, glm::vec3(1, 8, -12));
    // The dot product of two unit quaternions is 1 when they are the same rotation.
    EXPECT_NEAR(glm::dot(list.camera.rotation, object->transform().rotation()), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(list.camera.verticalFovDegrees, 45.0f);
    EXPECT_FLOAT_EQ(list.camera.farMeters, 250.0f);
    EXPECT_EQ(list.clearColour, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
}

TEST_F(SceneServicesTest, CanvasImagesAndLabelsBecomeUiInHierarchyOrder) {
    GameObject* canvas = world.CreateGameObject("Canvas");
    canvas->AddComponent<Canvas>()->fitSafeArea = false;
    GameObject* coin = world.CreateGameObject("Coin", &canvas->transform());
    auto* coinRect = coin->AddComponent<UIRect>();
    coinRect->sizeDelta = {200, 200};
    auto* image = coin->AddComponent<UIImage>();
    image->sprite.name = "coin";
    image->fillMethod = UIImage::FillMethod::Radial360;
    image->fillOrigin = UIImage::FillOrigin::Top;
    image->fillAmount = 0.25f;
    GameObject* label = world.CreateGameObject("Label", &canvas->transform());
    auto* labelRect = label->AddComponent<UIRect>();
    labelRect->sizeDelta = {400, 100};
    auto* text = label->AddComponent<Text>();
    text->text = "1250";
    text->fontSize = 50;
    text->alignment = TextAlignment::MiddleLeft;

    builder.Fill(world, list, {1080, 1920});
    // Order holds images and labels in one drawing sequence, while Rects and Texts are separate
    // arrays, each starting at 0. The coin was created before the label, so it comes first.
    ASSERT_EQ(list.ui.Size(), 2u);
    ASSERT_FALSE(list.ui.Order()[0].isText);
    ASSERT_TRUE(list.ui.Order()[1].isText);
    const UiRect& rect = list.ui.Rects()[0];
    EXPECT_EQ(rect.shape, SpriteShape::Coin);
    EXPECT_EQ(rect.fill, FillMethod::Radial360);
    EXPECT_EQ(rect.fillOrigin, FillOrigin::Top);
    EXPECT_FLOAT_EQ(rect.fillAmount, 0.25f);
    // Read after Fill and taken from the component itself, so the test holds for any layout result
    // and checks only that the list carries it unchanged.
    const ScreenRect expected = coinRect->screenRect();
    EXPECT_EQ(rect.minPixels, expected.min);
    EXPECT_EQ(rect.maxPixels, expected.max);

    const UiText& out = list.ui.Texts()[0];
    const ScreenRect box = labelRect->screenRect();
    EXPECT_EQ(out.text, "1250");
    // MiddleLeft is split in two: the left part becomes the alignment, and the middle part goes
    // into the y position checked below.
    EXPECT_EQ(out.align, TextAlign::Left);
    EXPECT_FLOAT_EQ(out.positionPixels.x, box.min.x);
    // One line, centred vertically in the rect.
    EXPECT_NEAR(out.positionPixels.y + out.sizePixels * 0.5f, box.center().y, 1e-3f);
}

TEST_F(SceneServicesTest, LabelsOutsideACanvasAreWorldTexts) {
    GameObject* board = world.CreateGameObject("Price");
    board->transform().SetPosition({2, 3, 10});
    auto* price = board->AddComponent<Text>();
    price->text = "$ 40";
    price->worldHeight = 0.8f;
    // Only the board turns this off; the hint keeps the default, and that difference decides how
    // each is placed below.
    price->billboard = false;
    GameObject* floating = world.CreateGameObject("Hint");
    floating->transform().SetPosition({-1, 2, 10});
    auto* hint = floating->AddComponent<Text>();
    hint->text = "Sail home";
    hint->worldHeight = 0.6f;
    builder.Fill(world, list, {1080, 1920});
    ASSERT_EQ(list.worldTexts.size(), 2u);
    // A board painted in the world stays on it.
    EXPECT_EQ(list.worldTexts[0].text, "$ 40");
    EXPECT_EQ(list.worldTexts[0].positionWorld, glm::vec3(2, 3, 10));
    EXPECT_NEAR(list.worldTexts[0].heightMeters, 0.8f, 1e-5f);
    // A floating label is drawn near the camera, where and as big as it shows from afar.
    const WorldText& drawn = list.worldTexts[1];
    EXPECT_EQ(drawn.text, "Sail home");
    // The drawn position and the label's own position are projected with the same camera. They
    // must land on the same pixel even though their depths differ.
    auto at = WorldToScreenPixels(list.camera, {1080, 1920}, drawn.positionWorld);
    auto belongs = WorldToScreenPixels(list.camera, {1080, 1920}, {-1, 2, 10});
    ASSERT_TRUE(at && belongs);
    EXPECT_NEAR(glm::distance(*at, *belongs), 0.0f, 0.05f);
    const glm::vec3 forward = list.camera.rotation * glm::vec3(0, 0, 1);
    // Distance along the viewing direction, not straight-line distance, because perspective size
    // depends on depth.
    auto depth = [&](glm::vec3 p) { return glm::dot(p - list.camera.positionWorld, forward); };
    EXPECT_LT(depth(drawn.positionWorld), depth({-1, 2, 10}));
    // Apparent size is height divided by depth, so the height must shrink with it: 0.6 at depth 10
    // looks the same as 0.12 at depth 2.
    EXPECT_NEAR(drawn.heightMeters / depth(drawn.positionWorld), 0.6f / depth({-1, 2, 10}), 1e-4f);
    EXPECT_TRUE(list.ui.Order().empty());
}

}  // namespace
}  // namespace floe
