/*
 * Checks which goal is chosen for a given state of the game. Two builders give one situation in
 * the base and one in a level; the first test copies them and alters a few fields at a time, so
 * that one kind drops out and another takes over. The cases then run through the same Choose call
 * with one shared order of kinds. The second test keeps the situation and changes the order
 * instead.
 */
#include <gtest/gtest.h>

#include "game/guidance/GoalChooser.hpp"

using namespace floe;

namespace {

const std::vector<GoalKind> kOrder = {GoalKind::Site,     GoalKind::Exchange,   GoalKind::Upgrade,
                                      GoalKind::BasePort, GoalKind::NearCrates, GoalKind::Island,
                                      GoalKind::Crates,   GoalKind::LevelPort};

// The wallet of 50 pays for the sites at 40 and 45 but not the one at 60, so the cheapest, at (2,
// 0, 0), is expected although it is not first in the list.
GoalSituation Base() {
    GoalSituation s;
    s.wallet = 50;
    s.sites = {{{1, 0, 0}, 60}, {{2, 0, 0}, 40}, {{3, 0, 0}, 45}};
    s.exchange = Vec3(10, 0, 0);
    s.upgrades = Vec3(20, 0, 0);
    s.port = Vec3(30, 0, 0);
    return s;
}

GoalSituation Level() {
    GoalSituation s;
    s.inLevel = true;
    s.player = {0, 0, 0};
    s.islandSnow = {{8, 0, 0}, {0, 0, -3}};
    s.crates = {{5, 0, 5}, {1, 0, 1}};
    s.port = Vec3(0, 0, -17);
    s.nearCratesRadius = 1;  // the crate at (1, 0, 1) lies 1.41 away
    return s;
}

// An empty `kind` means that no goal is expected; `at` is then not compared.
struct Case {
    const char* name;
    GoalSituation situation;
    std::optional<GoalKind> kind;
    Vec3 at;
};

TEST(GoalChooserTest, FirstApplicableGoalInOrder) {
    std::vector<Case> cases;
    cases.push_back({"cheapest site the wallet pays", Base(), GoalKind::Site, {2, 0, 0}});
    GoalSituation poor = Base();
    // One below the cheapest site's price of 40, so no site can be paid for and the choice falls
    // to the next kind.
    poor.wallet = 39;
    poor.wood = 2;
    cases.push_back({"no site affordable, wood carried", poor, GoalKind::Exchange, {10, 0, 0}});
    GoalSituation upgrade = poor;
    upgrade.wood = 0;
    upgrade.upgradeAffordable = true;
    cases.push_back({"an upgrade affordable", upgrade, GoalKind::Upgrade, {20, 0, 0}});
    GoalSituation nothing = upgrade;
    nothing.upgradeAffordable = false;
    cases.push_back({"nothing to buy: the port", nothing, GoalKind::BasePort, {30, 0, 0}});
    GoalSituation closed = nothing;
    closed.port.reset();
    cases.push_back({"port still closed: nothing", closed, std::nullopt, {}});
    GoalSituation empty = Base();
    empty.wallet = 0;
    cases.push_back({"empty wallet never picks a site", empty, GoalKind::BasePort, {30, 0, 0}});

    cases.push_back({"level: nearest island snow", Level(), GoalKind::Island, {0, 0, -3}});
    GoalSituation beside = Level();
    // The radius now takes in the crate at 1.41, which wins over the island snow 3 away because
    // NearCrates stands before Island.
    beside.nearCratesRadius = 1.5f;
    cases.push_back(
        {"a crate beside the player before the island", beside, GoalKind::NearCrates, {1, 0, 1}});
    GoalSituation besideFull = beside;
    besideFull.cargoHasRoom = false;
    cases.push_back({"a full cargo carves on", besideFull, GoalKind::Island, {0, 0, -3}});
    GoalSituation crates = Level();
    crates.islandSnow.clear();
    cases.push_back({"islands gone: nearest crate", crates, GoalKind::Crates, {1, 0, 1}});
    GoalSituation full = crates;
    full.cargoHasRoom = false;
    cases.push_back({"full cargo skips crates; level not done", full, std::nullopt, {}});
    GoalSituation done = full;
    done.levelComplete = true;
    cases.push_back({"level complete: its port", done, GoalKind::LevelPort, {0, 0, -17}});
    // Wood and an exchange would be enough for a goal in the base; `inLevel` alone rules it out
    // here.
    GoalSituation levelRich = Level();
    levelRich.islandSnow.clear();
    levelRich.crates.clear();
    levelRich.wood = 5;
    levelRich.exchange = Vec3(1, 0, 1);
    cases.push_back({"base kinds never apply in a level", levelRich, std::nullopt, {}});

    for (const Case& c : cases) {
        std::optional<Goal> g = GoalChooser::Choose(kOrder, c.situation);
        ASSERT_EQ(g.has_value(), c.kind.has_value()) << c.name;
        if (!g) continue;
        EXPECT_EQ(g->kind, *c.kind) << c.name;
        EXPECT_EQ(g->position, c.at) << c.name;
    }
}

TEST(GoalChooserTest, TheOrderIsTheData) {
    // Both a site and the exchange apply, so whichever is listed first wins.
    GoalSituation s = Base();
    s.wood = 3;
    EXPECT_EQ(GoalChooser::Choose({GoalKind::Exchange, GoalKind::Site}, s)->kind,
              GoalKind::Exchange);
    EXPECT_EQ(GoalChooser::Choose({GoalKind::BasePort}, s)->kind, GoalKind::BasePort);
    EXPECT_FALSE(GoalChooser::Choose({}, s));
}

}  // namespace
