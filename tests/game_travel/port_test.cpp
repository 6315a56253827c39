#include "tests/game_travel/travel_fixture.hpp"

namespace floe::testing {
namespace {

const char* kTravelLine = "Ship compeleted travel!";

TEST_F(TravelTest, LeavingHalfWayEmptiesTheFillAndBoardingNeedsTheFullTimeAgain) {
    ASSERT_NO_FATAL_FAILURE(BootWithPortOpen());
    ASSERT_TRUE(PortTrigger().enabled());
    ASSERT_TRUE(StepOntoPort());
    Seconds(0.5);
    float halfWay = Fill().fillAmount;
    EXPECT_GT(halfWay, 0.2f);
    EXPECT_LT(halfWay, 1.f);

    ASSERT_TRUE(StepOffPort());
    Seconds(0.15);
    EXPECT_GT(Fill().fillAmount, 0.f);
    EXPECT_LT(Fill().fillAmount, halfWay);
    Seconds(0.2);
    EXPECT_EQ(Fill().fillAmount, 0.f);
    Seconds(1.0);  // long past the first stay's end: the cancelled wait never departs
    EXPECT_FALSE(player->onShip);
    EXPECT_TRUE(player->gameObject().activeSelf());

    // Back in: 0.5 s already stood there earlier count for nothing.
    ASSERT_TRUE(StepOntoPort());
    Seconds(0.5);
    EXPECT_GT(Fill().fillAmount, 0.f);
    EXPECT_LT(Fill().fillAmount, 1.f);
    Seconds(0.4);
    EXPECT_FALSE(player->onShip);
    EXPECT_LT(Fill().fillAmount, 1.f);
    Seconds(0.15);
    EXPECT_TRUE(player->onShip);
    EXPECT_EQ(Fill().fillAmount, 1.f);
}

TEST_F(TravelTest, ABoardedPortIgnoresFurtherEnters) {
    ASSERT_NO_FATAL_FAILURE(BootWithPortOpen());
    ASSERT_TRUE(StepOntoPort());
    ASSERT_TRUE(RunUntil([&] { return player->onShip; }, 1.2));
    Frames(2);
    ASSERT_FALSE(Tween::IsTweening(Fill()));
    ASSERT_EQ(Fill().fillAmount, 1.f);

    // Another contact while the ship leaves: the circle stays full and no second journey starts.
    ThePort().StartCircleFilling();
    EXPECT_FALSE(Tween::IsTweening(Fill()));
    Frames(1);
    EXPECT_EQ(Fill().fillAmount, 1.f);
    ASSERT_TRUE(RunUntil([&] { return SceneName() != "S_Base"; }, 3.0));
    const std::string level = SceneName();
    Seconds(2);
    EXPECT_EQ(SceneName(), level);
    EXPECT_EQ(CountOf(LogLines(), kTravelLine), 1);
}

TEST_F(TravelTest, DepartureHidesThePlayerThenTurnsSailsAndFadesOnTime) {
    ASSERT_NO_FATAL_FAILURE(BootWithPortOpen());
    GameController::instance->levelIndex = 1;
    Transform& ship = T("/Port/Ship");
    const Vec3 berth = ship.position();
    const Quat berthRotation = ship.rotation();
    ASSERT_TRUE(StepOntoPort());
    ASSERT_TRUE(RunUntil([&] { return player->onShip; }, 1.2));
    // The departure frame already counts for its tweens: At(s) runs on to s seconds after it.
    int framesSinceDeparture = 1;
    auto At = [&](double seconds) {
        int target = static_cast<int>(seconds * 60 + 0.5);
        Frames(target - framesSinceDeparture);
        framesSinceDeparture = target;
    };

    EXPECT_FALSE(Joystick().activeSelf());
    EXPECT_FALSE(player->gameObject().activeSelf());
    EXPECT_EQ(ShipCam().priority, 1);
    EXPECT_EQ(PlayerCam().priority, 0);
    EXPECT_EQ(WideCam().priority, 0);  // the player's other cameras keep their scene values
    At(0.1);
    EXPECT_EQ(LiveCamera(), &ShipCam().gameObject());

    At(0.45);
    EXPECT_TRUE(SameRotation(ship.rotation(), berthRotation));  // the turn starts at 0.5 s
    At(0.55);
    EXPECT_FALSE(SameRotation(ship.rotation(), berthRotation));
    EXPECT_TRUE(ApproxEqual(ship.position(), berth));  // the sail at 0.6 s
    At(0.95);
    EXPECT_EQ(FadeImage().color.a, 0.f);  // the fade-out at 1.0 s
    EXPECT_GT(ship.position().z, berth.z);

    // Half-way through the linear sail: half the way to the travel point, at the ship's own
    // height rather than the travel point's.
    At(1.1);
    const Vec3 travel = T("/Port/TravelPoint").position();
    const Vec3 halfWay = berth + (Vec3{travel.x, berth.y, travel.z} - berth) * 0.5f;
    EXPECT_TRUE(Near(ship.position(), halfWay, 0.5f))
        << ship.position().x << " " << ship.position().z;
    EXPECT_EQ(ship.position().y, berth.y);
    EXPECT_GT(FadeImage().color.a, 0.f);
    EXPECT_EQ(CountOf(LogLines(), kTravelLine), 0);

    At(1.58);
    EXPECT_EQ(SceneName(), "S_Base");
    ASSERT_TRUE(RunUntil([&] { return SceneName() != "S_Base"; }, 0.1));
    EXPECT_EQ(SceneName(), "Level_1");
    EXPECT_EQ(CountOf(LogLines(), kTravelLine), 1);
    // Step 2 was reported while the base was still loaded.
    EXPECT_EQ(CountOf(TravelProbe::events, "base:OnDestroy@3"), 1);
    EXPECT_EQ(CurrentSettings().GetInt("activeTutorialIndex"), 3);
}

TEST_F(TravelTest, TheBasePortSailsToTheLevelOfTheSavedIndex) {
    struct Case {
        int levelIndex;
        const char* scene;
    } cases[] = {
        {-1, "Level_0"},  // damaged: read as 0
        {0, "Level_0"},
        {1, "Level_1"},
        {2, "Level_2"},  // the last level itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levelIndex);
        ASSERT_NO_FATAL_FAILURE(BootWithPortOpen());
        ASSERT_EQ(GameController::instance->lastLevelIndex, 2);
        GameController::instance->levelIndex = c.levelIndex;
        ASSERT_NO_FATAL_FAILURE(TravelToLevel());
        EXPECT_EQ(SceneName(), c.scene);
        EXPECT_EQ(GameController::instance->levelIndex, c.levelIndex);
    }
}

TEST_F(TravelTest, AfterTheLastLevelEveryDepartureDrawsAgainAndKeepsTheIndex) {
    CurrentSettings().SetInt("levelIndex", 3);
    ASSERT_NO_FATAL_FAILURE(BootWithPortOpen());
    ASSERT_EQ(GameController::instance->levelIndex, 3);
    std::vector<std::string> drawn;
    for (int trip = 0; trip < 6; ++trip) {
        ASSERT_NO_FATAL_FAILURE(TravelToLevel());
        drawn.push_back(SceneName());
        ASSERT_NO_FATAL_FAILURE(TravelToBase());
    }
    for (const std::string& scene : drawn)
        EXPECT_TRUE(scene == "Level_0" || scene == "Level_1" || scene == "Level_2") << scene;
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), drawn.front()), 6)
        << "the first draw was kept";
    EXPECT_EQ(GameController::instance->levelIndex, 3);
    EXPECT_EQ(CurrentSettings().GetInt("levelIndex"), 3);
}

