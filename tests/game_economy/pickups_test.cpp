// Material and money pickups: taking, the saved one-time flag, culling by distance.
#include "economy_fixture.hpp"
#include "game/economy/MoneyItem.hpp"

namespace floe::testing {
namespace {

using Pickups = EconomyTest;

// The limit is inclusive: 40 units still shows the meshes and 40.01 hides them. The item's own
// object is left alone, and only the child that holds its look is switched.
TEST_F(Pickups, MaterialMeshesAreShownUpToFortyUnitsFromThePlayer) {
    Boot();
    MaterialItem& box = Get<MaterialItem>("/Wood/Box0");
    GameObject& look = box.meshes->gameObject();
    struct Case {
        float distance;
        bool shown;
    };
    for (Case c : {Case{39.5f, true}, Case{40.f, true}, Case{40.01f, false}, Case{100.f, false},
                   Case{1.5f, true}}) {
        // Both starting states are tried, since a check that only ever hides, or only ever shows,
        // would pass half of the cases by leaving the look as it was.
        for (bool shownBefore : {false, true}) {
            look.SetActive(shownBefore);
            box.transform().SetPosition(player->transform().position() + Vec3(c.distance, 0, 0));
            Frames(1);
            EXPECT_EQ(look.activeSelf(), c.shown)
                << "at " << c.distance << (shownBefore ? " from shown" : " from hidden");
        }
    }
}

TEST_F(Pickups, TouchedBoxGoesIntoTheCargoOnceAndReportsStepFour) {
    SaveSystemManager::SaveField("activeTutorialIndex", 4);
    Boot();
    MaterialItem& box = Get<MaterialItem>("/Wood/Box0");
    // Touch it through the physics contact, as the game does.
    player->transform().SetPosition(box.transform().position());
    // Picking up starts from the contact that physics reports, so a few frames have to run after
    // the move.
    Frames(3);
    EXPECT_TRUE(box.pickedUp);
    EXPECT_EQ(box.transform().parent(), player->materialsPlacePointInCargo.Get());
    EXPECT_EQ(CargoBoxes(), 1);
    EXPECT_EQ(TutorialStep(), 5);

    // A second call on a box already in the cargo must change nothing. Both the boxes and the
    // player's own counter are checked, so they cannot drift apart.
    box.GoToCargo();
    Frames(1);
    EXPECT_EQ(CargoBoxes(), 1);
    EXPECT_EQ(player->materialsCountInCargo, 1);
}

TEST_F(Pickups, FullCargoLeavesTheBoxLyingAndShowsTheAlert) {
    SaveSystemManager::SaveField("activeTutorialIndex", 4);
    Boot();
    // Filled exactly to the limit, so the next box is the first that has to be refused.
    GiveBoxes(tuning->CargoLimit());
    MaterialItem& box = Get<MaterialItem>("/Wood/Box0");
    Transform* lyingUnder = box.transform().parent();

    box.GoToCargo();
    Frames(1);
    // The flag has to stay false, otherwise the box would count as taken while it still lies on
    // the ground.
    EXPECT_FALSE(box.pickedUp);
    EXPECT_EQ(box.transform().parent(), lyingUnder);
    EXPECT_EQ(CargoBoxes(), tuning->CargoLimit());
    EXPECT_TRUE(player->alertBox->activeSelf());
    EXPECT_EQ(TutorialStep(), 4) << "a refused box is no pickup";
}

TEST_F(Pickups, OneTimeMoneySavesAtContactReportsStepZeroWhenHiddenAndStaysGone) {
    Boot();
    MoneyItem& coin = Get<MoneyItem>("/Money/Coin0");
    // Later checks compare with this amount, so the test depends only on the coin being worth 1.
    int wallet = player->moneyCount;
    coin.GoToPlayer();
    EXPECT_EQ(player->moneyCount, wallet + 1);
    EXPECT_EQ(SaveSystemManager::LoadField("MoneyBoxPickStatus0", 0), 1)
        << "saved at the moment of contact";
    EXPECT_EQ(coin.transform().parent(), &player->transform());
    // At 0.25 s the coin is still flying to the player and step 0 is still open. At 0.55 s it has
    // been hidden and the step reported, although the money and the flag were saved at contact.
    Seconds(0.25);
    EXPECT_TRUE(coin.gameObject().activeSelf());
    EXPECT_EQ(TutorialStep(), 0);
    Seconds(0.3);
    EXPECT_FALSE(coin.gameObject().activeSelf());
    EXPECT_EQ(TutorialStep(), 1);
    EXPECT_EQ(coin.GetComponent<Collider>(), nullptr);

    coin.GoToPlayer();
    EXPECT_EQ(player->moneyCount, wallet + 1) << "a taken item is worth nothing more";

    // A restart on the same saved data: the flag keeps Coin0 hidden, Coin1 has no flag of its own,
    // and the wallet comes back without paying the coin again.
    Boot();
    EXPECT_FALSE(Find("/Money/Coin0")->activeSelf());
    EXPECT_TRUE(Find("/Money/Coin1")->activeSelf());
    EXPECT_EQ(player->moneyCount, wallet + 1);
}

TEST_F(Pickups, LooseMoneyFliesIntoThePlayerAndIsDestroyedWithoutATutorialStep) {
    Boot();
    GameObject* loose = Find("/Money/Loose");
    // The raw pointer says nothing once the object is destroyed. The Ref turns false then, which
    // is what the last part of the test checks.
    Ref<GameObject> ref(loose);
    // Walk into it: the contact takes it.
    player->transform().SetPosition(loose->transform().position());
    Frames(3);
    EXPECT_EQ(player->moneyCount, 1);
    ASSERT_TRUE(ref);
    EXPECT_EQ(loose->transform().parent(), &player->transform());
    EXPECT_EQ(loose->GetComponent<Collider>(), nullptr);
    EXPECT_EQ(loose->GetComponent<MoneyItem>()->pickedUp, true);
    Seconds(0.5);
    EXPECT_FALSE(ref) << "destroyed when its flight ends";
    EXPECT_EQ(TutorialStep(), 0);
    // Loose money has no saved state: index 2 is its place among its siblings, and no flag may
    // appear there.
    EXPECT_EQ(SaveSystemManager::LoadField("MoneyBoxPickStatus2", 0), 0);
}

TEST_F(Pickups, SavedFlagHidesEveryOneTimeItemWithThatSiblingIndex) {
    SaveSystemManager::SaveField("MoneyBoxPickStatus1", 1);
    SaveSystemManager::SaveField("MoneyBoxPickStatus2", 1);  // index of the loose coin: not read
    Boot();
    EXPECT_TRUE(Find("/Money/Coin0")->activeSelf());
    EXPECT_FALSE(Find("/Money/Coin1")->activeSelf());
    EXPECT_TRUE(Find("/Money/Loose")->activeSelf());
}

// Regression: a run that ended between a one-time pickup (saved at once) and its tutorial report
// (half a second later) must not leave the first step waiting for coins that are gone.
TEST_F(Pickups, CoinTakenInAnEarlierRunStillCompletesTheFirstTutorialStep) {
    // Only the flag is saved and no tutorial step, which is the state such an interrupted run
    // leaves behind. The coin then has to report from its start, as nobody can pick it up any
    // more.
    SaveSystemManager::SaveField("MoneyBoxPickStatus0", 1);
    Boot();
    Frames(2);
    EXPECT_FALSE(Find("/Money/Coin0")->activeSelf());
    EXPECT_EQ(TutorialStep(), 1);
    Boot();  // later starts report it again, and the tutorial ignores it past that step
    Frames(2);
    EXPECT_EQ(TutorialStep(), 1);
}

}  // namespace
}  // namespace floe::testing
