/*
 * Turns game events into sounds, music and vibration. One-shot events hand a sound name, level and
 * pitch to PlayEffect, which refuses a repeat that comes too soon; a vibration tied to such a
 * sound follows only if it was accepted. Carving and port filling are loops that callers switch on
 * and off, and Update ends a carve that is no longer renewed. Awake has to precede Start, because
 * it restores the player's toggles and makes sure the music that Start plays is defined.
 */
#include "game/feel/Feedback.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.hpp"
#include "game/feel/FeelSettings.hpp"

namespace floe {

namespace {

// The game's music: a slow, bright loop of sixteen bars in C major. Chords on a soft pad, a
// walking root-and-fifth bass, a bell tune in the first half and plucked arpeggios in the
// second. The notation is described with ParseMusicScore (engine/audio/audio.hpp).
constexpr const char* kGameMusicScore = R"(tempo 84
length 64

# bars 1-8: C Am F G C Am F G
pad  0 4 C4,E4,G4 A3,C4,E4 A3,C4,F4 B3,D4,G4 C4,E4,G4 A3,C4,E4 A3,C4,F4 B3,D4,G4
bass 0 2 C2 G2 A1 E2 F1 C2 G1 D2 C2 G2 A1 E2 F1 C2 G1 D2
bell 0 1 G5:1.5 E5:0.5 D5 E5  C5:2 A4 C5  A4:1.5 C5:0.5 F5 E5  D5:3 -
bell 16 1 E5 G5 C6:2  A5:1.5 G5:0.5 E5:2  F5 E5 D5 C5  D5:2 B4 G4

# bars 9-16: Dm G Em Am F G C C
pad  32 4 A3,D4,F4 B3,D4,G4 B3,E4,G4 A3,C4,E4 A3,C4,F4 B3,D4,G4 C4,E4,G4 C4,E4,G4
bass 32 2 D2 A2 G1 D2 E2 B1 A1 E2 F1 C2 G1 D2 C2 G2 C2:4
pluck 32 0.5 D4 F4 A4 D5 A4 F4 D4 F4  G3 B3 D4 G4 D4 B3 G3 B3
pluck 40 0.5 E4 G4 B4 E5 B4 G4 E4 G4  A3 C4 E4 A4 E4 C4 A3 C4
pluck 48 0.5 F3 A3 C4 F4 C4 A3 F3 A3  G3 B3 D4 G4 D4 B3 G3 B3
pluck 56 0.5 C4 E4 G4 C5 G4 E4 C4 E4  C4 E4 G4 C5:2
bell 32 4 F5 D5 G5 E5 A5 B5:2 D6:2 C6:4
)";

}  // namespace

void Feedback::Describe(TypeBuilder<Feedback>& t) {
    t.Field("effectsVolume", &Feedback::effectsVolume)
        .Field("musicVolume", &Feedback::musicVolume)
        .Field("musicTrack", &Feedback::musicTrack)
        .Field("coinPaySemitonesPerStep", &Feedback::coinPaySemitonesPerStep)
        .Field("coinPayMaxPitch", &Feedback::coinPayMaxPitch)
        .Field("payRampResetSeconds", &Feedback::payRampResetSeconds)
        .Field("minRepeatSeconds", &Feedback::minRepeatSeconds)
        .Field("carveHoldSeconds", &Feedback::carveHoldSeconds)
        .Field("landVibrationMilliseconds", &Feedback::landVibrationMilliseconds)
        .Field("buildingVibrationMilliseconds", &Feedback::buildingVibrationMilliseconds)
        .Field("purchaseVibrationMilliseconds", &Feedback::purchaseVibrationMilliseconds)
        .Field("levelVibrationMilliseconds", &Feedback::levelVibrationMilliseconds)
        .Field("refusedVibrationMilliseconds", &Feedback::refusedVibrationMilliseconds);
    t.Method("OnCoinPicked", &Feedback::OnCoinPicked)
        .Method("OnCoinPaid", &Feedback::OnCoinPaid)
        .Method("OnBoxPicked", &Feedback::OnBoxPicked)
        .Method("OnWoodSold", &Feedback::OnWoodSold)
        .Method("OnUpgradeBought", &Feedback::OnUpgradeBought)
        .Method("OnNotEnoughCoins", &Feedback::OnNotEnoughCoins)
        .Method("OnCargoRefused", &Feedback::OnCargoRefused)
        .Method("OnBlockLanded", &Feedback::OnBlockLanded)
        .Method("OnBuildingFinished", &Feedback::OnBuildingFinished)
        .Method("OnIslandCompleted", &Feedback::OnIslandCompleted)
        .Method("OnLevelCompleted", &Feedback::OnLevelCompleted)
        .Method("OnTutorialCompleted", &Feedback::OnTutorialCompleted)
        .Method("OnCarving", &Feedback::OnCarving)
        .Method("OnPortFilling", &Feedback::OnPortFilling)
        .Method("OnShipHorn", &Feedback::OnShipHorn)
        .Method("OnShipArrived", &Feedback::OnShipArrived)
        .Method("OnButtonTap", &Feedback::OnButtonTap)
        .Method("OnAlert", &Feedback::OnAlert);
}

