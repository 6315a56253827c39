#pragma once
// What the HUD's progress bar reads of the level being played (the islands' LevelController),
// so that the HUD needs nothing of the islands.
namespace floe {

class LevelProgressSource {
  public:
    // Set once the level has completed; the bar then stays as it was last aimed.
    virtual bool IsLevelCompleted() const = 0;
    // How far the level's islands have been carved away, from 0 to 1 (1: the level is done).
    virtual float LevelProgress() const = 0;
    // Called by the bar when it is full.
    virtual void CompleteLevel() = 0;

  protected:
    ~LevelProgressSource() = default;
};

}  // namespace floe
