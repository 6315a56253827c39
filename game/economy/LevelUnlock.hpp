#pragma once
// A part of the base that opens as levels are completed: once GameController.levelIndex reaches
// unlockAtLevelIndex its objects (a construction site, new ground, decoration) are shown, and the
// first time they are, the camera glides over to them while the player waits ashore.
#include <string>
#include <vector>

#include "engine/camera/camera.hpp"
#include "engine/data/data.hpp"

namespace floe {

class LevelUnlock : public Component {
  public:
    FLOE_COMPONENT(LevelUnlock)

    // Levels to complete before the part opens (compared with GameController.levelIndex).
    int unlockAtLevelIndex = 0;
    // Shown once the part is open; the scene keeps them inactive.
    std::vector<Ref<GameObject>> unlockObjects;
    // Frames the new part for the reveal; without one the part just appears.
    Ref<VirtualCamera> revealCamera;
    // Seconds the reveal camera stays live, the blend to it included (then it blends back).
    float revealSeconds = 2.5f;

    // True once enough levels are completed.
    bool IsOpen() const;
    // "<object name>unlockShown": written when the reveal starts, so it plays once.
    std::string SaveKey() const;
    // A reveal is running in this world (one at a time).
    static bool Revealing() { return static_cast<bool>(revealing_); }
    static void ResetStatics() {
        revealing_ = {};
        waitingReveals_ = 0;
    }

    // Shows the objects of an open part, before any start step of the scene, so sites inside
    // read their saved payments with everyone else.
    void Awake() override;
    // The first time the part is open: the reveal, once the player is ashore.
    void Start() override;
    // A reveal cut short gives the camera and the stick back.
    void OnDisable() override;
    static void Describe(TypeBuilder<LevelUnlock>& t);

  private:
    Routine RevealRoutine();
    void EndReveal();
    void StopWaiting();
    bool waiting_ = false;  // this part's reveal waits for its turn
    static inline Ref<LevelUnlock> revealing_;
    static inline int waitingReveals_ = 0;
};

}  // namespace floe
