#pragma once
// Picks the next useful goal from plain data about what the player can reach: no scene, so the
// order of the rules can be tested on its own. NextGoal gathers the data from the scene.
#include <optional>
#include <vector>

#include "engine/data/data.hpp"

namespace floe {

// The kinds of goal, in scene data by name. The base kinds never match in a level and the other
// way round, so one list may hold both.
enum class GoalKind { Site, Exchange, Upgrade, BasePort, Island, Crates, LevelPort, NearCrates };

struct GoalSituation {
    struct Site {
        Vec3 position{0, 0, 0};
        int remaining = 0;  // coins still to pay
    };
    bool inLevel = false;  // a level scene (else the base)
    Vec3 player{0, 0, 0};
    int wallet = 0;
    int wood = 0;
    std::vector<Site> sites;         // open sites
    std::optional<Vec3> exchange;    // where to stand to sell wood
    std::optional<Vec3> upgrades;    // where to stand to open the upgrade panel
    bool upgradeAffordable = false;  // some next level's price is in the wallet
    std::optional<Vec3> port;        // the scene's port, while it is open
    std::vector<Vec3> islandSnow;    // one point per island still standing: its nearest snow
    std::vector<Vec3> crates;        // reward crates lying about
    float nearCratesRadius = 0;      // NearCrates: how near the player a crate must lie
    bool cargoHasRoom = true;
    bool levelComplete = false;
};

struct Goal {
    GoalKind kind = GoalKind::BasePort;
    Vec3 position{0, 0, 0};
};

class GoalChooser {
  public:
    // The first kind of `order` that applies:
    //   Site: the cheapest open site whose remaining price the wallet holds;
    //   Exchange: wood in the cargo; Upgrade: an affordable level; BasePort/LevelPort: an open
    //   port (LevelPort only once the level is complete); Island: the nearest standing island's
    //   snow; Crates: the nearest crate while the cargo has room; NearCrates: the same, only
    //   within nearCratesRadius (wood that just came out of a building beside the player).
    // Nothing when no kind applies.
    static std::optional<Goal> Choose(const std::vector<GoalKind>& order, const GoalSituation& s);
};

template <>
struct EnumNames<GoalKind> {
    static constexpr std::array<std::pair<const char*, int>, 8> entries{{{"Site", 0},
                                                                         {"Exchange", 1},
                                                                         {"Upgrade", 2},
                                                                         {"BasePort", 3},
                                                                         {"Island", 4},
                                                                         {"Crates", 5},
                                                                         {"LevelPort", 6},
                                                                         {"NearCrates", 7}}};
};

}  // namespace floe
