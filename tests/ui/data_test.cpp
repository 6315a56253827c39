/*
 * Loads UI scenes from fixture files and checks them from the outside: objects by path, components
 * and fields by name, with values compared as JSON. Touches are queued first, a frame then carries
 * them through Input and the world, and the fields are read after that. The second test covers a
 * scene that must be refused.
 */
#include "engine/data/data.hpp"

#include "tests/ui/ui_fixture.hpp"

using namespace floe;

namespace {

class UiDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterUiComponents(TypeRegistry::Global());
        SetAssetRoot(std::string(FLOE_SOURCE_DIR) + "/tests/ui/fixtures");
        Input::Reset();
        Log::StartCapture(true);
    }
    void TearDown() override {
        Log::StopCapture();
        Input::Reset();
    }
    // Failed lookups come back as strings, so a wrong path or field name fails the caller's
    // comparison with a readable value instead of dereferencing null. A missing component and a
    // missing field give the same text.
    Json Get(const char* path, const char* type, const char* field) {
        GameObject* go = world.FindByPath(path);
        if (!go) return "missing object";
        Component* c = go->GetComponentByTypeName(type);
        const FieldInfo* f = c ? FindField(*c, field) : nullptr;
        return f ? f->write(*c) : Json("missing field");
    }
    void Frame() {
        Input::BeginFrame(world);
        world.Frame(1 / 60.f);
    }
    World world;
};

// A HUD written as scene data works end to end: the stick steers, the button's hook fires, and
// the driver reads the values by field name.
TEST_F(UiDataTest, SceneDataHudDrivesThroughTouches) {
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadSceneFile(world, "hud.json", errors)) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(Get("/HUD/Buy", "Image", "fillMethod"), "Radial360");
    EXPECT_EQ(Get("/HUD/Buy/Label", "Text", "alignment"), "MiddleRight");

    std::string error;
    ASSERT_TRUE(HoldJoystick(world, 0.5f, 0.5f, error)) << error;  // snapX: h goes to 1
    Frame();
    EXPECT_EQ(Get("/HUD/Joystick", "Joystick", "horizontal"), 1.0);
    // The push of (0.5, 0.5) lies at 45 degrees; only x snaps, so the vertical keeps its 0.5.
    EXPECT_NEAR(Get("/HUD/Joystick", "Joystick", "vertical").get<float>(), 0.5f, 1e-4f);

    // The button's top-right corner: 20 px in from the screen's top-right.
    Input::InjectTouch(7, TouchPhase::Began, {1000, 50});
    Input::InjectTouch(7, TouchPhase::Ended, {1000, 50});
    Frame();
    Frame();
    EXPECT_EQ(Get("/HUD/Buy/Label", "Text", "text"), "bought");

    std::vector<WorldUiItem> labels;
    CollectWorldUi(world, labels);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text->text, "25");
    EXPECT_EQ(labels[0].positionWorld, Vec3(0, 3, 10));
}

TEST_F(UiDataTest, UnknownEnumMemberIsAClearError) {
    std::vector<std::string> errors;
    EXPECT_FALSE(LoadSceneFile(world, "bad_enum.json", errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("fillMethod"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("Radial360"), std::string::npos) << errors[0];
    // A refused load must leave no HUD object behind in the world.
    EXPECT_EQ(world.FindByPath("/HUD"), nullptr);
}

}  // namespace
