// The milestone recorder on scripted snapshots: what counts as a milestone (and what the store
// restores while the game starts or a scene settles does not), the 5 s samples and the longest
// stretch without a milestone.
#include "apps/floe/timeline.hpp"

#include <gtest/gtest.h>

using namespace floe;

namespace {

using Kind = MilestoneKind;

// A snapshot in the base at time t, changed by `edit`.
template <class Edit>
GameSnapshot At(double t, const char* scene, Edit edit) {
    GameSnapshot s;
    s.gameSeconds = t;
    s.sceneName = scene;
    s.startingUp = std::string(scene) == "S_Splash";
    s.inLevel = std::string(scene).rfind("Level_", 0) == 0;
    s.tutorialStep = 0;
    s.levelIndex = 0;
    edit(s);
    return s;
}

TEST(Timeline, CountsEveryRiseOnceAndNotWhatTheStoreRestores) {
    // A resumed game: the splash restores step 6, level 4, three upgrades and a helper.
    auto restored = [](GameSnapshot& s) {
        s.tutorialStep = 6;
        s.levelIndex = 4;
        s.upgradeLevels = 3;
        s.helpers = 1;
    };
    auto base = [&](bool aPaid, bool bPaid) {
        return [=](GameSnapshot& s) {
            restored(s);
            s.sites = {{"Igloo_1", aPaid}, {"Igloo_2", bPaid}};
        };
    };
    Timeline timeline;
    timeline.Observe(At(0.0, "S_Splash", [](GameSnapshot&) {}));
    timeline.Observe(At(0.1, "S_Splash", restored));
    // The base's first frames show the sites' scene values, then what the store holds.
    timeline.Observe(At(1.0, "S_Base", base(false, false)));
    timeline.Observe(At(1.1, "S_Base", base(true, false)));
    timeline.Observe(At(1.2, "S_Base", base(true, false)));
    timeline.Observe(At(2.0, "S_Base", [&](GameSnapshot& s) {
        base(true, false)(s);
        s.tutorialStep = 7;
    }));
    timeline.Observe(At(3.0, "S_Base", [&](GameSnapshot& s) {
        base(true, true)(s);
        s.tutorialStep = 7;
    }));
    // Two levels of upgrades in one frame, then the igloo's helper.
    timeline.Observe(At(4.0, "S_Base", [&](GameSnapshot& s) {
        base(true, true)(s);
        s.tutorialStep = 7;
        s.upgradeLevels = 5;
        s.helpers = 2;
    }));
    auto level = [](int finished, int index) {
        return [=](GameSnapshot& s) {
            s.tutorialStep = 7;
            s.upgradeLevels = 5;
            s.helpers = 2;
            s.levelIndex = index;
            s.buildingsFinished = finished;
        };
    };
    timeline.Observe(At(10.0, "Level_4", level(0, 4)));
    timeline.Observe(At(20.0, "Level_4", level(1, 4)));
    timeline.Observe(At(30.0, "Level_4", level(3, 5)));
    // Back in the base: the new scene's sites start from their scene values again, and a level
    // index written in the base is no completed level.
    timeline.Observe(At(40.0, "S_Base", [&](GameSnapshot& s) {
        level(0, 5)(s);
        s.sites = {{"Igloo_1", false}, {"Igloo_2", false}};
    }));
    timeline.Observe(At(41.0, "S_Base", [&](GameSnapshot& s) {
        level(0, 9)(s);
        s.sites = {{"Igloo_1", true}, {"Igloo_2", true}};
    }));

    struct Expected {
        double t;
        Kind kind;
        const char* detail;
    } expected[] = {
        {2.0, Kind::TutorialStep, "6"},
        {3.0, Kind::SitePaid, "Igloo_2"},
        {4.0, Kind::UpgradeBought, "4"},
        {4.0, Kind::UpgradeBought, "5"},
        {4.0, Kind::HelperEarned, "2"},
        {10.0, Kind::LevelLoaded, "Level_4"},
        {20.0, Kind::BuildingFinished, "Level_4 1"},
        {30.0, Kind::LevelCompleted, "4"},
        {30.0, Kind::BuildingFinished, "Level_4 2"},
        {30.0, Kind::BuildingFinished, "Level_4 3"},
    };
    const std::vector<Milestone>& got = timeline.milestones();
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].gameSeconds, expected[i].t) << i;
        EXPECT_EQ(got[i].kind, expected[i].kind) << i << " " << MilestoneName(got[i].kind);
        EXPECT_EQ(got[i].detail, expected[i].detail) << i;
    }
    EXPECT_EQ(timeline.Count(Kind::BuildingFinished), 3);

    Json json = timeline.ToJson();
    ASSERT_EQ(json["milestones"].size(), got.size());
    EXPECT_EQ(json["milestones"][1]["kind"], "site paid");
    EXPECT_EQ(json["milestones"][1]["t"], 3.0);
}

TEST(Timeline, SamplesEveryFiveSecondsFromTheFirstSnapshot) {
    Timeline timeline;
    for (auto [t, money] : std::vector<std::pair<double, int>>{
             {100.0, 1}, {102.0, 2}, {104.9, 3}, {105.0, 4}, {112.0, 5}, {114.0, 6}}) {
        timeline.Observe(At(t, "S_Base", [money = money](GameSnapshot& s) {
            s.money = money;
            s.wood = 2 * money;
            s.cargoLimit = 12;
            s.levelIndex = 3;
        }));
    }
    // A long frame fills every sample it passes with what it shows.
    std::vector<std::pair<double, int>> samples;
    for (const TimelineSample& s : timeline.samples()) {
        samples.emplace_back(s.gameSeconds, s.money);
        EXPECT_EQ(s.wood, 2 * s.money);
        EXPECT_EQ(s.cargoLimit, 12);
        EXPECT_EQ(s.levelIndex, 3);
    }
    EXPECT_EQ(samples, (std::vector<std::pair<double, int>>{{100, 1}, {105, 4}, {110, 5}}));
    Json json = timeline.ToJson();
    EXPECT_EQ(json["samples"][1],
              (Json{{"t", 105.0}, {"money", 4}, {"wood", 8}, {"cargo", 12}, {"levelIndex", 3}}));
}

TEST(Timeline, LongestStallCountsTheStartAndTheEnd) {
    struct Case {
        std::vector<double> milestoneTimes;  // game times at which a tutorial step completes
        double end;
        double from, to;
    } cases[] = {
        {{10, 70, 80}, 100, 10, 70},   // between two milestones
        {{10, 70, 80}, 200, 80, 200},  // since the last one, up to the last snapshot
        {{90}, 100, 0, 90},            // before the first one
        {{}, 50, 0, 50},               // none at all
    };
    for (const Case& c : cases) {
        Timeline timeline;
        int step = 0;
        timeline.Observe(At(0, "S_Base", [&](GameSnapshot& s) { s.tutorialStep = step; }));
        for (double t : c.milestoneTimes) {
            ++step;
            timeline.Observe(At(t, "S_Base", [&](GameSnapshot& s) { s.tutorialStep = step; }));
        }
        timeline.Observe(At(c.end, "S_Base", [&](GameSnapshot& s) { s.tutorialStep = step; }));
        Stall stall = timeline.LongestStall();
        EXPECT_DOUBLE_EQ(stall.fromSeconds, c.from) << c.end;
        EXPECT_DOUBLE_EQ(stall.toSeconds, c.to) << c.end;
        Json json = timeline.ToJson()["longestStall"];
        EXPECT_DOUBLE_EQ(json["seconds"].get<double>(), c.to - c.from);
    }
}

}  // namespace
