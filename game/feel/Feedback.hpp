#pragma once
// The sound and touch of the player's events. One operation per event plays its sound and,
// where a phone player expects it (a block landed, a building finished, a purchase, a level
// done), a short vibration, honouring the player's toggles. Lives on the persistent root.
//
// Other game code calls it through Emit, which does nothing when no Feedback exists:
//   Feedback::Emit(&Feedback::OnCoinPicked);
//   Feedback::Emit(&Feedback::OnCoinPaid, -1);
#include <map>
#include <string>
#include <utility>

#include "engine/data/data.hpp"

namespace floe {

class Feedback : public Component {
  public:
    FLOE_COMPONENT(Feedback)
    static inline Ref<Feedback> instance;

    // Calls the operation on the live Feedback, if there is one.
    template <class... P, class... A>
    static void Emit(void (Feedback::*operation)(P...), A&&... args) {
        if (Feedback* f = instance.Get()) (f->*operation)(std::forward<A>(args)...);
    }

    float effectsVolume = 1;               // 0..1, on top of each sound's own level
    float musicVolume = 0.4f;              // 0..1
    std::string musicTrack = "music";      // name of the game's music loop
    float coinPaySemitonesPerStep = 0.5f;  // pitch rise per coin along a pay-in
    float coinPayMaxPitch = 2;             // the ramp stops rising here (2 = an octave up)
    float payRampResetSeconds = 0.6f;      // a pause this long between coins starts a new ramp
    float minRepeatSeconds =
        0.04f;  // the same event is not played again sooner (game time; taps excepted)
    float carveHoldSeconds = 0.15f;  // the crunch stops this long after the last carve
    int landVibrationMilliseconds = 15;
    int buildingVibrationMilliseconds = 45;
    int purchaseVibrationMilliseconds = 30;
    int levelVibrationMilliseconds = 80;
    int refusedVibrationMilliseconds = 20;

    // Base economy.
    void OnCoinPicked();
    // One coin paid into a site. stepInRamp counts the coins of this pay-in from 0 and raises
    // the pitch; a negative value lets Feedback count (a gap of payRampResetSeconds restarts).
    void OnCoinPaid(int stepInRamp);
    void OnBoxPicked();
    void OnWoodSold();
    void OnUpgradeBought();
    // A site or an upgrade touched without the coins for it.
    void OnNotEnoughCoins();
    // A touched box did not fit into the full cargo.
    void OnCargoRefused();
    // Islands and levels.
    void OnBlockLanded();
    void OnBuildingFinished();
    void OnIslandCompleted();
    void OnLevelCompleted();
    void OnTutorialCompleted();
    // The cutter bit an island this frame (true) or stopped (false). The crunch also stops by
    // itself carveHoldSeconds after the last carve.
    void OnCarving(bool cutting);
    // Travel.
    void OnPortFilling(bool filling);
    void OnShipHorn();
    void OnShipArrived();
    // Interface.
    void OnButtonTap();
    void OnAlert();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    static void Describe(TypeBuilder<Feedback>& t);

  private:
    // Plays unless `limited` and the same sound started less than minRepeatSeconds ago (then
    // the event's vibration is skipped too: an island that sinks fills its slots in one frame).
    bool PlayEffect(const char* name, float level, float pitch = 1, bool limited = true);
    std::map<std::string, double> lastPlayed_;
    int payStep_ = 0;
    double lastPaySeconds_ = -1e9;
    int landCount_ = 0;
    bool carving_ = false;
    double lastCarveSeconds_ = 0;
};

}  // namespace floe
