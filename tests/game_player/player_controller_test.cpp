/*
 * Checks the player's wallet, grinder parts, helpers and text popups against the loaded Player
 * scene and the settings store. Load builds a new world on the same store, so values saved before
 * it act as an earlier run, and the first Frames call after it lets the start steps run. Tests
 * that care about start order act between those two calls. Load also replaces `player`, so
 * pointers into the previous world must not be kept across it.
 */
#include "game/core/GameManager.hpp"
#include "tests/game_player/player_fixture.hpp"

using namespace floe;
using namespace floe::playertest;

namespace {

class PlayerControllerTest : public PlayerWorldTest {};

TEST_F(PlayerControllerTest, WalletFromTheStoreOrTheScene) {
    struct Case {
        bool saved;
        int stored;
        int expectedCount;
        int expectedCounter;  // -1: hidden
    } cases[] = {
        {false, 0, 4, 4},  // empty store: the scene value, shown and written back
        {true, 0, 0, -1},
        {true, 17, 17, 17},
        {true, -2, 0, -1},  // damaged: a saved debt reads as an empty wallet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The previous case wrote its wallet back, so without this the empty-store case would
        // depend on its place in the table.
        CurrentSettings().Clear();
        if (c.saved) CurrentSettings().SetInt("moneyCount", c.stored);
        Load();
        Frames();
        EXPECT_EQ(player->moneyCount, c.expectedCount);
        EXPECT_EQ(Counter("Money"), c.expectedCounter);
        // The store is compared with the corrected count: a stored -2 is expected to be 0 here
        // after the first frame.
        EXPECT_EQ(CurrentSettings().GetInt("moneyCount"), c.expectedCount);
    }
}

TEST_F(PlayerControllerTest, WalletMayGoNegativeHidesTheCounterAndIsSaved) {
    CurrentSettings().SetInt("moneyCount", 3);
    Load();
    Frames();
    // Unlike a negative value read at load, a debt made during play is kept: 3 - 5 = -2, and the
    // later +7 brings it to 5. Clamping at zero would give 7.
    player->UpdateMoneyCount(-5);
    EXPECT_EQ(player->moneyCount, -2);
    EXPECT_EQ(Counter("Money"), -1);
    EXPECT_EQ(CurrentSettings().GetInt("moneyCount"), -2);
    player->UpdateMoneyCount(7);
    EXPECT_EQ(Counter("Money"), 5);
    Load();  // restart
    Frames();
    EXPECT_EQ(player->moneyCount, 5);
}

TEST_F(PlayerControllerTest, GrinderPartsFollowTheGrinderLevel) {
    struct Case {
        int grinderUpgradeIndex;
        int partsShown;
    } cases[] = {{-1, 1}, {0, 2}, {2, 4}, {9, 5}};
    // The number of parts shown is the level index plus 2, limited to the five there are: -1 gives
    // 1, 2 gives 4 and 9 gives 5. Each case needs a fresh scene because shown parts stay shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grinderUpgradeIndex);
        Load();
        Frames();
        GameManager::instance->grinderUpgradeIndex = c.grinderUpgradeIndex;
        player->GrinderPartsAppear();
        int shown = 0;
        for (int i = 0; i < 5; ++i) {
            bool active = Find("/World/Player/Grinder/Part" + std::to_string(i))->activeSelf();
            EXPECT_EQ(active, i < c.partsShown) << "part " << i;
            shown += active;
        }
        EXPECT_EQ(shown, c.partsShown);
    }
}

TEST_F(PlayerControllerTest, GrinderPartsAreNeverHiddenByALowerLevel) {
    Load();
    Frames();
    GameManager::instance->grinderUpgradeIndex = 1;
    player->GrinderPartsAppear();
    // Level 1 has shown parts 0 to 2, so Part2 is the first one that a drop to -1 would hide if
    // the method also switched parts off.
    GameManager::instance->grinderUpgradeIndex = -1;
    player->GrinderPartsAppear();
    EXPECT_TRUE(Find("/World/Player/Grinder/Part2")->activeSelf());
}

