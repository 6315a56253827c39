// Construction sites and the player's pay-in: amounts, timing, the ramp, completion, saves.
#include "game/economy/Construction.hpp"

#include <glm/geometric.hpp>

#include "economy_fixture.hpp"
#include "engine/ui/ui.hpp"
#include "game/economy/MoneyItem.hpp"
#include "game/travel/Port.hpp"

namespace floe::testing {
namespace {

// Drives construction sites in a booted scene and checks how money moves from the player's wallet
// into a site, and what follows once the price is met. Pay-in starts through a physics contact or
// a direct StartBuildingConstruction call, makes one transfer at once and repeats on a timer until
// it is stopped or the site is done. Saved values such as moneyCount must be written before Boot,
// which loads them into a new world. Boot also replaces player and tuning, so changes to tuning
// belong after it.
class Sites : public EconomyTest {
  protected:
    // Looked up by path on each call, so it follows the current world after another Boot and still
    // finds a site that has been switched off. A reference kept from before a Boot belongs to the
    // earlier world.
    Construction& ExchangeSite() { return Get<Construction>("/ExchangeSite/Site"); }
    Construction& UpgradeSite() { return Get<Construction>("/UpgradeSite/Site"); }
    static std::string NeedsText(Construction& site) { return site.itemsNeedsTxt->text; }
    // Looks at scene roots only, so a coin parented to another object would not be counted.
    std::vector<GameObject*> Coins() {
        std::vector<GameObject*> out;
        world->ForEachRoot([&](GameObject* root) {
            if (root->name() == "Coin") out.push_back(root);
        });
        return out;
    }
};

// The first transfer is the smallest of 10, the wallet and the open price: min(10, 3, 7) = 3,
// min(10, 50, 7) = 7, which leaves 43, and min(10, 10, 40) = 10.
TEST_F(Sites, TransferNeverTakesMoreThanTheWalletOrTheRemainingPrice) {
    struct Case {
        const char* site;
        int wallet;
        int paidInto;
        int walletAfter;
        bool completes;
    };
    // Transfers start at moneyCountPerTransfer = 10; the upgrade site costs 7, the exchange
    // site 40.
    for (Case c :
         {Case{"/UpgradeSite/Site", 3, 3, 0, false}, Case{"/UpgradeSite/Site", 50, 7, 43, true},
          Case{"/ExchangeSite/Site", 10, 10, 0, false}}) {
        // A new store for each case, since the amount paid into a site is saved and would carry
        // over to the next Boot.
        SetCurrentSettings(std::make_unique<MemorySettingsStore>());
        SaveSystemManager::SaveField("moneyCount", c.wallet);
        Boot();
        Construction& site = Get<Construction>(c.site);
        player->StartBuildingConstruction(site);
        EXPECT_EQ(site.constructionHaveItems, c.paidInto) << c.site << " wallet " << c.wallet;
        EXPECT_EQ(player->moneyCount, c.walletAfter);
        Seconds(2);
        EXPECT_EQ(site.constructionHaveItems, c.paidInto) << "an empty wallet keeps paying nothing";
        EXPECT_EQ(player->moneyCount, c.walletAfter);
        EXPECT_EQ(!site.gameObject().activeSelf(), c.completes);
        // The default -1 tells a missing save apart from a saved amount.
        EXPECT_EQ(SaveSystemManager::LoadField(site.SaveKey(), -1), c.paidInto);
    }
}

TEST_F(Sites, OneTransferShowsAtMostFiveCoinsThatCanNeverBeTaken) {
    for (int amount : {12, 2}) {
        SetCurrentSettings(std::make_unique<MemorySettingsStore>());
        SaveSystemManager::SaveField("moneyCount", 100);
        Boot();
        Construction& site = ExchangeSite();
        // Called directly, without a pay-in, so the amount is exactly the one given and no timer
        // adds coins. For 12, five coins appear but the full 12 leaves the wallet: 88 remain and
        // the board shows 28.
        site.AddMoneyToConstruction(amount);
        std::vector<GameObject*> coins = Coins();
        EXPECT_EQ(coins.size(), static_cast<size_t>(std::min(amount, 5)))
            << "transfer of " << amount;
        for (GameObject* coin : coins) {
            EXPECT_TRUE(coin->GetComponent<MoneyItem>()->pickedUp);
            EXPECT_TRUE(ApproxEqual(coin->transform().position(), player->transform().position()));
            // Sending an already taken coin to the player must change nothing: the wallet check
            // below would show extra money, and the landing check a coin that left its path.
            coin->GetComponent<MoneyItem>()->GoToPlayer();
        }
        EXPECT_EQ(player->moneyCount, 100 - amount);
        EXPECT_EQ(NeedsText(site), std::to_string(40 - amount));
        // They land on the receive point and are gone 0.1 s later.
        Seconds(tuning->materialBoxTransferTime);
        for (GameObject* coin : Coins())
            EXPECT_TRUE(glm::distance(coin->transform().position(),
                                      site.itemReceivePoint->position()) < 1e-3f);
        Seconds(0.15);
        EXPECT_TRUE(Coins().empty());
    }
}

TEST_F(Sites, FirstTransferAtContactThenEverySendPeriodWithALinearRamp) {
    SaveSystemManager::SaveField("moneyCount", 1000);
    Boot();
    // With 0.3 s the transfers stay clear of the full seconds at which the amount grows, so the
    // expected list does not depend on which of two timers runs first in a frame.
    tuning->sendMoneyEverySeconds = 0.3f;
    Construction& site = ExchangeSite();
    // At the fixture price of 40 the site would be paid off after four transfers. The nine
    // transfers here add up to 160.
    site.constructionPrice = 10000;
    std::vector<int> transfers;
    int last = site.constructionHaveItems;
    // Walk in: the physics contact starts the pay-in, and the first transfer is in that frame.
    player->transform().SetPosition(site.transform().position());
    for (int frame = 0; frame < 60 * 3 && transfers.size() < 9; ++frame) {
        Frames(1);
        if (site.constructionHaveItems != last) {
            transfers.push_back(site.constructionHaveItems - last);
            last = site.constructionHaveItems;
        }
        // As long as nothing has been paid, no pay-in may be running either. This fails if the
        // contact starts the coroutine in one frame and the money moves in a later one.
        if (transfers.empty()) {
            ASSERT_FALSE(player->StartBuildingConstructionCoroutine) << "pay-in without a transfer";
        }
    }
    // Transfers at 0, 0.3, ..., 2.4 s; the amount grows by 10 every full second.
    EXPECT_EQ(transfers, (std::vector<int>{10, 10, 10, 10, 20, 20, 20, 30, 30}));
}

TEST_F(Sites, NextTransferComesExactlyOneSendPeriodLater) {
    SaveSystemManager::SaveField("moneyCount", 1000);
    Boot();
    Construction& site = ExchangeSite();
    player->StartBuildingConstruction(site);
    EXPECT_EQ(site.constructionHaveItems, 10);
    // At 60 frames a second the period of 0.25 s is 15 frames, so a timer that is early or late by
    // a single frame fails one of the two checks.
    Frames(14);  // 0.2333 s
    EXPECT_EQ(site.constructionHaveItems, 10);
    Frames(1);  // 0.25 s
    EXPECT_EQ(site.constructionHaveItems, 20);
}

TEST_F(Sites, LeavingAndComingBackStartsTheAmountAgain) {
    SaveSystemManager::SaveField("moneyCount", 1000);
    Boot();
    Construction& site = ExchangeSite();
    site.constructionPrice = 10000;
    player->StartBuildingConstruction(site);
    // Just past the first growth step, so the amount is 10 + 10 = 20. The raised price keeps the
    // site from being paid off at 0.75 s, before that step.
    Seconds(1.1);
    EXPECT_EQ(player->perReceiveMoneyCount, 20);
    player->StopBuildingConstruction();
    EXPECT_FALSE(player->StartBuildingConstructionCoroutine);
    EXPECT_FALSE(player->increasePerMoneyCountCoroutine);
    EXPECT_EQ(player->perReceiveMoneyCount, 20) << "kept until the next start";
    int before = site.constructionHaveItems;
    Seconds(1);
    EXPECT_EQ(site.constructionHaveItems, before) << "stopped means stopped";
    player->StartBuildingConstruction(site);
    EXPECT_EQ(site.constructionHaveItems - before, 10);
}

// One pay-in runs at a time: a start during a running one is ignored, not queued. The stop takes
// no site, so leaving the second ends the payment to the first.
TEST_F(Sites, SecondSiteDuringAPayInKeepsPayingTheFirstAndLeavingEitherStops) {
    SaveSystemManager::SaveField("moneyCount", 30);
    Boot();
    Construction& first = ExchangeSite();
    Construction& second = UpgradeSite();
    player->StartBuildingConstruction(first);
    player->StartBuildingConstruction(second);
    Seconds(0.3);
    // 10 at the start and 10 at 0.25 s. The last 10 stay in the wallet because of the stop, not
    // for lack of money.
    EXPECT_EQ(first.constructionHaveItems, 20);
    EXPECT_EQ(second.constructionHaveItems, 0);
    player->StopBuildingConstruction();  // leaving the second site
    Seconds(1);
    EXPECT_EQ(first.constructionHaveItems, 20);
    EXPECT_EQ(player->moneyCount, 10);
}

TEST_F(Sites, PaidOffSiteCompletesAfterTheCoinsAndEndsThePayInByItself) {
    SaveSystemManager::SaveField("moneyCount", 50);
    SaveSystemManager::SaveField("activeTutorialIndex", 7);
    Boot();
    Construction& site = UpgradeSite();
    GameObject& built = *site.builtObject;
    // Standing where the building appears: set down 3 units in front of it, at the own height.
    player->transform().SetPosition(built.transform().position() + Vec3(1, 0.5f, 1));
    player->StartBuildingConstruction(site);
    EXPECT_EQ(site.constructionHaveItems, 7);
    // Completion 0.6 of a coin flight (0.5 s) after the last transfer.
    Seconds(0.25);
    EXPECT_TRUE(site.gameObject().activeSelf());
    Seconds(0.1);
    EXPECT_FALSE(site.gameObject().activeSelf());
    EXPECT_TRUE(built.activeSelf());
    EXPECT_EQ(TutorialStep(), 8);
    // The player came in at offset (1, 0.5, 1). Both horizontal offsets are replaced, by 0 and 3,
    // while the height of 0.5 is kept.
    EXPECT_TRUE(ApproxEqual(player->transform().position(),
                            built.transform().position() + Vec3(0, 0.5f, 3)));
    Seconds(0.3);
    EXPECT_EQ(player->moneyCount, 43);
    // The pay-in ended with the site: the next site takes money at once.
    player->StartBuildingConstruction(ExchangeSite());
    // This also proves that the old pay-in is gone, since a start during a running one would have
    // paid nothing here.
    EXPECT_EQ(ExchangeSite().constructionHaveItems, 10);
    EXPECT_EQ(player->moneyCount, 33);
}

TEST_F(Sites, ExchangeSiteCompletesAgainAtStartAndOpensThePort) {
    SaveSystemManager::SaveField("moneyCount", 100);
    Boot();
    player->StartBuildingConstruction(ExchangeSite());
    // The price of 40 takes four transfers, the last at 0.75 s, and completion follows 0.3 s
    // later, at about 1.05 s.
    Seconds(1.5);
    ASSERT_FALSE(ExchangeSite().gameObject().activeSelf());
    EXPECT_TRUE(Find("/Base/Port")->GetComponent<Collider>()->enabled());

    // A restart rebuilds from the saved amount; the steps are reported again and dropped.
    SaveSystemManager::SaveField("activeTutorialIndex", 3);
    // Boot without its frame stops ahead of the start steps, so the port can be seen still closed.
    // The next frame does the rebuilding.
    Boot("S_Base", false);
    EXPECT_FALSE(Find("/Base/Port")->GetComponent<Collider>()->enabled());
    Frames(1);
    EXPECT_EQ(ExchangeSite().constructionHaveItems, 40);
    EXPECT_FALSE(ExchangeSite().gameObject().activeSelf());
    EXPECT_TRUE(Find("/ExchangeSite/Exchange")->activeSelf());
    EXPECT_TRUE(Find("/ExchangeSite/ExchangeExtra")->activeSelf());
    EXPECT_TRUE(Find("/Base/Port")->GetComponent<Collider>()->enabled());
    // The saved step 3 must survive: completing the site again at start may not push the tutorial
    // forward.
    EXPECT_EQ(TutorialStep(), 3);
}

TEST_F(Sites, PartPaymentSurvivesARestart) {
    SaveSystemManager::SaveField("moneyCount", 5);
    Boot();
    player->StartBuildingConstruction(ExchangeSite());
    EXPECT_EQ(NeedsText(ExchangeSite()), "35");
    // The store is kept this time, so both the 5 paid and the emptied wallet must come back from
    // the save.
    Boot();
    EXPECT_EQ(ExchangeSite().constructionHaveItems, 5);
    EXPECT_EQ(NeedsText(ExchangeSite()), "35");
    EXPECT_TRUE(ExchangeSite().gameObject().activeSelf());
    EXPECT_EQ(player->moneyCount, 0);
}

// The two sites differ only in their grandparent, Left or Right, and end up under one save key. In
// a running world each keeps its own amount. They meet at the next start, when both read the same
// 5.
TEST_F(Sites, SitesUnderParentsOfTheSameNameShareOneAmount) {
    SaveSystemManager::SaveField("moneyCount", 5);
    Boot("SharedKeys");
    Construction& a = Get<Construction>("/Left/Twin/Site");
    player->StartBuildingConstruction(a);
    EXPECT_EQ(a.constructionHaveItems, 5);
    EXPECT_EQ(Get<Construction>("/Right/Twin/Site").constructionHaveItems, 0)
        << "shared only through the save";
    Boot("SharedKeys");
    EXPECT_EQ(Get<Construction>("/Left/Twin/Site").constructionHaveItems, 5);
    EXPECT_EQ(Get<Construction>("/Right/Twin/Site").constructionHaveItems, 5);
}

TEST_F(Sites, PriceBoardGrowsOnEnterAndShrinksOnLeave) {
    Boot();
    Construction& site = ExchangeSite();
    // Moving the player onto the site and away again lets physics report the contact, so the board
    // and the pay-in are driven as in play. The 0.4 s waits give the board time to reach its full
    // size.
    player->transform().SetPosition(site.transform().position());
    Seconds(0.4);
    EXPECT_TRUE(ApproxEqual(site.priceBox->localScale(), Vec3(1.2f)));
    player->transform().SetPosition({0, 0, 0});
    Seconds(0.4);
    EXPECT_TRUE(ApproxEqual(site.priceBox->localScale(), Vec3(1)));
    EXPECT_FALSE(player->StartBuildingConstructionCoroutine);
}

}  // namespace
}  // namespace floe::testing
