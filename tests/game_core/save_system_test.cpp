// The save store: kinds kept apart, the off switch, erasing, and values of kinds it refuses.
#include <gtest/gtest.h>

#include <memory>

#include "engine/settings/settings.hpp"
#include "game/core/SaveSystemManager.hpp"

namespace floe {
namespace {

// Runs the save functions of SaveSystemManager against an in-memory store and checks three things:
// the returned value, what the store holds afterwards, and which lines were logged. Values go in
// through SaveField and come back through LoadField, while CurrentSettings() is used to look at or
// fill the store behind the manager's back. The store, the on/off switch and the log capture are
// global state, so SetUp puts them in a known state. Reading the captured log empties it, so the
// order of log checks within a test matters.
class SaveSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetCurrentSettings(std::make_unique<MemorySettingsStore>());
        SaveSystemManager::saveSystemEnabled = true;
        Log::StartCapture(true);
    }
    // The switch is static and outlives the test object, so a test that ends with saving off would
    // otherwise pass that on to whatever runs next in the process.
    void TearDown() override {
        SaveSystemManager::saveSystemEnabled = true;
        Log::StopCapture();
    }
    // Takes the whole capture and drops lines of other levels, so a second call sees only what was
    // logged in between. Ask for one level per step.
    static std::vector<std::string> Texts(Log::Level level) {
        std::vector<std::string> out;
        for (const Log::Line& l : Log::TakeCaptured())
            if (l.level == level) out.push_back(l.text);
        return out;
    }
};

TEST_F(SaveSystemTest, EachKindReadsOnlyWhatWasWrittenWithIt) {
    SaveSystemManager::SaveField("asInt", 3);
    SaveSystemManager::SaveField("asFloat", 2.5f);
    SaveSystemManager::SaveField("asText", std::string("snow"));

    EXPECT_EQ(SaveSystemManager::LoadField("asInt", 0), 3);
    EXPECT_EQ(SaveSystemManager::LoadField("asInt", -1.f), -1.f);
    EXPECT_EQ(SaveSystemManager::LoadField("asInt", std::string("d")), "d");

    EXPECT_EQ(SaveSystemManager::LoadField("asFloat", 1.f), 2.5f);
    EXPECT_EQ(SaveSystemManager::LoadField("asFloat", 7), 7);
    EXPECT_EQ(SaveSystemManager::LoadField("asFloat", std::string("d")), "d");

    EXPECT_EQ(SaveSystemManager::LoadField("asText", std::string("d")), "snow");
    EXPECT_EQ(SaveSystemManager::LoadField("asText", 7), 7);
    EXPECT_EQ(SaveSystemManager::LoadField("asText", 1.f), 1.f);

    // A key rewritten with another kind holds only the new one.
    SaveSystemManager::SaveField("asInt", 4.5f);
    // The stored 4.5 is not converted to 4: the int read falls back to its default 0, and that is
    // the seventh mismatch counted below.
    EXPECT_EQ(SaveSystemManager::LoadField("asInt", 0), 0);
    EXPECT_EQ(SaveSystemManager::LoadField("asInt", 0.f), 4.5f);

    EXPECT_EQ(SaveSystemManager::LoadField("absent", 25), 25);
    // Each read of another kind is damaged data: one line naming the key; a missing key is no
    // error.
    const std::vector<Log::Line> lines = Log::TakeCaptured();
    // Two wrong-kind reads for each of the three keys, plus the int read after the rewrite, make
    // 7. The read of "absent" adds none.
    ASSERT_EQ(lines.size(), 7u);
    for (const Log::Line& line : lines) EXPECT_EQ(line.level, Log::Level::Warning) << line.text;
    EXPECT_EQ(lines.front().text, "asInt holds int, not float; using the default");
    EXPECT_EQ(lines.back().text, "asInt holds float, not int; using the default");
}