TEST_F(PlayerControllerTest, HelpersSwitchedOnlyUpToTheEarnedCount) {
    struct Case {
        int earned;
        int switched;
    } cases[] = {{0, 0}, {2, 2}, {5, 5}, {7, 5}};  // more earned than helpers: the ones there are
    for (const Case& c : cases) {
        SCOPED_TRACE(c.earned);
        CurrentSettings().SetInt("activeHelpersCount", c.earned);
        Load();
        Frames();
        // Stops the test before the loops below index past a shorter list.
        ASSERT_EQ(player->helpersList.size(), 5u);
        EXPECT_EQ(player->activeHelpersCount, c.earned);
        player->SetActiveHelpers(true);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(player->helpersList[i]->activeSelf(), i < c.switched) << "helper " << i;
        // Switching off reaches all five helpers, and neither direction may change the saved
        // count, even the 7 that exceeds the list.
        player->SetActiveHelpers(false);
        for (int i = 0; i < 5; ++i) EXPECT_FALSE(player->helpersList[i]->activeSelf());
        EXPECT_EQ(CurrentSettings().GetInt("activeHelpersCount"), c.earned);  // kept as saved
    }
}

TEST_F(PlayerControllerTest, HelperListIsInChildOrderAndSurvivesHelpersMovingAway) {
    Load();
    Frames();
    // A follower moves itself from under helpersParent in its own start step.
    Find("/World/Player/Helpers/Helper0")->transform().SetParent(nullptr, true);
    // Helper0 is no longer a child of the helpers' parent, so a list rebuilt from the children at
    // this point would begin with Helper1.
    player->activeHelpersCount = 2;
    player->SetActiveHelpers(true);
    EXPECT_EQ(player->helpersList[0]->name(), "Helper0");
    EXPECT_TRUE(player->helpersList[0]->activeSelf());
    EXPECT_TRUE(player->helpersList[1]->activeSelf());
    EXPECT_EQ(player->helpersList[1]->name(), "Helper1");
}

TEST_F(PlayerControllerTest, AHelperAddedBeforeThePlayerStartsKeepsTheSavedCount) {
    CurrentSettings().SetInt("activeHelpersCount", 3);
    Load();
    // An igloo whose start step runs before the player's.
    player->AddActiveHelper();
    // The saved 3 has to be read before the addition, although the player has not started yet.
    // Counting from zero would store 1 and lose the earned helpers.
    EXPECT_EQ(CurrentSettings().GetInt("activeHelpersCount"), 4);
    Frames();  // the player's start step must not reload over it
    EXPECT_EQ(player->activeHelpersCount, 4);
    player->AddActiveHelper();
    EXPECT_EQ(player->activeHelpersCount, 5);
    EXPECT_EQ(CurrentSettings().GetInt("activeHelpersCount"), 5);
}

TEST_F(PlayerControllerTest, ANegativeSavedHelperCountReadsAsZero) {
    CurrentSettings().SetInt("activeHelpersCount", -4);
    Load();
    Frames();
    // The corrected count must also hold for later calls: switching the helpers on has to leave
    // even the first one off.
    EXPECT_EQ(player->activeHelpersCount, 0);
    EXPECT_TRUE(LogHas("activeHelpersCount -4 read as 0"));
    player->SetActiveHelpers(true);
    EXPECT_FALSE(player->helpersList[0]->activeSelf());
}

TEST_F(PlayerControllerTest, PopupsAppearAtIndependentOffsetsAndStayBehind) {
    Load();
    Frames();
    Vec3 anchor = Find("/World/Player/PopupPoint")->transform().position();
    player->SpawnRandTextPopup("+7");
    player->SpawnRandTextPopup("+8");
    std::vector<GameObject*> popups;
    // Popups are searched among the scene roots, so one still attached to the player would be
    // missed and the count of 2 would fail.
    world->ForEachRoot([&](GameObject* root) {
        if (root->name() == "Popup") popups.push_back(root);
    });
    ASSERT_EQ(popups.size(), 2u);  // both detached to the scene root
    for (GameObject* p : popups) {
        Vec3 d = p->transform().position() - anchor;
        // The spawn area relative to the anchor is half a unit to either side and 1 to 1.5 units
        // up, with no shift in depth.
        EXPECT_GE(d.x, -0.5f);
        EXPECT_LE(d.x, 0.5f);
        EXPECT_GE(d.y, 1.f);
        EXPECT_LE(d.y, 1.5f);
        EXPECT_FLOAT_EQ(d.z, 0);
    }
    EXPECT_NE(popups[0]->transform().position(), popups[1]->transform().position());
    EXPECT_EQ(popups[0]->transform().GetChild(0)->gameObject().GetComponent<Text>()->text, "+7");
    EXPECT_EQ(popups[1]->transform().GetChild(0)->gameObject().GetComponent<Text>()->text, "+8");

    // The position is copied before the player moves, so the exact comparison shows that the popup
    // does not travel along.
    Vec3 before = popups[0]->transform().position();
    player->transform().SetPosition({5, 0, 5});
    EXPECT_EQ(popups[0]->transform().position(), before);
}

}  // namespace
