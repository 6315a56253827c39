// The milestone recorder: a comparison of each frame's snapshot with the last one. Values only
// ever move forward in the game (steps, levels, upgrades, helpers, paid sites), so a rise is a
// milestone; what the game restores from the store while it starts, or while a scene's objects
// run their first frame, sets the starting point instead.
#include "apps/floe/timeline.hpp"

#include <algorithm>

#include "game/core/GameController.hpp"
#include "game/core/GameManager.hpp"
#include "game/economy/Construction.hpp"
#include "game/islands/LevelBuilding.hpp"
#include "game/player/PlayerController.hpp"
#include "game/tutorial/TutorialController.hpp"

namespace floe {

namespace {

// Snapshots of a freshly loaded scene that only set the starting point: its sites show their
// scene values until their start steps have read the store.
constexpr int kSceneSettleSnapshots = 3;

bool RewardShowing(const LevelBuilding& building) {
    if (!building.buildingCompleted) return false;
    // When a rewards parent is set, it alone decides; the built object is only the fallback. The
    // completed flag is not enough without one of them active.
    if (building.rewardMaterialsParentObj)
        return building.rewardMaterialsParentObj->activeInHierarchy();
    return building.built && building.built->activeInHierarchy();
}

// The site's save key names it: its parent's name.
std::string SiteName(const Construction& site) {
    // A site at the root of the scene has no parent and falls back to its own name.
    Transform* parent = site.transform().parent();
    return parent ? parent->gameObject().name() : site.gameObject().name();
}

}  // namespace

// A singleton that is absent leaves its fields at their defaults. For the tutorial step and the
// level index that is -1, which Observe takes as unknown and never counts up from.
GameSnapshot ReadGameSnapshot(World& world) {
    GameSnapshot s;
    s.gameSeconds = world.time();
    const Scene& scene = world.activeScene();
    s.sceneName = scene.name();
    s.startingUp = scene.buildIndex() == 0;
    if (GameController* game = GameController::instance.Get()) {
        s.levelIndex = game->levelIndex;
        const std::string& prefix = game->levelSceneNamePrefix;
        // rfind with position 0 tests whether the name starts with the prefix. An empty prefix
        // would match every scene, so it is ruled out first.
        s.inLevel = !prefix.empty() && s.sceneName.rfind(prefix, 0) == 0;
    }
    if (TutorialController* tutorial = TutorialController::instance.Get())
        s.tutorialStep = tutorial->activeTutorialIndex;
    if (GameManager* tuning = GameManager::instance.Get()) {
        // Adding 3 makes three indices of -1 come out as zero levels; with one of them at 0 the
        // sum is 1.
        s.upgradeLevels = tuning->speedUpgradeIndex + tuning->capacityUpgradeIndex +
                          tuning->grinderUpgradeIndex + 3;
        s.cargoLimit = tuning->CargoLimit();
    }
    if (PlayerController* player = PlayerController::instance.Get()) {
        s.helpers = player->activeHelpersCount;
        s.money = player->moneyCount;
        s.wood = player->materialsCountInCargo;
    }
    for (Construction* site : world.FindObjectsOfType<Construction>(true))
        s.sites.emplace_back(SiteName(*site),
                             site->constructionHaveItems >= site->constructionPrice);
    for (LevelBuilding* building : world.FindObjectsOfType<LevelBuilding>(true))
        if (RewardShowing(*building)) ++s.buildingsFinished;
    return s;
}

const char* MilestoneName(MilestoneKind kind) {
    switch (kind) {
        case MilestoneKind::TutorialStep:
            return "tutorial step";
        case MilestoneKind::SitePaid:
            return "site paid";
        case MilestoneKind::LevelLoaded:
            return "level loaded";
        case MilestoneKind::LevelCompleted:
            return "level completed";
        case MilestoneKind::UpgradeBought:
            return "upgrade bought";
        case MilestoneKind::HelperEarned:
            return "helper earned";
        case MilestoneKind::BuildingFinished:
            return "building finished";
    }
    // Reached only by a value outside the enum. With no default in the switch, compilers can warn
    // when a new kind lacks a name.
    return "?";
}

// Stamps the milestone with now_, so Observe has to set now_ before it reports anything.
void Timeline::Add(MilestoneKind kind, std::string detail) {
    milestones_.push_back({now_, kind, std::move(detail)});
}

// Compares the snapshot with last_ and stores it there at the very end, so every check in between
// still sees the previous frame. The first snapshot and those of the startup scene report nothing
// but still become the baseline, which keeps restored progress from counting as new.
void Timeline::Observe(const GameSnapshot& s) {
    now_ = s.gameSeconds;
    bool first = !started_;
    if (first) {
        started_ = true;
        startSeconds_ = nextSampleSeconds_ = s.gameSeconds;
    }
    endSeconds_ = s.gameSeconds;
    bool newScene = first || s.sceneName != last_.sceneName;
    // The snapshot that brings a new scene counts as 1, so with a limit of 3 the fourth one is the
    // first that can report a paid site.
    sceneSnapshots_ = newScene ? 1 : sceneSnapshots_ + 1;
    bool counting = !first && !s.startingUp;
    bool settled = counting && sceneSnapshots_ > kSceneSettleSnapshots;

    if (counting) {
        if (newScene && s.inLevel) Add(MilestoneKind::LevelLoaded, s.sceneName);
        // A jump over several steps yields one milestone for each: from 2 to 4 adds "2" and "3". A
        // previous step of -1 adds nothing.
        for (int step = last_.tutorialStep; step >= 0 && step < s.tutorialStep; ++step)
            Add(MilestoneKind::TutorialStep, std::to_string(step));
        // Only a level completes a level; the index can also be restored or set in the base.
        if (s.inLevel && !newScene && last_.levelIndex >= 0)
            for (int level = last_.levelIndex; level < s.levelIndex; ++level)
                Add(MilestoneKind::LevelCompleted, std::to_string(level));
        // The detail is the new total, so going from 0 to 2 adds "1" and "2".
        for (int n = last_.upgradeLevels; n < s.upgradeLevels; ++n)
            Add(MilestoneKind::UpgradeBought, std::to_string(n + 1));
        for (int n = last_.helpers; n < s.helpers; ++n)
            Add(MilestoneKind::HelperEarned, std::to_string(n + 1));
        // The count belongs to one scene's buildings, so it is not compared across a scene change.
        if (s.inLevel && !newScene)
            for (int n = last_.buildingsFinished; n < s.buildingsFinished; ++n)
                Add(MilestoneKind::BuildingFinished, s.sceneName + " " + std::to_string(n + 1));
    }
    // A site is paid once and stays paid, in this run and every later one.
    for (const auto& site : s.sites) {
        const std::string& key = site.first;
        const bool paid = site.second;
        auto known = std::find_if(sites_.begin(), sites_.end(),
                                  [&](const auto& entry) { return entry.first == key; });
        // A site met for the first time only sets its starting point, even if it is already paid.
        if (known == sites_.end()) {
            sites_.emplace_back(key, paid);
            continue;
        }
        // A site that turns paid while its scene is still settling is remembered below without a
        // milestone.
        if (paid && !known->second && settled) Add(MilestoneKind::SitePaid, key);
        // Once true, the flag stays true even if a reloaded scene shows the site unpaid for a few
        // frames. Each key is therefore reported at most once.
        known->second = known->second || paid;
    }

    // The first snapshot is sampled at once. A long gap is filled on the 5-second grid with the
    // current values: after a start at 0, a snapshot at 4 and then one at 12 add samples at 5 and
    // 10, both holding the values seen at 12.
    while (s.gameSeconds >= nextSampleSeconds_) {
        samples_.push_back({nextSampleSeconds_, s.money, s.wood, s.cargoLimit, s.levelIndex});
        nextSampleSeconds_ += kSampleSeconds;
    }
    last_ = s;
}

Stall Timeline::LongestStall() const {
    Stall longest{startSeconds_, startSeconds_};
    double from = startSeconds_;
    // Closes the stretch that ends at `to` and starts the next one there, which relies on
    // milestones being in time order. With a start at 0, milestones at 10 and 40 and an end at 60,
    // the stretches are 10, 30 and 20, so 10 to 40 wins. On a tie the earlier one stays.
    auto consider = [&](double to) {
        if (to - from > longest.seconds()) longest = {from, to};
        from = to;
    };
    for (const Milestone& m : milestones_) consider(m.gameSeconds);
    // The end closes the last stretch; without milestones this makes the whole session one stall.
    consider(endSeconds_);
    return longest;
}

int Timeline::Count(MilestoneKind kind) const {
    return static_cast<int>(std::count_if(milestones_.begin(), milestones_.end(),
                                          [&](const Milestone& m) { return m.kind == kind; }));
}

Json Timeline::ToJson() const {
    Json milestones = Json::array();
    for (const Milestone& m : milestones_)
        milestones.push_back(
            {{"t", m.gameSeconds}, {"kind", MilestoneName(m.kind)}, {"detail", m.detail}});
    Json samples = Json::array();
    for (const TimelineSample& s : samples_)
        samples.push_back({{"t", s.gameSeconds},
                           {"money", s.money},
                           {"wood", s.wood},
                           {"cargo", s.cargoLimit},
                           {"levelIndex", s.levelIndex}});
    // Worked out afresh on each call, so the JSON can also be taken in the middle of a session.
    Stall stall = LongestStall();
    return {{"startSeconds", startSeconds_},
            {"endSeconds", endSeconds_},
            {"milestones", milestones},
            {"samples", samples},
            {"longestStall",
             {{"from", stall.fromSeconds}, {"to", stall.toSeconds}, {"seconds", stall.seconds()}}}};
}

}  // namespace floe
