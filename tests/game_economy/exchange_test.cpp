// Exchange buildings and building triggers: selling batches, the empty-cargo alert, the ramp,
// the preparing delay and the hooks.
#include "economy_fixture.hpp"
#include "engine/render/render.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/ui.hpp"
#include "game/economy/BuildingTrigger.hpp"
#include "game/economy/ExchangeBuilding.hpp"
#include "game/economy/PriceBox.hpp"

namespace floe::testing {
namespace {

// Boots the game with a finished exchange site, then drives the exchange either through
// StartExchanging and StopExchanging, through the trigger's StartPreparing and StopPreparing, or
// by moving the player into the trigger. The results are read back from the cargo, the wallet, the
// price board, the popups, the log and the counts of fired hooks. Tuning values belong to the
// booted game, so a test changes them after the boot and before the exchange starts. Time passes
// only through Seconds and Frames, at 60 frames a second.
class Exchange : public EconomyTest {
  protected:
    // The base with its exchange building already put up.
    void BootWithExchange() {
        // Saved before Boot because the site reads its progress at start; 40 is enough to have the
        // building standing at once. The ASSERT below leaves only this helper when it fails, and
        // the calling test goes on.
        SaveSystemManager::SaveField("ExchangeSiteconstructionHaveItems", 40);
        Boot();
        ASSERT_TRUE(Find("/ExchangeSite/Exchange")->activeInHierarchy());
    }
    ExchangeBuilding& Building() { return Get<ExchangeBuilding>("/ExchangeSite/Exchange"); }
    BuildingTrigger& Trigger() { return Get<BuildingTrigger>("/ExchangeSite/Exchange/Trigger"); }
    bool BoardShown() { return Building().pricesBoxObj->activeInHierarchy(); }
    std::vector<std::string> PopupTexts() {
        std::vector<std::string> out;
        world->ForEachRoot([&](GameObject* root) {
            if (root->name() == "Popup")
                out.push_back(
                    root->transform().GetChild(0)->gameObject().GetComponent<Text>()->text);
        });
        return out;
    }
};

TEST_F(Exchange, PriceBoardListsEveryMaterialWithItsIconAndPrice) {
    BootWithExchange();
    Transform& rows = *Building().priceBoxCollector;
    ASSERT_EQ(rows.childCount(), 1);
    PriceBox* row = rows.GetChild(0)->gameObject().GetComponent<PriceBox>();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->iconImg->sprite.name, "box");
    EXPECT_EQ(row->priceTxt->text, "5");
}

TEST_F(Exchange, EmptyCargoRaisesTheAlertOnceThenSellsTheFirstBoxThatArrives) {
    // The first check of an exchange moves the tutorial from step 6 to 7, so the test has to begin
    // at 6.
    SaveSystemManager::SaveField("activeTutorialIndex", 6);
    BootWithExchange();
    Building().StartExchanging();
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(Count(lines, "Exchanging..."), 1);
    EXPECT_EQ(TutorialStep(), 7);
    EXPECT_EQ(Hits("Alert"), 1);
    EXPECT_TRUE(BoardShown());
    // Three seconds of waiting on an empty cargo must not raise the alert again, and nothing has
    // arrived yet that could lift it.
    Seconds(3);
    EXPECT_EQ(Hits("Alert"), 1) << "once per empty spell";
    EXPECT_EQ(Hits("DisableAlert"), 0);

    GiveBoxes(1);
    // A single frame is enough for the waiting exchange to notice the box and sell it: 1 box at 5
    // gives a wallet of 5.
    Frames(1);
    EXPECT_EQ(Hits("DisableAlert"), 1);
    EXPECT_EQ(CargoBoxes(), 0);
    EXPECT_EQ(player->moneyCount, 5);
    EXPECT_EQ(SaveSystemManager::LoadField("Wood_CountInCargo", -1), 0);
    EXPECT_TRUE(BoardShown()) << "the board stays until a check finds boxes";
    // The next check finds the cargo empty again: a new spell.
    Seconds(tuning->delayPerExchange);
    EXPECT_EQ(Hits("Alert"), 2);
}

TEST_F(Exchange, ArrivingWithBoxesHidesTheBoardAndSellsTheBatch) {
    BootWithExchange();
    tuning->boxCountPerExchange = 4;
    GiveBoxes(2);
    // The board is put up by hand first, so the check below proves that a start with boxes hides
    // it and not just that it was never shown.
    Building().SetActivePriceBox(true);
    Building().StartExchanging();
    EXPECT_FALSE(BoardShown());
    EXPECT_EQ(Hits("Alert"), 0);
    EXPECT_EQ(CargoBoxes(), 0) << "a batch of 4 sells the 2 there are";
    EXPECT_EQ(player->moneyCount, 10);
    // One popup per box sold, showing the price of that box, and not one "+10" for the batch.
    EXPECT_EQ(PopupTexts(), (std::vector<std::string>{"+5", "+5"}));
    Seconds(tuning->delayPerExchange);
    EXPECT_EQ(Hits("Alert"), 1);
    EXPECT_EQ(player->moneyCount, 10);
}

TEST_F(Exchange, BatchesGrowWhileThePlayerStaysAndStartOverAfterLeaving) {
    BootWithExchange();
    tuning->delayPerExchange = 0.6f;  // batches at 0, 0.6, ... ; the ramp steps every 2 s
    // Far above the 20 boxes given next, so the cargo limit plays no part here.
    tuning->cargoCapacity = 100;
    GiveBoxes(20);
    std::vector<int> batches;
    // Taken before the start, because the first batch is sold inside StartExchanging and would
    // otherwise be missing from the list.
    int last = CargoBoxes();
    Building().StartExchanging();
    for (int frame = 0; frame < 170; ++frame) {  // up to 2.83 s
        if (CargoBoxes() != last) {
            batches.push_back(last - CargoBoxes());
            last = CargoBoxes();
        }
        Frames(1);
    }
    // Batches fall at 0, 0.6, 1.2, 1.8 and 2.4 s. Only the last comes after the ramp step at 2 s,
    // so it alone has grown from 2 to 4. The next one would come at 3.0 s, after the loop has
    // ended. That makes 12 boxes sold and 8 left.
    EXPECT_EQ(batches, (std::vector<int>{2, 2, 2, 2, 4}));
    EXPECT_EQ(player->moneyCount, 12 * 5);

    Building().StopExchanging();
    EXPECT_EQ(Hits("DisableAlert"), static_cast<int>(batches.size()) + 1)
        << "each batch, and the stop";
    EXPECT_FALSE(BoardShown());
    int before = CargoBoxes();
    Seconds(1);
    EXPECT_EQ(CargoBoxes(), before);
    Building().StartExchanging();
    // Back to 2 instead of 4: the ramp belongs to one stay and does not survive a stop.
    EXPECT_EQ(before - CargoBoxes(), 2);
}

TEST_F(Exchange, StartingTwiceKeepsOneExchangeAndStoppingAnIdleOneDoesNothing) {
    BootWithExchange();
    // Stopping before any start must not fire the hook that a real stop fires.
    Building().StopExchanging();
    EXPECT_EQ(Hits("DisableAlert"), 0);
    GiveBoxes(8);
    Building().StartExchanging();
    Building().StartExchanging();
    EXPECT_EQ(Count(LogLines(), "Exchanging..."), 1);
    // Two exchanges side by side would have sold 4 boxes here. The later check shows that the
    // second start added no timer either: 8, then 6, then 4.
    EXPECT_EQ(CargoBoxes(), 6);
    Seconds(tuning->delayPerExchange);
    EXPECT_EQ(CargoBoxes(), 4);
}

TEST_F(Exchange, NearHookFiresAfterThePreparingDelayOncePerStay) {
    BootWithExchange();
    GiveBoxes(4);
    Trigger().StartPreparing();
    Frames(29);  // just short of delayOnPortPreparing = 0.5 s
    EXPECT_EQ(Hits("Near"), 0);
    EXPECT_EQ(CargoBoxes(), 4);
    Frames(1);
    // Frame 30 completes the 0.5 s, and the hook and the first batch of 2 both happen within that
    // frame.
    EXPECT_EQ(Hits("Near"), 1);
    EXPECT_EQ(CargoBoxes(), 2) << "the hook started the exchange";
    Trigger().StartPreparing();  // a contact while staying
    Seconds(3);
    EXPECT_EQ(Hits("Near"), 1);
    Trigger().StopPreparing();
    EXPECT_EQ(Hits("Leave"), 1);
    GiveBoxes(2);  // the leave hook stopped the exchange: nothing is sold any more
    Seconds(3);
    EXPECT_EQ(CargoBoxes(), 2);
    Trigger().StopPreparing();
    EXPECT_EQ(Hits("Leave"), 1) << "no stay, no leave hook";
    // Coming back starts a new stay.
    Trigger().StartPreparing();
    Seconds(0.55);
    EXPECT_EQ(Hits("Near"), 2);
}

TEST_F(Exchange, LeavingDuringTheDelayFiresOnlyTheLeaveHook) {
    BootWithExchange();
    GiveBoxes(2);
    Trigger().StartPreparing();
    Seconds(0.25);
    Trigger().StopPreparing();
    Seconds(1);
    EXPECT_EQ(Hits("Near"), 0);
    // The leave hook answers to StartPreparing and not to the near hook, so it fires even though
    // the delay never ran out.
    EXPECT_EQ(Hits("Leave"), 1);
    EXPECT_EQ(CargoBoxes(), 2);
    EXPECT_EQ(Count(LogLines(), "Exchanging..."), 0);
}

TEST_F(Exchange, WalkingIntoTheTriggerSellsAfterTheDelayAndWalkingOutStops) {
    BootWithExchange();
    Seconds(0.6);  // the building's punch on completion swings the trigger about; let it settle
    GiveBoxes(3);
    // Kept as a copy, since the player's position is overwritten on the next line and is needed
    // again for walking out.
    Vec3 outside = player->transform().position();
    player->transform().SetPosition(Trigger().transform().position());
    Seconds(0.4);
    EXPECT_EQ(CargoBoxes(), 3);
    Seconds(0.2);
    // 0.6 s after the contact the 0.5 s delay is over and one batch of 2 has gone, 3 to 1. The box
    // left over would show any sale made after leaving.
    EXPECT_EQ(CargoBoxes(), 1);
    player->transform().SetPosition(outside);
    Seconds(0.1);
    EXPECT_EQ(Hits("Leave"), 1);
    Seconds(1);
    EXPECT_EQ(CargoBoxes(), 1);
}

TEST_F(Exchange, ShowingTheBoardAgainDoesNotPunchItAgain) {
    BootWithExchange();
    Transform& board = Building().pricesBoxObj->transform();
    Building().SetActivePriceBox(true);
    Seconds(0.2);
    Building().SetActivePriceBox(true);
    // 0.35 s after the first showing but only 0.15 s after the second. A punch started by the
    // second call would still be running now.
    Seconds(0.15);
    EXPECT_FALSE(Tween::IsTweening(board)) << "the punch of the first showing is over";
    Building().SetActivePriceBox(false);
    EXPECT_FALSE(BoardShown());
}

TEST_F(Exchange, SteppingOnAndOffThePadNeverLeavesTheBoardGrown) {
    BootWithExchange();
    Transform& board = Building().pricesBoxObj->transform();
    // Copied before the first punch, because the board's own scale changes while it is being
    // punched.
    const Vec3 rest = board.localScale();
    for (int i = 0; i < 40; ++i) {
        // Even rounds show the board and odd ones hide it, which cuts 20 punches short. If a new
        // punch took the half-grown scale as its resting size, the error would add up over the
        // rounds.
        Building().SetActivePriceBox(i % 2 == 0);
        Seconds(0.1);  // hidden or shown again before the punch is over
    }
    Building().SetActivePriceBox(true);
    Seconds(0.5);
    EXPECT_TRUE(ApproxEqual(board.localScale(), rest));
}

TEST_F(Exchange, IndicatorTweensToAColourItDoesNotHaveYet) {
    BootWithExchange();
    SpriteRenderer& marker = *Trigger().indicator;
    Trigger().ChangeIndicatorColor_Normal();  // already white
    EXPECT_FALSE(Tween::IsTweening(marker));
    Trigger().ChangeIndicatorColor_Warning();
    EXPECT_TRUE(Tween::IsTweening(marker));
    Seconds(0.3);
    // Compared as bytes, so a tiny float remainder at the end of the tween does not matter.
    EXPECT_EQ(Color32::FromColor(marker.color), (Color32{255, 0, 0, 255}));
    Trigger().ChangeIndicatorColor_Warning();
    EXPECT_FALSE(Tween::IsTweening(marker));
}

}  // namespace
}  // namespace floe::testing
