#pragma once
// The level's controller: brings the ship in, collects the island groups, drives the HUD's
// progress bar every frame and raises the saved level index once the level is complete.
#include <vector>

#include "engine/data/data.hpp"
#include "game/ui/LevelProgressSource.hpp"

namespace floe {

class Port;
class LevelPart;

class LevelController : public Component, public LevelProgressSource {
  public:
    FLOE_COMPONENT(LevelController)

    // The level's port; its ship is brought in at the start.
    Ref<Port> port;
    // Deactivated in Start.
    Ref<GameObject> hideObjectsOnStart;
    // Set once, when the level completes; the progress bar stops updating from then on.
    bool levelCompleted = false;
    // Its children carry the level's LevelParts.
    Ref<Transform> levelPartsParent;
    // Filled in Start from the children of levelPartsParent, in child order; empty before.
    std::vector<Ref<LevelPart>> levelPartsList;

    void Start() override;
    // Has the HUD's progress bar show the level's progress.
    void Update() override;
    // Completes the level once: raises GameController.levelIndex by one and saves it.
    void CompleteLevel() override;
    bool IsLevelCompleted() const override { return levelCompleted; }
    // ComputeProgress over the islands of levelPartsList with GameManager.percentOfIslandDrown.
    float LevelProgress() const override;

    // Progress of a level from its islands' shares: completed islands count 100, the others
    // their percentage clamped to [0, threshold]; the result is clamped to [0, 1]. A level
    // without islands is complete (1).
    struct IslandShare {
        bool completed = false;
        float meshDestroyPercent = 0;
    };
    static float ComputeProgress(const std::vector<IslandShare>& islands, float threshold);

    static void Describe(TypeBuilder<LevelController>& t);
};

}  // namespace floe
