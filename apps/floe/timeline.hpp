#pragma once
// The milestone recorder of the bots. Fed once a frame with what the game shows, it notes every
// milestone (the moments a player feels progress) with its game time, samples the wallet, the
// cargo and the level every few seconds, and finds the longest stretch without a milestone.
// The snapshot is plain data, so the recorder runs on scripted values in tests.
#include <string>
#include <vector>

#include "engine/data/data.hpp"

namespace floe {

// What the screen shows in one frame.
struct GameSnapshot {
    double gameSeconds = 0;
    // The first scene of the build list is loaded: the saved state is still being restored,
    // so changes only set the starting point.
    bool startingUp = false;
    bool inLevel = false;   // a level scene is loaded
    std::string sceneName;  // the loaded scene
    int tutorialStep = -1;  // the active step; -1 without a tutorial
    int levelIndex = -1;    // the level to play next (GameController.levelIndex); -1 unknown
    int upgradeLevels = 0;  // levels bought, all kinds together
    int helpers = 0;
    int money = 0;
    int wood = 0;        // boxes in the cargo
    int cargoLimit = 0;  // boxes the cargo may hold
    // Construction sites of the loaded scene (shown or not): each one's name (its parent's, which
    // is also its save key) and whether it is paid in full.
    std::vector<std::pair<std::string, bool>> sites;
    // Shore buildings of the loaded level whose rewards are showing.
    int buildingsFinished = 0;
};

// Reads the snapshot from the game's singletons and the loaded scene.
GameSnapshot ReadGameSnapshot(World& world);

enum class MilestoneKind {
    TutorialStep,
    SitePaid,
    LevelLoaded,
    LevelCompleted,
    UpgradeBought,
    HelperEarned,
    BuildingFinished,
};
// "tutorial step", "site paid", ... as written in timeline.json.
const char* MilestoneName(MilestoneKind kind);

struct Milestone {
    double gameSeconds = 0;
    MilestoneKind kind = MilestoneKind::TutorialStep;
    std::string detail;  // the step reached, the site's key, the scene, the level completed...
};

struct TimelineSample {
    double gameSeconds = 0;
    int money = 0;
    int wood = 0;
    int cargoLimit = 0;
    int levelIndex = 0;
};

// A stretch of game time without a milestone.
struct Stall {
    double fromSeconds = 0;
    double toSeconds = 0;
    double seconds() const { return toSeconds - fromSeconds; }
};

class Timeline {
  public:
    // Seconds of game time between two samples.
    static constexpr double kSampleSeconds = 5;

    // One frame's snapshot; frames must come in game-time order.
    void Observe(const GameSnapshot& snapshot);

    const std::vector<Milestone>& milestones() const { return milestones_; }
    const std::vector<TimelineSample>& samples() const { return samples_; }
    // Game time of the first and the last snapshot (0 before any).
    double startSeconds() const { return startSeconds_; }
    double endSeconds() const { return endSeconds_; }
    // The longest stretch without a milestone, counting from the first snapshot to the first
    // milestone and from the last milestone to the last snapshot.
    Stall LongestStall() const;
    int Count(MilestoneKind kind) const;

    // {"startSeconds", "endSeconds", "milestones": [{"t", "kind", "detail"}], "samples":
    // [{"t", "money", "wood", "cargo", "levelIndex"}], "longestStall": {"from", "to", "seconds"}}
    Json ToJson() const;

  private:
    void Add(MilestoneKind kind, std::string detail);

    bool started_ = false;
    double startSeconds_ = 0, endSeconds_ = 0, nextSampleSeconds_ = 0;
    double now_ = 0;
    int sceneSnapshots_ = 0;  // snapshots since the loaded scene changed
    GameSnapshot last_;
    // Every site seen so far and whether it was paid in full when last seen.
    std::vector<std::pair<std::string, bool>> sites_;
    std::vector<Milestone> milestones_;
    std::vector<TimelineSample> samples_;
};

}  // namespace floe