void Feedback::Awake() {
    // The latest Feedback to awake is the one Emit reaches; OnDestroy relies on this to tell
    // whether it has been replaced.
    instance = Ref<Feedback>(this);
    FeelSettings::Restore();
    // The built-in score is only a fallback: a track name the audio service already knows keeps
    // its own music.
    if (!Audio::IsKnownSound(musicTrack)) Audio::DefineMusic(musicTrack, kGameMusicScore);
}

void Feedback::Start() {
    Audio::StartMusic(musicTrack, musicVolume);
}

void Feedback::Update() {
    // Each OnCarving(true) renews the time, so short gaps between bites do not interrupt the loop.
    // With the default 0.15 s and a last bite at 10.0 s, it ends on the first frame from about
    // 10.15 s on.
    if (carving_ && Time::time() - lastCarveSeconds_ >= carveHoldSeconds) OnCarving(false);
}

void Feedback::OnDisable() {
    // The loops belong to the running game; nothing should hum on without it.
    OnCarving(false);
    OnPortFilling(false);
}

void Feedback::OnDestroy() {
    // A Feedback that has been replaced must neither stop its successor's music nor clear the
    // instance.
    if (instance.Get() != this) return;
    Audio::StopMusic();
    instance.Reset();
}

// The result tells the caller whether to vibrate. Times are kept per sound name, not per event, so
// events sharing a sound limit each other: OnNotEnoughCoins and OnAlert through "alert", level and
// tutorial completion through "levelComplete".
bool Feedback::PlayEffect(const char* name, float level, float pitch, bool limited) {
    // Game time stands still in the pause panel, so its taps are never limited.
    if (limited) {
        const double now = Time::time();
        auto it = lastPlayed_.find(name);
        // A refused play leaves the stored time alone, so a steady stream still sounds at
        // intervals. With the default 0.04 s, after a play at 1.00 s the calls at 1.01 to 1.03 s
        // are dropped and one at 1.05 s plays.
        if (it != lastPlayed_.end() && now - it->second < minRepeatSeconds) return false;
        lastPlayed_[name] = now;
    }
    Audio::Play(name, std::clamp(level * effectsVolume, 0.0f, 1.0f), pitch);
    return true;
}

void Feedback::OnCoinPicked() {
    PlayEffect("coinPick", 0.8f);
}