TEST_F(TravelTest, LevelChoiceCoversEveryLevelOnlyOnceAllAreDone) {
    struct Case {
        int levelIndex, lastLevelIndex, min, max;
    } cases[] = {
        {0, 4, 0, 0},  {4, 4, 4, 4},   {-3, 4, 0, 0},  // a level still to play
        {5, 4, 0, 4},  {40, 4, 0, 4},  {1, 0, 0, 0},   // all done: drawn from 0..last
        {2, -1, 2, 2}, {-2, -1, 0, 0},                 // no levels at all: nothing to draw from
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.levelIndex << " of " << c.lastLevelIndex);
        std::vector<int> seen(static_cast<size_t>(c.max - c.min + 1), 0);
        for (int i = 0; i < 200; ++i) {
            int l = Port::ChooseLevelIndex(c.levelIndex, c.lastLevelIndex);
            ASSERT_GE(l, c.min);
            ASSERT_LE(l, c.max);
            ++seen[static_cast<size_t>(l - c.min)];
        }
        for (int n : seen) EXPECT_GT(n, 0);  // both ends of the range are reachable
    }
}

TEST_F(TravelTest, ArrivalInALevelSailsInThenSetsThePlayerAshore) {
    CurrentSettings().SetInt("activeHelpersCount", 1);
    ASSERT_NO_FATAL_FAILURE(BootWithPortOpen());
    GameObject* helper = Find("/PersistentRoot/Player/Helpers/Helper0");
    ASSERT_NO_FATAL_FAILURE(TravelToLevel());
    ASSERT_EQ(SceneName(), "Level_0");
    Transform& ship = T("/Port/Ship");
    const Vec3 berth{-5, -0.5f, 20};
    const Quat berthRotation = EulerToQuat({0, -20, 0});
    EXPECT_TRUE(
        ApproxEqual(ToVec3(Field(ThePort(), "shipDefaultPos")), berth));  // as the scene placed it

    // The arrival ran in this scene's start step: ship camera live, ship just off the return point.
    EXPECT_EQ(ShipCam().priority, 1);
    EXPECT_EQ(PlayerCam().priority, 0);
    EXPECT_TRUE(Near(ship.position(), T("/Port/ReturnPoint").position(), 2.f))
        << ship.position().x << " " << ship.position().y << " " << ship.position().z;
    EXPECT_EQ(FadeImage().color.a, 1.f);  // still opaque from the departure
    EXPECT_TRUE(Field(Follow(), "followWithUpdate").get<bool>());

    const float boardedHeight = player->transform().position().y;
    Seconds(0.7);
    EXPECT_LT(FadeImage().color.a, 0.5f);  // fading in since 0.3 s
    Seconds(0.15);                         // 0.85 s: past the 0.8 s sail, before getting ashore
    EXPECT_TRUE(ApproxEqual(ship.position(), berth));
    EXPECT_TRUE(player->onShip);
    EXPECT_FALSE(player->gameObject().activeSelf());
    EXPECT_FALSE(Joystick().activeSelf());

    Seconds(0.2);  // 1.05 s: ashore at 0.8 + 0.2 s
    EXPECT_FALSE(player->onShip);
    EXPECT_TRUE(player->gameObject().activeSelf());
    const Vec3 spawn = T("/Port/SpawnPoint").position();
    EXPECT_TRUE(ApproxEqual(player->transform().position(), {spawn.x, boardedHeight, spawn.z}));
    EXPECT_TRUE(SameRotation(player->transform().rotation(), T("/Port/SpawnPoint").rotation()));
    EXPECT_TRUE(Joystick().activeSelf());
    EXPECT_EQ(PlayerCam().priority, 1);
    EXPECT_EQ(ShipCam().priority, 0);
    EXPECT_FALSE(Field(Follow(), "followWithUpdate").get<bool>());
    EXPECT_TRUE(helper->activeSelf());  // helpers come along in levels
    Frames(1);
    EXPECT_EQ(LiveCamera(), &PlayerCam().gameObject());

    Seconds(0.5);  // the berth orientation is reached 0.5 s after the sail
    EXPECT_TRUE(SameRotation(ship.rotation(), berthRotation));
    EXPECT_EQ(FadeImage().color.a, 0.f);
}

