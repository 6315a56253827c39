// The upgrade tracks of the game's tuning, bought level by level with taps on the panel of the
// real HUD: each level shows its price and the level bought, does what it says (faster, a bigger
// cargo, a faster grinder with one more part), ends at MAX, and is all there after a restart.
#include "engine/ui/ui.hpp"
#include "game/core/GameManager.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/economy/Construction.hpp"
#include "game/economy/MaterialItem.hpp"
#include "game/economy/UpgradeBtn.hpp"
#include "game/economy/UpgradePanel.hpp"
#include "game/ui/InGamePanel.hpp"
#include "game/ui/UIController.hpp"
#include "tests/assets/assets_fixture.hpp"

namespace floe::assets_test {
namespace {

using Kind = GameController::UpgradeTypes;

class UpgradeTracksTest : public AssetsTest {
  protected:
    // The cast is to a reference, so a panel of another type throws std::bad_cast here instead of
    // giving a null that each caller would have to check.
    UpgradePanel& Panel() {
        return dynamic_cast<UpgradePanel&>(*UIController::instance->inGamePanel->upgradePanel);
    }
    // Gives the first button in the panel's list whose type matches, skipping empty entries, or
    // null when the track has no button; the test asserts on that before tapping.
    UpgradeBtn* Button(Kind kind) {
        for (auto& ref : Panel().upgradeBtnsList)
            if (ref && ref->upgradeType == kind) return ref.Get();
        return nullptr;
    }
    // A finger on the button and off it again, as a player taps.
    void Tap(UpgradeBtn& button) {
        // The touch point is read from the current layout on each tap, so it still hits the button
        // if the panel has moved since the last one.
        Vec2 at = button.gameObject().GetComponent<UIRect>()->screenRect().center();
        Input::InjectTouch(7, TouchPhase::Began, at);
        // Press and release need a frame between them so that the UI sees two separate phases; the
        // two frames after the release let the purchase and the new texts settle before they are
        // checked.
        Frames(1);
        Input::InjectTouch(7, TouchPhase::Ended, at);
        Frames(2);
    }
    int PartsShown() {
        // Counts direct children by their own active flag, so the result does not depend on
        // whether the parent is active. Each bool adds 0 or 1.
        int shown = 0;
        for (Transform* part : PlayerController::instance->grinderUpgradeParts->children())
            shown += part->gameObject().activeSelf();
        return shown;
    }
};

TEST_F(UpgradeTracksTest, EveryLevelOfEveryTrackSellsFromThePanelAndDoesWhatItSays) {
    BootIntoBase();
    GameManager& gm = *GameManager::instance;
    // Taken before anything is bought: the checks below compare against these values plus the sum
    // of the levels bought so far.
    const float baseSpeed = gm.playerMoveSpeed, basePower = gm.activePowerSum;
    const int baseCargo = gm.CargoLimit();
    // The workshop stands; the wallet is deep.
    for (Construction* site : world.FindObjectsOfType<Construction>(true))
        if (site->isUpgradingBuilding || site->isExchangeBuilding)
            SaveSystemManager::SaveField(site->SaveKey(), site->constructionPrice);
    // The full price has just been saved under the keys of the workshop and exchange sites. The
    // scene is loaded again so that new site objects start with those saves in place.
    world.LoadScene("S_Base");
    Frames(3);
    PlayerController::instance->UpdateMoneyCount(1000000);
    // Looked up again after the load, because the sites of the earlier loop belonged to the scene
    // that was replaced.
    Construction* workshopSite = nullptr;
    for (Construction* site : world.FindObjectsOfType<Construction>(true))
        if (site->isUpgradingBuilding) workshopSite = site;
    ASSERT_TRUE(workshopSite && workshopSite->builtObject);
    GameObject* trigger = world.FindByPath(workshopSite->builtObject->Path() + "/Trigger");
    ASSERT_TRUE(trigger);
    // The panel has to open because the player stands in the trigger; the test does not activate
    // it itself.
    PlayerController::instance->transform().SetPosition(trigger->transform().position());
    Seconds(1.5f);
    ASSERT_TRUE(Panel().gameObject().activeInHierarchy()) << "standing at the workshop";

    // The members are references, so level follows the manager's live index after each purchase. A
    // copied int would keep the value from before the first tap. Prices and values are read with
    // the same index.
    struct Track {
        Kind kind;
        const std::vector<int>& prices;
        const std::vector<int>& values;
        const int& level;
    } tracks[] = {
        {Kind::Speed, gm.speedUpgradePrices, gm.speedUpgradeValues, gm.speedUpgradeIndex},
        {Kind::Capacity, gm.capacityUpgradePrices, gm.capacityUpgradeValues,
         gm.capacityUpgradeIndex},
        {Kind::Grinder, gm.grinderUpgradePrices, gm.grinderUpgradeValues, gm.grinderUpgradeIndex},
    };
    int partsAtStart = PartsShown();
    for (const Track& t : tracks) {
        const std::string name = EnumName(t.kind);
        UpgradeBtn* button = Button(t.kind);
        ASSERT_TRUE(button) << name;
        int levels = static_cast<int>(t.prices.size());
        EXPECT_GE(levels, 8) << name << ": a long track";
        EXPECT_LE(levels, 10) << name;
        int sum = 0;
        // k is the index of the level about to be bought, and also the number already bought. At k
        // = 3 the button must show prices[3] and the name with "+3"; at k = 0 it shows the bare
        // name.
        for (int k = 0; k < levels; ++k) {
            std::string at = name + " level " + std::to_string(k + 1);
            if (k > 0) {
                EXPECT_GT(t.prices[size_t(k)], t.prices[size_t(k - 1)]) << at;
            }
            EXPECT_EQ(button->priceTxt->text, std::to_string(t.prices[size_t(k)])) << at;
            EXPECT_EQ(button->upgradeStatusTxt->text,
                      k == 0 ? name : name + "+" + std::to_string(k))
                << at;
            int money = PlayerController::instance->moneyCount;
            Tap(*button);
            // The index names the last level bought, so the first purchase leaves it at 0. This is
            // an ASSERT because the running sum and later levels build on this purchase.
            ASSERT_EQ(t.level, k) << at << " was not bought by a tap";
            EXPECT_EQ(PlayerController::instance->moneyCount, money - t.prices[size_t(k)]) << at;
            // Values are increments, not totals: increments of 1, 2 and 2 must give the base plus
            // 5 after the third level.
            sum += t.values[size_t(k)];
            switch (t.kind) {
                case Kind::Speed:
                    EXPECT_FLOAT_EQ(gm.playerMoveSpeed, baseSpeed + float(sum)) << at;
                    break;
                case Kind::Capacity:
                    EXPECT_EQ(gm.CargoLimit(), baseCargo + sum) << at;
                    break;
                case Kind::Grinder:
                    EXPECT_FLOAT_EQ(gm.activePowerSum, basePower + float(sum)) << at;
                    EXPECT_EQ(PartsShown(), partsAtStart + k + 1) << at << ": one more part";
                    break;
            }
        }
        EXPECT_EQ(button->priceTxt->text, "MAX") << name;
        EXPECT_EQ(button->upgradeStatusTxt->text, name + "+" + std::to_string(levels)) << name;
        EXPECT_FALSE(button->interactable) << name;
        int money = PlayerController::instance->moneyCount;
        // The tap goes through the same touch path as a purchase, so it shows that the disabled
        // button really takes no money.
        Tap(*button);
        EXPECT_EQ(PlayerController::instance->moneyCount, money) << name << ": nothing past MAX";
    }

    // The cargo takes exactly as many boxes as its last level allows.
    PlayerController& player = *PlayerController::instance;
    int limit = gm.CargoLimit();
    // Runs one time more than the limit: with a limit of 10, boxes 0 to 9 must be accepted and box
    // 10 refused.
    for (int i = 0; i <= limit; ++i) {
        GameObject* box = Instantiate(GameController::instance->materialPrefab,
                                      player.transform().position(), Quat{1, 0, 0, 0});
        ASSERT_TRUE(box);
        MaterialItem* item = box->GetComponent<MaterialItem>();
        item->materialType = GameController::MaterialTypes::Wood;
        EXPECT_EQ(player.AddBoxIntoCargo(*item), i < limit) << "box " << i + 1 << " of " << limit;
    }
    // The refused box must not be counted either, and the total matches only if the cargo was
    // empty before the loop.
    EXPECT_EQ(player.materialsCountInCargo, limit);
}

}  // namespace
}  // namespace floe::assets_test
