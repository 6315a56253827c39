// The upgrade panel and its buttons, the upgrade restore at start, and worker igloos.
#include "economy_fixture.hpp"
#include "engine/tween/tween.hpp"
#include "game/economy/UpgradeBtn.hpp"
#include "game/economy/UpgradeBuilding.hpp"
#include "game/economy/UpgradePanel.hpp"
#include "game/economy/WorkerIgloo.hpp"

namespace floe::testing {
namespace {

// Opens the upgrade panel with a chosen wallet and buys levels, either by calling the button's
// click method or through the pointer events of the UI button, then checks labels, colours,
// wallet, tuning and saved keys. A level is a zero-based index into the price table, with -1 for
// none bought, so index 0 shows as "+1". Buying changes the wallet, the index and the value it
// raises, and the other buttons follow the new wallet. The later tests boot again on saved levels
// to check that they are restored and bounded.
const Color32 kDisable{0x40, 0x40, 0x40, 255};

class Upgrades : public EconomyTest {
  protected:
    // The base with its upgrade building put up and the panel open, with `wallet` to spend.
    void OpenPanel(int wallet) {
        // The 7 finishes the upgrade site and the wallet is loaded at start, so both have to be
        // saved before Boot. The buttons are then set up with that wallet when the panel is shown.
        SaveSystemManager::SaveField("UpgradeSiteconstructionHaveItems", 7);
        SaveSystemManager::SaveField("moneyCount", wallet);
        Boot();
        Get<UpgradeBuilding>("/UpgradeSite/Upgrades").ShowUpgradePanel();
        Frames(1);
    }
    UpgradeBtn& Button(const char* kind) {
        return Get<UpgradeBtn>(std::string("/UI/Panel/UpgradePanel/Buttons/") + kind);
    }
    static std::string Status(UpgradeBtn& b) { return b.upgradeStatusTxt->text; }
    static std::string Price(UpgradeBtn& b) { return b.priceTxt->text; }
    static Color32 Background(UpgradeBtn& b) { return Color32::FromColor(b.bgImg->color); }
    UpgradePanel& Panel() { return Get<UpgradePanel>("/UI/Panel/UpgradePanel"); }
};

TEST_F(Upgrades, PanelListsItsButtonsOnceInChildOrder) {
    OpenPanel(0);
    Get<UpgradeBuilding>("/UpgradeSite/Upgrades").HideUpgradePanel();
    EXPECT_FALSE(Panel().gameObject().activeSelf());
    Get<UpgradeBuilding>("/UpgradeSite/Upgrades").ShowUpgradePanel();
    // The panel is shown for the second time here. A list filled anew without clearing would hold
    // 6 entries.
    ASSERT_EQ(Panel().upgradeBtnsList.size(), 3u);
    EXPECT_EQ(Panel().upgradeBtnsList[0].Get(), &Button("Speed"));
    EXPECT_EQ(Panel().upgradeBtnsList[1].Get(), &Button("Capacity"));
    EXPECT_EQ(Panel().upgradeBtnsList[2].Get(), &Button("Grinder"));
}

TEST_F(Upgrades, ThreeLevelsEndAtMaxWithTheLevelShownAndTheDisableColour) {
    OpenPanel(1000);
    UpgradeBtn& speed = Button("Speed");
    EXPECT_EQ(Status(speed), "Speed");
    EXPECT_EQ(Price(speed), "60");
    EXPECT_TRUE(speed.interactable);
    struct Step {
        const char* status;
        const char* price;
        float moveSpeed;
    };
    // After a purchase the price label shows the cost of the next level, so the first click
    // charges 60 and then shows 80. The speeds follow from 5 by adding 1, 2 and 3.
    for (Step s :
         {Step{"Speed+1", "80", 6}, Step{"Speed+2", "100", 8}, Step{"Speed+3", "MAX", 11}}) {
        speed.OnClickUpgrade();
        EXPECT_EQ(Status(speed), s.status);
        EXPECT_EQ(Price(speed), s.price);
        EXPECT_FLOAT_EQ(tuning->playerMoveSpeed, s.moveSpeed);
    }
    EXPECT_FALSE(speed.interactable);
    EXPECT_EQ(Background(speed), kDisable);
    // 60 + 80 + 100 = 240, so 760 is left.
    EXPECT_EQ(player->moneyCount, 1000 - 240);
    // The third level is index 2. The default of -9 differs from any real level, so a key that was
    // never saved cannot pass for one.
    EXPECT_EQ(SaveSystemManager::LoadField("Speed", -9), 2);
    EXPECT_FLOAT_EQ(SaveSystemManager::LoadField("playerMoveSpeed", 0.f), 11.f);
    speed.OnClickUpgrade();
    EXPECT_EQ(player->moneyCount, 760) << "nothing beyond the table";
}

TEST_F(Upgrades, EmptyPriceTableShowsMaxAtOnce) {
    SaveSystemManager::SaveField("moneyCount", 1000);
    Boot();
    // Emptied after Boot, which provides the tuning, and before the panel is shown, which sets up
    // the buttons from the tables.
    tuning->grinderUpgradePrices.clear();
    Get<UpgradeBuilding>("/UpgradeSite/Upgrades").ShowUpgradePanel();
    EXPECT_EQ(Status(Button("Grinder")), "Grinder");
    EXPECT_EQ(Price(Button("Grinder")), "MAX");
    EXPECT_FALSE(Button("Grinder").interactable);
}

TEST_F(Upgrades, WalletEqualToThePriceBuysAndLeavesNothing) {
    OpenPanel(60);
    // The comparison includes equality: 60 buys a level that costs 60.
    EXPECT_TRUE(Button("Speed").interactable);
    Button("Speed").OnClickUpgrade();
    EXPECT_EQ(player->moneyCount, 0);
    EXPECT_EQ(tuning->speedUpgradeIndex, 0);
}

TEST_F(Upgrades, BuyingOneKindDisablesAnotherThatTheWalletNoLongerCovers) {
    OpenPanel(100);
    UpgradeBtn& grinder = Button("Grinder");
    EXPECT_TRUE(grinder.interactable);
    // Leaves 100 - 60 = 40, less than the 50 for the grinder. The grinder button has to be
    // refreshed by a purchase made on another button, but it keeps showing its price, because it
    // is out of reach and not sold out.
    Button("Speed").OnClickUpgrade();
    EXPECT_EQ(player->moneyCount, 40);
    EXPECT_FALSE(grinder.interactable);
    EXPECT_EQ(Background(grinder), kDisable);
    EXPECT_EQ(Price(grinder), "50");
    // The click has to be refused by the button's own code, as this call goes past the UI.
    grinder.OnClickUpgrade();
    EXPECT_EQ(tuning->grinderUpgradeIndex, -1);
    EXPECT_EQ(player->moneyCount, 40);
}

TEST_F(Upgrades, PressingChangesScaleAndColourOnlyOnAUsableButton) {
    OpenPanel(55);  // Grinder (50) usable, Speed (60) not
    Seconds(0.5);   // the punch of showing is over
    for (const char* kind : {"Speed", "Grinder"}) {
        UpgradeBtn& btn = Button(kind);
        Color32 colourBefore = Background(btn);
        // Inside these tests the plain name Button means the fixture's helper, so the UI class
        // needs its namespace.
        floe::Button* button = btn.GetComponent<floe::Button>();
        ASSERT_NE(button, nullptr) << kind;
        button->PointerDown();
        // Time for the press tween to end, so the final scale and colour are compared and not a
        // value on the way.
        Seconds(0.3);
        if (btn.interactable) {
            EXPECT_TRUE(ApproxEqual(btn.upgradeBtnTransform->localScale(), Vec3(0.95f))) << kind;
            EXPECT_EQ(Background(btn), btn.pointerDownColor) << kind;
        } else {
            // The unusable button keeps its full size and the colour it had before the press.
            EXPECT_TRUE(ApproxEqual(btn.upgradeBtnTransform->localScale(), Vec3(1))) << kind;
            EXPECT_EQ(Background(btn), colourBefore) << kind;
        }
    }
}

TEST_F(Upgrades, PressReleaseAndClickThroughTheButtonBuy) {
    OpenPanel(55);
    Seconds(0.5);
    floe::Button& button = *Button("Grinder").GetComponent<floe::Button>();
    button.PointerDown();
    Seconds(0.2);
    // The purchase comes out of this release and not out of the press, which is why the level is
    // checked only afterwards.
    button.PointerUp(true);
    Seconds(0.3);
    EXPECT_EQ(tuning->grinderUpgradeIndex, 0);
    EXPECT_FLOAT_EQ(tuning->activePowerSum, 2);
    EXPECT_FLOAT_EQ(SaveSystemManager::LoadField("activePowerSum", 0.f), 2);
    EXPECT_EQ(SaveSystemManager::LoadField("Grinder", -9), 0);
    // One grinder part per level beyond the first.
    Transform& parts = *player->grinderUpgradeParts;
    // Part 0 is there without any upgrade, so index 0 switches on part 1 and leaves part 2 off.
    EXPECT_TRUE(parts.GetChild(1)->gameObject().activeSelf());
    EXPECT_FALSE(parts.GetChild(2)->gameObject().activeSelf());
}

TEST_F(Upgrades, CapacityLevelRaisesTheCargoLimitAndIsRestored) {
    OpenPanel(30);
    EXPECT_EQ(tuning->CargoLimit(), 8);
    UpgradeBtn& capacity = Button("Capacity");
    EXPECT_EQ(Price(capacity), "30");
    capacity.OnClickUpgrade();
    EXPECT_EQ(Status(capacity), "Capacity+1");
    EXPECT_EQ(Price(capacity), "40");
    EXPECT_EQ(player->moneyCount, 0);
    // The first capacity level adds 4 to the base of 8.
    EXPECT_EQ(tuning->CargoLimit(), 12);
    EXPECT_EQ(SaveSystemManager::LoadField("Capacity", -9), 0);

    Boot();
    EXPECT_EQ(tuning->capacityUpgradeIndex, 0);
    // Fills the cargo to the restored limit. With the level lost the limit would be back at 8, and
    // with the limit right the next box is refused.
    GiveBoxes(12);
    Get<MaterialItem>("/Wood/Box0").GoToCargo();
    EXPECT_EQ(CargoBoxes(), 12) << "the 13th box stays lying";
}

TEST_F(Upgrades, NoBaseCargoLimitMeansAnUnlimitedCargoAndNoCapacityForSale) {
    for (int baseCapacity : {0, -3}) {
        SCOPED_TRACE(baseCapacity);
        SetCurrentSettings(std::make_unique<MemorySettingsStore>());
        OpenPanel(1000);
        // Changed after the panel was opened with the usual limit, so the button has to be set up
        // again before it shows the new state.
        tuning->cargoCapacity = baseCapacity;
        UpgradeBtn& capacity = Button("Capacity");
        capacity.SetUpBtn();
        EXPECT_EQ(Price(capacity), "MAX");
        EXPECT_FALSE(capacity.interactable);
        EXPECT_EQ(Background(capacity), kDisable);
        capacity.interactable = true;  // even a stale button sells nothing
        // The click must check the limit for itself, even though the flag says the button can be
        // used: neither the level nor the wallet may move.
        capacity.OnClickUpgrade();
        EXPECT_EQ(tuning->capacityUpgradeIndex, -1);
        EXPECT_EQ(player->moneyCount, 1000);

        GiveBoxes(30);  // the fixture's limit with a base capacity is 8
        EXPECT_EQ(CargoBoxes(), 30);
        EXPECT_FALSE(player->IsCargoFull());
    }
}

TEST_F(Upgrades, UnknownKindLogsAndChangesNothing) {
    OpenPanel(1000);
    UpgradeBtn& btn = Button("Speed");
    std::string status = Status(btn);
    // A value outside the three kinds the panel offers, forced in by a cast.
    btn.upgradeType = static_cast<GameController::UpgradeTypes>(7);
    LogLines();
    btn.SetUpBtn();
    // Switched on so that the click gets as far as looking at the kind and is not turned away as a
    // disabled button. That gives two log lines, one from the setup and one from the click.
    btn.interactable = true;
    btn.OnClickUpgrade();
    EXPECT_EQ(Count(LogLines(), "Unknown upgrade type on Upgrade Button!"), 2);
    EXPECT_EQ(Status(btn), status);
    EXPECT_EQ(player->moneyCount, 1000);
}

TEST_F(Upgrades, StartRestoresLevelsAndSpeedsOrKeepsTheSceneValues) {
    Boot();
    EXPECT_EQ(tuning->speedUpgradeIndex, -1);
    EXPECT_EQ(tuning->capacityUpgradeIndex, -1);
    EXPECT_EQ(tuning->grinderUpgradeIndex, -1);
    EXPECT_FLOAT_EQ(tuning->playerMoveSpeed, 5);
    EXPECT_FLOAT_EQ(tuning->activePowerSum, 0);
    Transform& parts = *player->grinderUpgradeParts;
    EXPECT_TRUE(parts.GetChild(0)->gameObject().activeSelf());
    EXPECT_FALSE(parts.GetChild(1)->gameObject().activeSelf());

    // Level and effect are saved under separate keys, so both are set to agree: speed index 1
    // means two levels and 5 + 1 + 2 = 8, grinder index 2 means three levels and a power of 6.
    SaveSystemManager::SaveField("Speed", 1);
    SaveSystemManager::SaveField("Grinder", 2);
    SaveSystemManager::SaveField("playerMoveSpeed", 8.f);
    SaveSystemManager::SaveField("activePowerSum", 6.f);
    Boot();
    EXPECT_EQ(tuning->speedUpgradeIndex, 1);
    EXPECT_EQ(tuning->grinderUpgradeIndex, 2);
    EXPECT_FLOAT_EQ(tuning->playerMoveSpeed, 8);
    EXPECT_FLOAT_EQ(tuning->activePowerSum, 6);
    // The parts are fetched through the player again, since the reference taken above belongs to
    // the earlier Boot. Three levels on top of the first part make four.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(player->grinderUpgradeParts->GetChild(i)->gameObject().activeSelf()) << i;
}

TEST_F(Upgrades, SavedLevelsOutsideTheTablesAreClampedWithOneLineEach) {
    struct Case {
        const char* key;
        int saved;
        int expected;
        // Whether the value had to be changed. -1 is a proper level, none bought, and must be
        // accepted without a line, while -5 is raised to -1 and reported.
        bool logged;
    };
    // Tables: Speed 3 levels, Capacity 2, Grinder 3.
    for (Case c :
         {Case{"Speed", 7, 2, true}, Case{"Capacity", -5, -1, true}, Case{"Grinder", 1, 1, false},
          Case{"Capacity", 1, 1, false}, Case{"Speed", -1, -1, false}}) {
        SetCurrentSettings(std::make_unique<MemorySettingsStore>());
        SaveSystemManager::SaveField(c.key, c.saved);
        Boot();
        // The saved key decides which index is read back. The top index is the number of levels
        // less one, so a saved Speed of 7 becomes 2.
        int level = std::string(c.key) == "Speed"      ? tuning->speedUpgradeIndex
                    : std::string(c.key) == "Capacity" ? tuning->capacityUpgradeIndex
                                                       : tuning->grinderUpgradeIndex;
        EXPECT_EQ(level, c.expected) << c.key << " = " << c.saved;
        int lines = 0;
        // Whole lines are compared, so the key, the saved value and the value used must all be
        // right, as in "Speed 7 read as 2".
        for (const std::string& line : LogLines())
            lines += line == std::string(c.key) + " " + std::to_string(c.saved) + " read as " +
                                 std::to_string(c.expected);
        EXPECT_EQ(lines, c.logged ? 1 : 0) << c.key << " = " << c.saved;
    }
}

TEST_F(Upgrades, WorkerIglooCountsOnceAcrossRestartsOnTopOfTheSavedCount) {
    SaveSystemManager::SaveField("activeHelpersCount", 2);
    Boot();
    // The saved 2 and the igloo's own helper make 3, so the igloo adds to the loaded count and
    // does not replace it.
    EXPECT_EQ(player->activeHelpersCount, 3);
    EXPECT_EQ(SaveSystemManager::LoadField("CampaddWorkerOnce", 0), 1);
    // The field holds what the start found in the saved data, so it is still false here although
    // the key was saved as 1 during the same start. The second Boot finds the key, turns the field
    // true and leaves the count at 3.
    EXPECT_FALSE(Field(Get<WorkerIgloo>("/Camp/Igloos/Igloo/Worker"), "addWorkerOnce").get<bool>());
    Boot();
    EXPECT_EQ(player->activeHelpersCount, 3);
    EXPECT_EQ(SaveSystemManager::LoadField("activeHelpersCount", 0), 3);
    EXPECT_TRUE(Field(Get<WorkerIgloo>("/Camp/Igloos/Igloo/Worker"), "addWorkerOnce").get<bool>());
}

}  // namespace
}  // namespace floe::testing