TEST_F(SaveSystemTest, SwitchedOffSavesNothingAndLoadsDefaults) {
    SaveSystemManager::SaveField("moneyCount", 90);
    SaveSystemManager::SaveField("playerMoveSpeed", 300.f);
    SaveSystemManager::SaveField("name", std::string("before"));
    SaveSystemManager::saveSystemEnabled = false;

    EXPECT_EQ(SaveSystemManager::LoadField("moneyCount", 25), 25);
    EXPECT_EQ(SaveSystemManager::LoadField("playerMoveSpeed", 1.f), 1.f);
    EXPECT_EQ(SaveSystemManager::LoadField("name", std::string("d")), "d");

    SaveSystemManager::SaveField("moneyCount", 1);
    SaveSystemManager::SaveField("playerMoveSpeed", 2.f);
    SaveSystemManager::SaveField("name", std::string("after"));
    SaveSystemManager::SaveField("newKey", 5);
    // Refused kinds stay silent too: nothing is attempted while saving is off.
    SaveSystemManager::SaveField("newKey", 5.0);
    // While saving is off even a double comes back as its default, 2.0. With saving on, the same
    // kind reads as zero, as the test of refused kinds shows.
    EXPECT_EQ(SaveSystemManager::LoadField("newKey", 2.0), 2.0);
    EXPECT_TRUE(Log::TakeCaptured().empty());

    // Entries are expected in key order, not in the order of writing: "name" was saved last but
    // stands second.
    std::vector<SettingEntry> expected{
        {"moneyCount", 90}, {"name", std::string("before")}, {"playerMoveSpeed", 300.f}};
    EXPECT_EQ(CurrentSettings().Entries(), expected);
}

TEST_F(SaveSystemTest, ClearAllDataErasesEverythingEvenWhenSwitchedOff) {
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "saving on" : "saving off");
        // The second pass must switch saving on again before filling the store, or SaveField would
        // write nothing and the erase would have nothing to prove.
        SaveSystemManager::saveSystemEnabled = true;
        SaveSystemManager::SaveField("levelIndex", 3);
        SaveSystemManager::SaveField("activePowerSum", 1.5f);
        CurrentSettings().SetText("someoneElsesKey", "x");  // not the game's: erased as well
        SaveSystemManager::saveSystemEnabled = enabled;

        SaveSystemManager::ClearAllData();

        EXPECT_TRUE(CurrentSettings().Entries().empty());
        EXPECT_EQ(Texts(Log::Level::Info), std::vector<std::string>{"All Data Cleared!"});
    }
    SaveSystemManager::saveSystemEnabled = true;
    EXPECT_EQ(SaveSystemManager::LoadField("levelIndex", 0), 0);
}

TEST_F(SaveSystemTest, RefusedKindsLogTheirLineAndStoreNothing) {
    SaveSystemManager::SaveField("wide", 2.5);
    SaveSystemManager::SaveField("flag", true);
    SaveSystemManager::SaveField("big", 7LL);
    EXPECT_TRUE(CurrentSettings().Entries().empty());
    EXPECT_EQ(Texts(Log::Level::Error),
              std::vector<std::string>(3, "[SAVE] - Incorrect Data Type!"));

    // Entries under the same names are put in directly, so the zeros below cannot be explained by
    // missing keys.
    CurrentSettings().SetFloat("wide", 9.f);
    CurrentSettings().SetInt("flag", 1);
    // A refused kind loads as its zero value, neither the default 2.5 nor the stored 9.
    EXPECT_EQ(SaveSystemManager::LoadField("wide", 2.5), 0.0);
    EXPECT_EQ(SaveSystemManager::LoadField("flag", true), false);
    EXPECT_EQ(SaveSystemManager::LoadField("big", 7LL), 0LL);
    EXPECT_EQ(Texts(Log::Level::Error),
              std::vector<std::string>(3, "{LOAD] - Incorrect Data Type!"));
}

TEST_F(SaveSystemTest, NoTextAsDefaultReadsAsTheEmptyText) {
    // The typed variable picks the C string form of LoadField and SaveField with a null pointer.
    const char* none = nullptr;
    EXPECT_EQ(SaveSystemManager::LoadField("absent", none), "");
    SaveSystemManager::SaveField("label", std::string("kept"));
    EXPECT_EQ(SaveSystemManager::LoadField("label", none), "kept");
    // Saving no text stores the empty text rather than crashing.
    SaveSystemManager::SaveField("label", none);
    EXPECT_EQ(CurrentSettings().GetText("label"), std::optional<std::string>(""));
    EXPECT_TRUE(Log::TakeCaptured().empty());
}

}  // namespace
}  // namespace floe
