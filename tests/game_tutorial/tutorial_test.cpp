#include "engine/settings/settings.hpp"
#include "game/player/PlayerController.hpp"
#include "game/tutorial/Indicator.hpp"
#include "game/tutorial/TutorialController.hpp"
#include "game/tutorial/TutorialPoint.hpp"
#include "tests/game_fixture/game_fixture.hpp"

using namespace floe;

namespace {

// Start is a fresh run of the game in the tutorial scene, on the same store.
class TutorialTest : public gametest::GameFixture {
  protected:
    TutorialTest() : GameFixture("game_tutorial") {}
    void SetUp() override {
        GameFixture::SetUp();
        Start();
    }
    void Start() {
        NewWorld();
        ASSERT_NO_FATAL_FAILURE(LoadScene("Tutorial"));
        Frames(1);
        tutorial = TutorialController::instance.Get();
        ASSERT_NE(tutorial, nullptr);
    }
    bool ViewShown(const std::string& point) const {
        GameObject* view = world->FindByPath("/" + point + "/View");
        return view && view->activeSelf();
    }
    Transform* PointerTarget() const {
        return PlayerController::instance->tutorialIndicator->target.Get();
    }
    Transform* Point(const std::string& name) const {
        return &world->FindByPath("/" + name)->transform();
    }

    TutorialController* tutorial = nullptr;
};

TEST_F(TutorialTest, FreshGameStartsAtTheSceneValueAndShowsThatPoint) {
    EXPECT_EQ(tutorial->activeTutorialIndex, 2);
    EXPECT_FALSE(ViewShown("Point2"));  // nothing shows before a scene asks for its point
    tutorial->FindActiveTutorialPoint();
    EXPECT_TRUE(ViewShown("Point2"));
    EXPECT_EQ(tutorial->activeTutorialPoint.Get(),
              Point("Point2")->gameObject().GetComponent<TutorialPoint>());
    EXPECT_EQ(PointerTarget(), Point("Point2"));
    EXPECT_EQ(tutorial->allTutorialPoints.size(), 4u);
}

TEST_F(TutorialTest, StepsAdvanceOnlyInOrderAndOncePerReport) {
    tutorial->FindActiveTutorialPoint();
    tutorial->OnCompleteTutorialStep(4);  // a later step, early: dropped
    EXPECT_EQ(tutorial->activeTutorialIndex, 2);
    EXPECT_TRUE(ViewShown("Point2"));
    EXPECT_FALSE(CurrentSettings().GetInt("activeTutorialIndex").has_value());

    tutorial->OnCompleteTutorialStep(2);
    tutorial->OnCompleteTutorialStep(2);  // the same event again carries the old number
    EXPECT_EQ(tutorial->activeTutorialIndex, 3);
    EXPECT_FALSE(ViewShown("Point2"));
    EXPECT_TRUE(ViewShown("Point3"));
    EXPECT_EQ(PointerTarget(), Point("Point3"));
    EXPECT_EQ(CurrentSettings().GetInt("activeTutorialIndex"), 3);

    tutorial->OnCompleteTutorialStep(-1);  // "whatever is active"
    EXPECT_EQ(tutorial->activeTutorialIndex, 4);
    // Two points of step 4: only the first the search returns is shown.
    EXPECT_TRUE(ViewShown("Point4"));
    EXPECT_FALSE(ViewShown("Point4b"));

    tutorial->OnCompleteTutorialStep(4);
    EXPECT_EQ(tutorial->activeTutorialIndex, 5);
    EXPECT_FALSE(ViewShown("Point4"));
    EXPECT_EQ(CurrentSettings().GetInt("activeTutorialIndex"), 5);
    // No point for step 5 here: nothing is active, reports are dropped, the pointer keeps its
    // target.
    EXPECT_FALSE(tutorial->activeTutorialPoint);
    EXPECT_EQ(PointerTarget(), Point("Point4"));
    tutorial->OnCompleteTutorialStep(5);
    EXPECT_EQ(tutorial->activeTutorialIndex, 5);
}

TEST_F(TutorialTest, AReportBeforeTheSceneLookedUpItsPointStillCounts) {
    // A site paid off in an earlier run reports from its own start step, which may run before
    // the base's start step looks the point up.
    ASSERT_FALSE(tutorial->activeTutorialPoint);
    tutorial->OnCompleteTutorialStep(2);
    EXPECT_EQ(tutorial->activeTutorialIndex, 3);
    EXPECT_FALSE(ViewShown("Point2"));
    EXPECT_TRUE(ViewShown("Point3"));
}

TEST_F(TutorialTest, RestartResumesAtTheSavedStep) {
    tutorial->FindActiveTutorialPoint();
    tutorial->OnCompleteTutorialStep(2);
    tutorial->OnCompleteTutorialStep(3);
    Start();
    EXPECT_EQ(tutorial->activeTutorialIndex, 4);
    tutorial->FindActiveTutorialPoint();
    EXPECT_TRUE(ViewShown("Point4"));
    EXPECT_FALSE(ViewShown("Point2"));
}

TEST_F(TutorialTest, SavedStepValues) {
    struct Case {
        bool saved;
        int stored;
        int expected;
        bool logged;
    } cases[] = {
        {false, 0, 2, false},  // nothing saved: the scene value
        {true, 6, 6, false},   // resumes after step 5 was completed
        {true, 0, 0, false},
        {true, -3, 0, true},  // damaged: read as 0, once logged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        CurrentSettings().Clear();
        if (c.saved) CurrentSettings().SetInt("activeTutorialIndex", c.stored);
        Log::TakeCaptured();
        Start();
        EXPECT_EQ(tutorial->activeTutorialIndex, c.expected);
        bool logged = false;
        for (auto& line : Log::TakeCaptured())
            logged |= line.text == "activeTutorialIndex -3 read as 0";
        EXPECT_EQ(logged, c.logged);
    }
}

TEST_F(TutorialTest, ThePointerLetsGoOfAPointWhoseSceneWasLeft) {
    world->DontDestroyOnLoad(&PlayerController::instance->gameObject());
    tutorial->FindActiveTutorialPoint();
    GameObject* arrow = world->FindByPath("/Player/Pointer/Arrow");
    world->Frame(1 / 60.f);
    EXPECT_TRUE(arrow->activeSelf());  // 10 units away

    world->LoadScene("Other");
    world->ApplyPendingSceneLoad();
    world->Frame(1 / 60.f);
    EXPECT_FALSE(PlayerController::instance->tutorialIndicator->target);
    EXPECT_FALSE(arrow->activeSelf());
}

}  // namespace