TEST_F(TravelTest, LeavingALevelReturnsToTheBaseWhereThePlayerGoesAshoreAlone) {
    CurrentSettings().SetInt("activeHelpersCount", 1);
    CurrentSettings().SetInt("levelIndex", 3);  // whatever the index, a level returns to the base
    ASSERT_NO_FATAL_FAILURE(BootWithPortOpen(5));
    GameObject* helper = Find("/PersistentRoot/Player/Helpers/Helper0");
    ASSERT_NO_FATAL_FAILURE(TravelToLevel());
    ASSERT_TRUE(RunUntil([&] { return !player->onShip; }, 2.0));
    ASSERT_TRUE(helper->activeSelf());

    ASSERT_TRUE(StepOntoPort());
    ASSERT_TRUE(RunUntil([&] { return player->onShip; }, 0.8));
    EXPECT_FALSE(helper->activeSelf());  // hidden at the departure from a level
    const float boardedHeight = 1.75f;
    player->transform().SetPosition({0, boardedHeight, 0});
    LogLines();
    ASSERT_TRUE(RunUntil([&] { return SceneName() == "S_Base"; }, 2.0));
    Frames(1);
    EXPECT_EQ(CountOf(LogLines(), kTravelLine), 1);
    EXPECT_EQ(CountOf(TravelProbe::events, "level:OnDestroy@6"),
              1);  // step 5 reported before the load

    // The base arrives because onShip is set.
    Transform& ship = T("/Port/Ship");
    EXPECT_TRUE(Near(ship.position(), T("/Port/ReturnPoint").position(), 2.f));
    EXPECT_EQ(ShipCam().priority, 1);
    Seconds(1.1);
    EXPECT_TRUE(player->onShip);
    Seconds(0.15);  // ashore at 1.0 + 0.2 s
    EXPECT_FALSE(player->onShip);
    const Vec3 spawn = T("/Port/SpawnPoint").position();
    EXPECT_TRUE(ApproxEqual(player->transform().position(), {spawn.x, boardedHeight, spawn.z}));
    EXPECT_TRUE(SameRotation(player->transform().rotation(), EulerToQuat({0, 90, 0})));
    EXPECT_FALSE(helper->activeSelf());  // helpers stay at the base
    EXPECT_TRUE(Joystick().activeSelf());
    EXPECT_EQ(PlayerCam().priority, 1);
    Seconds(0.5);
    EXPECT_TRUE(ApproxEqual(ship.position(), {6, -0.5f, 10}));
    EXPECT_TRUE(SameRotation(ship.rotation(), EulerToQuat({0, 30, 0})));
}

