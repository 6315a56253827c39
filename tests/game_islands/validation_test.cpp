// Level data the islands cannot work with fails to load, naming the field.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/islands/islands.hpp"
#include "tests/game_fixture/game_fixture.hpp"

namespace floe::islands_test {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(FLOE_SOURCE_DIR) / "tests/game_islands/fixtures";

// The object with this id anywhere in the scene, or null.
Json* FindObject(Json& objects, const std::string& id) {
    // Depth first, and the result points into the scene itself, so a case can edit the object in
    // place. Adding to or erasing from the array that holds it can invalidate the pointer.
    for (Json& o : objects) {
        if (o.value("id", "") == id) return &o;
        if (o.contains("children"))
            if (Json* found = FindObject(o["children"], id)) return found;
    }
    return nullptr;
}
// The id must exist, since the search result is dereferenced unchecked. The reference lets an
// assignment land in the scene.
Json& ComponentOf(Json& scene, const std::string& id, const std::string& type) {
    for (Json& c : (*FindObject(scene["objects"], id))["components"])
        if (c["type"] == type) return c;
    // Stands in for a missing component type. Writing to it leaves the scene as it was, so a
    // mistyped case shows up as one without errors.
    static Json none;
    return none;
}

// The fixture level's data in a folder of its own, where each case writes its spoilt copy.
class ValidationTest : public gametest::GameFixture {
  protected:
    ValidationTest() : GameFixture("game_islands") {}
    void SetUp() override {
        GameFixture::SetUp();
        // The process id keeps test processes running at the same time out of each other's folder.
        root =
            fs::temp_directory_path() / ("floe_islands_validation_" + std::to_string(::getpid()));
        fs::create_directories(root / "scenes");
        // Overwriting lets the copy succeed over files left by an earlier run that ended before
        // TearDown.
        fs::copy(kFixtures / "templates", root / "templates",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy_file(kFixtures / "build.json", root / "build.json",
                      fs::copy_options::overwrite_existing);
        SetAssetRoot(root.string());
        NewWorld();
        // Read from the fixtures, not from the copy: the scene file in the temporary folder exists
        // only once Validate has written it.
        std::ifstream in(kFixtures / "scenes/level.json");
        good = Json::parse(in);
    }
    void TearDown() override {
        GameFixture::TearDown();
        fs::remove_all(root);
    }
    std::vector<std::string> Validate(const Json& scene) {
        // The unnamed stream closes at the end of this statement, so the file is complete on disk
        // before ValidateFile reads it.
        std::ofstream(root / "scenes/level.json") << scene.dump(1);
        std::vector<std::string> errors;
        ValidateFile(*world, "scenes/level.json", errors);
        return errors;
    }
    fs::path root;
    Json good;
};

TEST_F(ValidationTest, BrokenLevelsNameWhatIsMissing) {
    // The intact level must pass first; otherwise an error below could come from the fixture
    // instead of the damage.
    EXPECT_EQ(Validate(good), std::vector<std::string>{});
    struct Case {
        const char* what;
        std::function<void(Json&)> breakIt;
        const char* expected;
    };
    // Expected texts are fragments of a message. The erase(2) case goes by position and needs the
    // helper to stay the volume's third component.
    const Case cases[] = {
        {"island without a snow type",
         [](Json& s) { ComponentOf(s, "island", "SnowLand")["snowType"] = "None"; },
         "/Level/Parts/Part0/Islands/Island: SnowLand.snowType"},
        {"volume without its helper",
         [](Json& s) { (*FindObject(s["objects"], "volume"))["components"].erase(2); },
         "carry a SnowLandHelper"},
        {"island without shore objects",
         [](Json& s) { ComponentOf(s, "island", "SnowLand")["thingsParent"] = nullptr; },
         "SnowLand.thingsParent"},
        {"building without slots",
         [](Json& s) { ComponentOf(s, "building", "LevelBuilding")["blockParent"] = nullptr; },
         "LevelBuilding.blockParent"},
        {"a rock among the islands",
         [](Json& s) {
             (*FindObject(s["objects"], "islands0"))["children"].push_back({{"name", "Rock"}});
         },
         "Islands/Rock has none"},
        {"cutter without its modifier",
         [](Json& s) { ComponentOf(s, "cutter", "VoxelModifierShipPart")["modifier"] = nullptr; },
         "VoxelModifierShipPart.modifier"},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps one case's damage out of the next.
        Json scene = good;
        c.breakIt(scene);
        std::vector<std::string> errors = Validate(scene);
        // Fatal, because errors.front() below needs at least one entry.
        ASSERT_FALSE(errors.empty()) << c.what;
        bool named = false;
        for (const std::string& e : errors) named |= e.find(c.expected) != std::string::npos;
        EXPECT_TRUE(named) << c.what << ": " << errors.front();
    }
}

}  // namespace
}  // namespace floe::islands_test
