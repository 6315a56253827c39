/*
 * Tries the goal kinds in the caller's order and returns the first that yields a position. Applies
 * holds the rule for each kind and answers with a place or nothing, so a missing place in the
 * situation simply passes the turn to the next kind.
 */
#include "game/guidance/GoalChooser.hpp"

namespace floe {

namespace {

float FlatDistance(Vec3 a, Vec3 b) {
    return glm::length(Vec2(a.x - b.x, a.z - b.z));
}

std::optional<Vec3> Nearest(const std::vector<Vec3>& points, Vec3 from) {
    std::optional<Vec3> best;
    float bestDistance = 0;
    for (const Vec3& p : points) {
        float d = FlatDistance(p, from);
        if (!best || d < bestDistance) best = p, bestDistance = d;
    }
    return best;
}

std::optional<Vec3> Applies(GoalKind kind, const GoalSituation& s) {
    bool base = kind == GoalKind::Site || kind == GoalKind::Exchange || kind == GoalKind::Upgrade ||
                kind == GoalKind::BasePort;
    // Equal flags mean the wrong scene: Site in a level, or Crates in the base, gives nothing.
    if (base == s.inLevel) return std::nullopt;
    switch (kind) {
        case GoalKind::Site: {
            // Paid and unaffordable sites are skipped; with 50 coins and prices 60, 30 and 30, the
            // first 30 wins, as ties keep the earlier site.
            const GoalSituation::Site* cheapest = nullptr;
            for (const GoalSituation::Site& site : s.sites)
                if (site.remaining > 0 && site.remaining <= s.wallet &&
                    (!cheapest || site.remaining < cheapest->remaining))
                    cheapest = &site;
            if (cheapest) return cheapest->position;
            return std::nullopt;
        }
        case GoalKind::Exchange:
            return s.wood > 0 ? s.exchange : std::nullopt;
        case GoalKind::Upgrade:
            return s.upgradeAffordable ? s.upgrades : std::nullopt;
        case GoalKind::BasePort:
            return s.port;
        case GoalKind::Island:
            return Nearest(s.islandSnow, s.player);
        case GoalKind::Crates:
            return s.cargoHasRoom ? Nearest(s.crates, s.player) : std::nullopt;
        case GoalKind::LevelPort:
            return s.levelComplete ? s.port : std::nullopt;
        case GoalKind::NearCrates: {
            std::optional<Vec3> crate = s.cargoHasRoom ? Nearest(s.crates, s.player) : std::nullopt;
            // Testing the nearest crate is enough: if it is outside the radius, so are the others.
            if (crate && FlatDistance(*crate, s.player) <= s.nearCratesRadius) return crate;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Goal> GoalChooser::Choose(const std::vector<GoalKind>& order,
                                        const GoalSituation& s) {
    for (GoalKind kind : order)
        if (std::optional<Vec3> at = Applies(kind, s)) return Goal{kind, *at};
    return std::nullopt;
}

}  // namespace floe