TEST_F(TravelTest, EnteringTheBaseFromTheSplashRunsNoArrival) {
    CurrentSettings().SetInt("levelIndex", 2);
    NewWorld();
    ASSERT_NO_FATAL_FAILURE(LoadNow("Splash"));
    player = PlayerController::instance.Get();
    ASSERT_NE(player, nullptr);
    // Marks that an arrival would change.
    FadeImage().color.a = 0.5f;
    Joystick().SetActive(false);
    player->transform().SetPosition({1, 0.5f, -3});
    Seconds(1.1);
    ASSERT_EQ(SceneName(), "S_Base");
    Seconds(2);
    EXPECT_EQ(FadeImage().color.a, 0.5f);
    EXPECT_FALSE(Joystick().activeSelf());
    EXPECT_TRUE(ApproxEqual(player->transform().position(), {1, 0.5f, -3}));
    EXPECT_TRUE(ApproxEqual(T("/Port/Ship").position(), {6, -0.5f, 10}));
    EXPECT_EQ(PlayerCam().priority, 1);
    EXPECT_EQ(ShipCam().priority, 0);
    // The base's own start: bar emptied, level number counted from 1.
    EXPECT_EQ(Panel().levelProgressFiller->localScale(), Vec3(0, 1, 1));
    EXPECT_EQ(Panel().currentLevelTxt->text, "3");
}

TEST_F(TravelTest, TheBasePortOpensInItsStartStepOnceTheTutorialIsPastStepOne) {
    struct Case {
        int savedStep;  // -1: nothing saved (the scene's 0)
        bool open;
    } cases[] = {{-1, false}, {1, false}, {2, true}, {6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.savedStep);
        CurrentSettings().Clear();
        if (c.savedStep >= 0) CurrentSettings().SetInt("activeTutorialIndex", c.savedStep);
        ASSERT_NO_FATAL_FAILURE(Boot());
        EXPECT_EQ(PortTrigger().enabled(), c.open);
        // An open port takes the player; a closed one does not.
        EXPECT_EQ(StepOntoPort(), c.open);
    }
}

TEST_F(TravelTest, TheBasePortStaysClosedWithoutATutorialControllerButRecordsItsBerth) {
    CurrentSettings().SetInt("activeTutorialIndex", 4);
    NewWorld();
    ASSERT_NO_FATAL_FAILURE(
        LoadNow("S_Base"));  // no persistent root: no tutorial, player, HUD or rig
    Seconds(0.5);
    EXPECT_FALSE(PortTrigger().enabled());
    Json berth = Field(ThePort(), "shipDefaultPos");
    EXPECT_EQ(berth, Json::parse("[6.0, -0.5, 10.0]"));
    EXPECT_FALSE(world->failed());
}

TEST_F(TravelTest, TheBasePortReadsTheSavedStepEvenWhenTheTutorialWakesAfterIt) {
    CurrentSettings().SetInt("activeTutorialIndex", 2);
    NewWorld();
    std::vector<SceneInfo> scenes = world->buildList();
    scenes.push_back({"TutorialAfterPort", "scenes/tutorial_after_port.json"});
    world->SetBuildList(scenes);
    ASSERT_NO_FATAL_FAILURE(LoadNow("TutorialAfterPort"));
    EXPECT_EQ(TutorialStep(), 2);
    EXPECT_TRUE(PortTrigger().enabled());
}

TEST_F(TravelTest, AShortJourneyNeverLeavesTheScreenOpaque) {
    ASSERT_NO_FATAL_FAILURE(BootWithPortOpen());
    // The departure's fade-out would start at 1.0 s, after this sail (0.6 + 0.05 s) has loaded
    // the level and the arrival's fade-in (0.3 s later) has begun.
    ThePort().shipMoveTime = 0.05f;
    ASSERT_NO_FATAL_FAILURE(TravelToLevel());
    FadeImage().color.a = 1.f;  // as if the screen had gone dark
    Seconds(2);
    EXPECT_EQ(FadeImage().color.a, 0.f);
}

}  // namespace
}  // namespace floe::testing