void Feedback::OnCoinPaid(int stepInRamp) {
    const double now = Time::time();
    // With a negative step the ramp is counted here. Under the default reset of 0.6 s, coins at
    // 5.0, 5.2, 5.4 and 6.5 s get steps 0, 1, 2 and 0; the very early initial lastPaySeconds_
    // makes the first coin start at 0.
    if (stepInRamp < 0) {
        payStep_ = now - lastPaySeconds_ > payRampResetSeconds ? 0 : payStep_ + 1;
        stepInRamp = payStep_;
    } else {
        // The caller's step is remembered, so coins counted here soon afterwards carry on from it.
        payStep_ = stepInRamp;
    }
    // Step and time advance even if PlayEffect then drops the sound, so the pitch follows the
    // coins paid rather than the sounds heard.
    lastPaySeconds_ = now;
    // Semitones up along the ramp, then held at the top.
    float pitch = std::pow(2.0f, coinPaySemitonesPerStep * static_cast<float>(stepInRamp) / 12.0f);
    // A huge step can overflow to infinity, and a NaN would pass through std::min below, so both
    // become the cap first. With the defaults, step 12 gives about 1.41, step 24 gives 2, and
    // later steps stay at 2.
    if (!std::isfinite(pitch)) pitch = coinPayMaxPitch;
    PlayEffect("coinPay", 0.6f, std::min(pitch, coinPayMaxPitch));
}

void Feedback::OnBoxPicked() {
    PlayEffect("boxPick", 0.8f);
}
void Feedback::OnWoodSold() {
    PlayEffect("woodSold", 0.8f);
}

void Feedback::OnUpgradeBought() {
    if (PlayEffect("upgrade", 0.9f)) Audio::Vibrate(purchaseVibrationMilliseconds);
}

void Feedback::OnNotEnoughCoins() {
    // The alert, lower: a "no" rather than a warning.
    if (PlayEffect("alert", 0.8f, 0.7f)) Audio::Vibrate(refusedVibrationMilliseconds);
}

void Feedback::OnCargoRefused() {
    // The cargo's own alert sound plays with the refusal; this adds the tick.
    Audio::Vibrate(refusedVibrationMilliseconds);
}

void Feedback::OnBlockLanded() {
    // A little variety between blocks: three pitches in turn.
    static constexpr float kPitches[] = {1.0f, 1.06f, 0.95f};
    if (PlayEffect("blockLand", 0.7f, kPitches[landCount_ % 3])) {
        // Counted only when the sound plays, so a dropped landing does not use up a pitch.
        ++landCount_;
        Audio::Vibrate(landVibrationMilliseconds);
    }
}

void Feedback::OnBuildingFinished() {
    if (PlayEffect("buildingDone", 1.0f)) Audio::Vibrate(buildingVibrationMilliseconds);
}

void Feedback::OnIslandCompleted() {
    PlayEffect("islandSink", 0.9f);
}

void Feedback::OnLevelCompleted() {
    if (PlayEffect("levelComplete", 1.0f)) Audio::Vibrate(levelVibrationMilliseconds);
}

void Feedback::OnTutorialCompleted() {
    // The level fanfare a third higher, so the two moments differ.
    if (PlayEffect("levelComplete", 1.0f, 1.26f)) Audio::Vibrate(levelVibrationMilliseconds);
}

void Feedback::OnCarving(bool cutting) {
    if (cutting) {
        lastCarveSeconds_ = Time::time();
        // Repeated calls with true only renew the time; the loop starts on the first one. Its
        // level is computed here, so a changed effectsVolume counts from the next start.
        if (!carving_) Audio::StartLoop("carve", std::clamp(0.6f * effectsVolume, 0.0f, 1.0f));
        carving_ = true;
    } else if (carving_) {
        carving_ = false;
        Audio::StopLoop("carve");
    }
}

// Unlike carving, this keeps no flag and has no timeout: the caller must send false, or the loop
// lasts until OnDisable.
void Feedback::OnPortFilling(bool filling) {
    if (filling)
        Audio::StartLoop("portFill", std::clamp(0.5f * effectsVolume, 0.0f, 1.0f));
    else
        Audio::StopLoop("portFill");
}

void Feedback::OnShipHorn() {
    PlayEffect("shipHorn", 0.9f);
}
void Feedback::OnShipArrived() {
    PlayEffect("arrive", 0.8f);
}
void Feedback::OnButtonTap() {
    // The pitch is spelled out only to reach the last argument; an unlimited tap neither reads nor
    // writes lastPlayed_.
    PlayEffect("tap", 0.7f, 1, false);
}
void Feedback::OnAlert() {
    PlayEffect("alert", 0.7f);
}

}  // namespace floe
