// Every scene of the build list and every template they use (directly, in other templates or in
// template fields) passes the loader's checks and the game's scene checks without a warning.
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/assets/assets_fixture.hpp"

namespace floe::assets_test {
namespace {

// Every "templates/....json" text anywhere in a data file.
void CollectTemplatePaths(const Json& j, std::set<std::string>& out) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s.rfind("templates/", 0) == 0 && s.size() > 5 &&
            s.compare(s.size() - 5, 5, ".json") == 0)
            out.insert(s);
    } else if (j.is_array() || j.is_object()) {
        for (const Json& child : j) CollectTemplatePaths(child, out);
    }
}

Json ReadJson(const std::string& relativePath) {
    std::string text;
    if (!ReadTextFile(AssetPath(relativePath), text)) return Json();
    return Json::parse(text, nullptr, false);
}

class WorldDataTest : public AssetsTest {};

TEST_F(WorldDataTest, EverySceneAndTemplateOfTheBuildListValidatesCleanly) {
    std::string error;
    ASSERT_TRUE(PrepareWorld(world, error)) << error;
    const BuildSettings& settings = CurrentBuildSettings();

    std::vector<std::string> files;
    std::set<std::string> templates, seen;
    for (const SceneInfo& scene : settings.scenes) {
        files.push_back(scene.path);
        CollectTemplatePaths(ReadJson(scene.path), templates);
    }
    // Templates name other templates: follow them until nothing new turns up.
    while (!templates.empty()) {
        std::string path = *templates.begin();
        templates.erase(templates.begin());
        if (!seen.insert(path).second) continue;
        files.push_back(path);
        std::set<std::string> inner;
        CollectTemplatePaths(ReadJson(path), inner);
        for (const std::string& p : inner)
            if (!seen.count(p)) templates.insert(p);
    }
    // A template nobody uses yet is still shipped data: check it too.
    for (const auto& entry : std::filesystem::directory_iterator(AssetPath("templates"))) {
        std::string path = "templates/" + entry.path().filename().string();
        if (entry.path().extension() == ".json" && seen.insert(path).second) files.push_back(path);
    }

    ASSERT_GE(settings.scenes.size(), 7u) << "the splash, the base and five levels";
    for (const std::string& file : files) {
        std::vector<std::string> errors, warnings;
        EXPECT_TRUE(ValidateFile(world, file, errors, &warnings)) << file;
        for (const std::string& e : errors) ADD_FAILURE() << e;
        for (const std::string& w : warnings) ADD_FAILURE() << "warning: " << w;
    }
}

}  // namespace
}  // namespace floe::assets_test
