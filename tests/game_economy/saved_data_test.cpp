// The game on bad or extreme saved data: loaded values bounded to what the game can use, counters
// that stop at their limits, and values that change together saved in one write.
#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include "economy_fixture.hpp"
#include "game/economy/Construction.hpp"
#include "game/economy/ExchangeBuilding.hpp"
#include "game/economy/MoneyItem.hpp"
#include "game/economy/UpgradeBtn.hpp"
#include "game/economy/UpgradeBuilding.hpp"
#include "game/ui/InGamePanel.hpp"

namespace floe::testing {
namespace {

// Fills the settings store with wrong kinds, out-of-range numbers or full counters, boots the game
// on it and compares what the game then holds, shows, logs and saves. The tests are tables of
// cases, and a case installs a new store before it boots, so nothing saved by one case reaches the
// next. The last test puts a recording store in that place to see which keys were written
// together. The order is store, saved values, Boot, action, check, because the game loads its
// values at start.
class SavedData : public EconomyTest {
  protected:
    // Captured lines that name the key.
    std::vector<std::string> LinesNaming(const std::string& key) {
        std::vector<std::string> out;
        // The search at position 0 is a prefix test, and the added space stops a key from matching
        // a longer one that begins with it. For the key "Speed", the line "Speed 7 read as 2"
        // matches.
        for (const std::string& line : LogLines())
            if (line.rfind(key + " ", 0) == 0) out.push_back(line);
        return out;
    }
    std::string MoneyLabel() { return Get<Text>("/UI/Panel/MoneyBox/Count").text; }
};

TEST_F(SavedData, LoadedValuesAreBoundedToWhatTheGameCanUseWithOneLineNamingTheKey) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The value is read through a function because it exists only after Boot. A double holds all
    // the ints and floats expected here exactly, so one type serves the whole table.
    struct Case {
        const char* key;
        SettingValue stored;
        std::function<double()> read;  // what the game holds after its start
        double expected;
    };
    // These readers capture the fixture and not the player or tuning, so they look up the objects
    // of the latest Boot when they are called.
    auto money = [this] { return player->moneyCount; };
    auto moveSpeed = [this] { return tuning->playerMoveSpeed; };
    auto power = [this] { return tuning->activePowerSum; };
    auto paidIn = [this] { return Get<Construction>("/ExchangeSite/Site").constructionHaveItems; };
    auto coinShown = [this] { return Find("/Money/Coin0")->activeSelf() ? 1 : 0; };
    auto helpers = [this] { return player->activeHelpersCount; };
    auto level = [] { return GameController::instance->levelIndex; };
    auto tutorial = [this] { return TutorialStep(); };
    // A value of the wrong kind is not converted: 12.f is no wallet and the int 7 is no speed, so
    // both give the default. A speed that is zero, negative or NaN falls back to the scene's 5,
    // while one that is too large is cut to 5 + 1 + 2 + 3 = 11. Power is cut at both ends, to 0
    // and 6. The two flags count as set for any value but 0, so the coin is hidden and no helper
    // is added.
    const Case cases[] = {
        {"moneyCount", -50, money, 0},
        {"moneyCount", std::string("lots"), money, 0},
        {"moneyCount", 12.f, money, 0},
        {"ExchangeSiteconstructionHaveItems", -30, paidIn, 0},
        {"playerMoveSpeed", 0.f, moveSpeed, 5},
        {"playerMoveSpeed", -3.f, moveSpeed, 5},
        {"playerMoveSpeed", nan, moveSpeed, 5},
        {"playerMoveSpeed", 1e30f, moveSpeed, 11},  // the scene's 5 and every level of the table
        {"playerMoveSpeed", 7, moveSpeed, 5},
        {"activePowerSum", -2.f, power, 0},
        {"activePowerSum", 50.f, power, 6},
        {"MoneyBoxPickStatus0", 7, coinShown, 0},  // a flag that is not 0 reads as taken
        {"CampaddWorkerOnce", -1, helpers, 0},     // set: the helper was added already
        {"levelIndex", 2.f, level, 0},
        {"activeTutorialIndex", std::string("3"), tutorial, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " as " + std::string(SettingKindName(KindOf(c.stored))));
        SetCurrentSettings(std::make_unique<MemorySettingsStore>());
        CurrentSettings().Set(c.key, c.stored);
        // Lines captured so far are dropped, so the count at the end of the case covers this Boot
        // alone.
        Log::TakeCaptured();
        Boot();
        const double held = c.read();
        // NaN equals nothing, not even itself, so a NaN that got through would fail here too.
        EXPECT_EQ(held, c.expected);
        EXPECT_EQ(LinesNaming(c.key).size(), 1u) << "one line names the key";
    }
    // A shown wallet is never a debt.
    SetCurrentSettings(std::make_unique<MemorySettingsStore>());
    CurrentSettings().SetInt("moneyCount", -50);
    Boot();
    // Looks into the store and not at the player: the bounded value has to be written back, or the
    // debt would still be there on the next start.
    EXPECT_EQ(CurrentSettings().GetInt("moneyCount"), 0);
}

TEST_F(SavedData, CountersStopAtTheirLimits) {
    struct Case {
        const char* what;
        const char* key;
        std::function<void()> raise;
    };
    // The counters start at INT_MAX, where a plain addition would overflow a signed int, which C++
    // leaves undefined. The coin tries to add 1, the box 5 and the helpers 1. The igloo case has
    // nothing to do itself, because Boot already makes the addition.
    const Case cases[] = {
        {"a coin into a full wallet", "moneyCount",
         [this] { Get<MoneyItem>("/Money/Loose").GoToPlayer(); }},
        {"a box sold into a full wallet", "moneyCount",
         [this] {
             GiveBoxes(1);
             Get<ExchangeBuilding>("/ExchangeSite/Exchange").StartExchanging();
             Frames(1);
             // The box must really be gone, since a sale that never took place would leave the
             // wallet at its limit as well. In a lambda the ASSERT ends only the lambda.
             ASSERT_EQ(CargoBoxes(), 0);
         }},
        {"a helper from an igloo on top of the most", "activeHelpersCount", [] {}},
        {"one more helper", "activeHelpersCount", [this] { player->AddActiveHelper(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetCurrentSettings(std::make_unique<MemorySettingsStore>());
        SaveSystemManager::SaveField("ExchangeSiteconstructionHaveItems", 40);
        SaveSystemManager::SaveField(c.key, INT_MAX);
        Boot();  // the igloo adds its helper in its start step
        c.raise();
        EXPECT_EQ(CurrentSettings().GetInt(c.key), INT_MAX);
        // For the wallet the player's own count and the label are checked as well, because a
        // wrapped number could show up there while the store is right.
        if (std::string(c.key) == "moneyCount") {
            EXPECT_EQ(player->moneyCount, INT_MAX);
            EXPECT_EQ(MoneyLabel(), "2147483647");
        }
    }
}

// A memory store that records which keys each write stored together.
class RecordingStore final : public SettingsStore {
  public:
    explicit RecordingStore(std::vector<std::vector<std::string>>& writes) : writes_(writes) {}
    void Set(std::string_view key, SettingValue value) override {
        // A single Set is a write of one key, so values saved one after another show up as
        // separate groups.
        writes_.push_back({std::string(key)});
        inner_.Set(key, std::move(value));
    }
    void SetBatch(std::span<const SettingEntry> entries) override {
        std::vector<std::string> keys;
        for (const SettingEntry& entry : entries) keys.push_back(entry.key);
        // All keys of a batch form one group, in the order of the entries, and this is what the
        // test takes as saved together.
        writes_.push_back(keys);
        inner_.SetBatch(entries);
    }
    const SettingValue* Find(std::string_view key) const override { return inner_.Find(key); }
    // Erasing goes straight to the inner store and leaves no group, so only stored values are ever
    // judged.
    bool Erase(std::string_view key) override { return inner_.Erase(key); }
    void Clear() override { inner_.Clear(); }
    std::vector<SettingEntry> Entries() const override { return inner_.Entries(); }
    void Flush() override {}
    bool IsPersistent() const override { return false; }

  private:
    // The list belongs to the test, which goes on reading and clearing it after the store itself
    // has been handed over to SetCurrentSettings.
    std::vector<std::vector<std::string>>& writes_;
    MemorySettingsStore inner_;
};

// Values that change together reach the store in one write, so a kill can never keep half.
TEST_F(SavedData, ValuesThatChangeTogetherAreSavedInOneWrite) {
    struct Case {
        const char* what;
        std::vector<std::string> together;
        std::function<void()> act;
    };
    std::vector<std::vector<std::string>> writes;
    // Returns the action instead of running it, because the panel and its buttons exist only after
    // the Boot of the case. The kind is captured by value, as the outer call is long over by then.
    auto buy = [this](const char* kind) {
        return [this, kind] {
            Get<UpgradeBuilding>("/UpgradeSite/Upgrades").ShowUpgradePanel();
            Frames(1);
            Get<UpgradeBtn>(std::string("/UI/Panel/UpgradePanel/Buttons/") + kind).OnClickUpgrade();
        };
    };
    const Case cases[] = {
        {"a payment into a site",
         {"moneyCount", "UpgradeSiteconstructionHaveItems"},
         [this, &writes] {
             // The shared setup has finished this site with 7, so it is taken back to 2 and booted
             // again. The payment of 3 then brings it to 5, still short of 7, and stays a plain
             // payment.
             CurrentSettings().SetInt("UpgradeSiteconstructionHaveItems", 2);
             Boot();
             writes.clear();
             Get<Construction>("/UpgradeSite/Site").AddMoneyToConstruction(3);
         }},
        {"a box sold",
         {"moneyCount", "Wood_CountInCargo"},
         [this] {
             Get<ExchangeBuilding>("/ExchangeSite/Exchange").StartExchanging();
             Frames(1);
         }},
        {"a speed level bought", {"Speed", "playerMoveSpeed", "moneyCount"}, buy("Speed")},
        {"a grinder level bought", {"Grinder", "activePowerSum", "moneyCount"}, buy("Grinder")},
        {"a box picked up for the tutorial",
         {"Wood_CountInCargo", "activeTutorialIndex"},
         [this] {
             // A box moves the tutorial on only at step 4. Without this the pickup would save no
             // step and there would be no pair to check.
             TutorialController::instance->activeTutorialIndex = 4;
             Get<MaterialItem>("/Wood/Box0").GoToCargo();
         }},
        {"a one-time coin taken",
         {"moneyCount", "MoneyBoxPickStatus0"},
         [this] { Get<MoneyItem>("/Money/Coin0").GoToPlayer(); }},
        {"a helper earned at an igloo",
         {"activeHelpersCount", "CampaddWorkerOnce"},
         [this] {
             // The setup's Boot has already counted this helper. Without its flag, the second Boot
             // counts it again and saves both keys, this time with the writes recorded.
             CurrentSettings().Erase("CampaddWorkerOnce");
             Boot();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writes.clear();
        SetCurrentSettings(std::make_unique<RecordingStore>(writes));
        // A built exchange and upgrade building, a box in the cargo and money to spend.
        SaveSystemManager::SaveField("ExchangeSiteconstructionHaveItems", 40);
        SaveSystemManager::SaveField("UpgradeSiteconstructionHaveItems", 7);
        SaveSystemManager::SaveField("Wood_CountInCargo", 1);
        SaveSystemManager::SaveField("moneyCount", 500);
        Boot();
        // Drops the writes of the setup and of Boot, so that only those of the action are judged.
        writes.clear();
        c.act();
        int holding = 0;
        // A write that holds one of the keys must hold all of them. If a sale saved {moneyCount}
        // and then {Wood_CountInCargo}, both writes would fail, as a kill between them would keep
        // half of the change.
        for (const std::vector<std::string>& keys : writes) {
            bool any = false, all = true;
            for (const std::string& key : c.together) {
                const bool in = std::find(keys.begin(), keys.end(), key) != keys.end();
                any |= in;
                all &= in;
            }
            // Writes that touch none of the keys are other business of the same action and are not
            // judged.
            if (!any) continue;
            ++holding;
            EXPECT_TRUE(all) << "a write of " << keys.size() << " keys, starting with "
                             << keys.front();
        }
        // Without this a case whose action saved nothing at all would pass, since the loop would
        // find nothing to complain about.
        EXPECT_GE(holding, 1) << "the change was saved";
    }
}

}  // namespace
}  // namespace floe::testing
