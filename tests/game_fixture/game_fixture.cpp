/*
 * Runs the game without a window for tests: it sets up global state, builds worlds, loads scenes,
 * steps frames and reads back labels, fields and log lines. SetUp must come first, then NewWorld,
 * then LoadScene. The settings store is made once in SetUp, so saved values outlive a NewWorld
 * within the same test. The log helpers drain one shared capture, so a line read by one is gone
 * for the next.
 */
#include "tests/game_fixture/game_fixture.hpp"

#include <algorithm>

#include "engine/input/input.hpp"
#include "engine/settings/settings.hpp"
#include "engine/ui/ui.hpp"
#include "game/boot.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/feel/GamePause.hpp"

namespace floe::gametest {

GameFixture::GameFixture(std::string folder, unsigned seed)
    : folder_(std::move(folder)), seed_(seed) {}

void GameFixture::SetUp() {
    RegisterAllComponents();
    // An empty folder selects the game's real assets; "game_feel" gives /tests/game_feel/fixtures.
    SetAssetRoot(std::string(FLOE_SOURCE_DIR) +
                 (folder_.empty() ? "/assets" : "/tests/" + folder_ + "/fixtures"));
    SetCurrentSettings(std::make_unique<MemorySettingsStore>());
    SaveSystemManager::saveSystemEnabled = true;
    ResetGameStatics();
    Input::Reset();
    Random::Seed(seed_);
    Log::StartCapture(true);
}

void GameFixture::TearDown() {
    // The world goes before the statics are reset, so whatever its components change while being
    // destroyed is reset too.
    world.reset();
    ResetGameStatics();
    SaveSystemManager::saveSystemEnabled = true;
    Input::Reset();
    Log::StopCapture();
}

void GameFixture::NewWorld() {
    // Destroyed explicitly first; assigning over it would build the new world while the old one
    // still lived.
    world.reset();
    ResetGameStatics();
    world = std::make_unique<World>();
    BuildSettings settings;
    std::string error;
    ASSERT_TRUE(LoadBuildSettings("build.json", settings, error)) << error;
    ApplyBuildSettings(*world, settings);
}

void GameFixture::LoadScene(const std::string& scene) {
    // A fatal failure leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(world->LoadScene(scene)) << scene;
    world->ApplyPendingSceneLoad();
    ASSERT_NO_FATAL_FAILURE(ExpectWorldAlive());
}

void GameFixture::LoadScene(int buildIndex) {
    ASSERT_TRUE(world->LoadScene(buildIndex)) << buildIndex;
    world->ApplyPendingSceneLoad();
    ASSERT_NO_FATAL_FAILURE(ExpectWorldAlive());
}

void GameFixture::ExpectWorldAlive() {
    if (!world->failed()) return;
    std::string why;
    // Drains the log, but only once the world has failed, to add its errors to the message.
    for (const Log::Line& l : Log::TakeCaptured())
        if (l.level == Log::Level::Error) why += "\n  " + l.text;
    FAIL() << world->failure() << why;
}

void GameFixture::Frames(int n, float dt) {
    // Steps through GamePause, so n counts host frames; game time may stand still. Stops early
    // once the world fails.
    for (int i = 0; i < n && !world->failed(); ++i) GamePause::HostFrame(*world, dt);
    ExpectWorldAlive();
}

void GameFixture::Seconds(double seconds) {
    // Rounds to the nearest frame at 60 a second: 0.1 gives 6.5, cut to 6.
    Frames(static_cast<int>(seconds * 60.0 + 0.5));
}

GameObject* GameFixture::Find(const std::string& path) const {
    GameObject* go = world->FindByPath(path);
    // Not fatal: the caller still receives the null pointer.
    EXPECT_NE(go, nullptr) << path;
    return go;
}

std::string GameFixture::Label(const std::string& path) const {
    GameObject* go = world->FindByPath(path);
    Text* t = go ? go->GetComponent<Text>() : nullptr;
    // A missing label gives a text naming the path, so a comparison fails readably instead of
    // crashing.
    return t ? t->text : "<no label at " + path + ">";
}

Json GameFixture::Field(const Component& c, const char* name) {
    const FieldInfo* f = FindField(c, name);
    // An unknown field name gives a null Json, not a failure.
    return f ? f->write(c) : Json();
}

std::vector<std::string> GameFixture::LogLines() {
    std::vector<std::string> out;
    for (const Log::Line& l : Log::TakeCaptured()) out.push_back(l.text);
    return out;
}

std::vector<std::string> GameFixture::LinesWith(const std::string& part) {
    std::vector<std::string> out;
    // Lines that do not match are drained and lost as well.
    for (std::string& line : LogLines())
        if (line.find(part) != std::string::npos) out.push_back(std::move(line));
    return out;
}

bool GameFixture::LogHas(const std::string& line) {
    // Needs the whole line to be equal, and drains the log, so asking twice in a row gives false
    // the second time.
    return Count(LogLines(), line) > 0;
}

int GameFixture::Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace floe::gametest
