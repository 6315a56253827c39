#pragma once
// Sound effects, music and vibration.
//
// Every sound is made in code: the effects are synthesised into mono 16-bit PCM clips when a
// playing backend starts, and music is rendered from a score of notes written as text. Nothing
// is read from sample files.
//
// Backends: OpenAL on the desktop, emscripten's OpenAL (WebAudio) in the browser, and a silent
// one (headless runs, tests, machines without a sound device). Whatever the backend, the service
// keeps a record of what was played (name, volume, pitch, game time), so tests can check it.
// The silent backend is the state before Init and after Shutdown.
//
// Toggles: sound off mutes effects and loops, music off mutes the music; vibration off drops
// Vibrate calls. A loop or music that was asked for while muted starts when it is unmuted.
// The game's pause mutes effect loops (carving, filling) but not music or one-shots (the pause
// panel still clicks); a suspend (page or window hidden) holds everything until it is lifted.
//
// In the browser the audio context may only start after a user gesture: the OpenAL backend
// resumes it inside the first touch/click/key handler and again when the page comes back.
// Main thread only. No call throws; bad names and values are logged once and ignored.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace floe {

enum class AudioBackendKind {
    Silent,  // plays nothing, records everything
    OpenAL,  // desktop OpenAL device, or WebAudio through emscripten's OpenAL
};

// "silent" or "openal".
std::string_view AudioBackendName(AudioBackendKind kind);

// One mono clip of 16-bit samples.
struct SoundClip {
    std::string name;
    int sampleRate = 22050;        // samples per second
    std::vector<int16_t> samples;  // mono PCM
    bool loopable = false;         // made to repeat without a click at the seam
    float durationSeconds() const {
        return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate)
                              : 0.0f;
    }
};

// One thing the service did, in order.
struct AudioEvent {
    enum class Kind {
        Play,        // a one-shot effect started
        LoopStart,   // a looped effect became audible
        LoopStop,    // ... and stopped being audible (stopped, muted or paused)
        MusicStart,  // music became audible
        MusicStop,   // music stopped being audible
        Vibrate,     // a vibration was sent
    };
    Kind kind = Kind::Play;
    std::string name;        // clip or track name; empty for Vibrate
    float volume = 1;        // as asked (0..1), before the master volume
    float pitch = 1;         // playback rate (1 = as made)
    int milliseconds = 0;    // Vibrate only
    double timeSeconds = 0;  // game time of the current world when it happened (0 without one)
};

// ---------------------------------------------------------------------------------------------
// Synthesis (plain functions, no device needed)

// Sample rate of every clip made here.
inline constexpr int kAudioSampleRate = 22050;

// Names of the built-in effects: "carve" (loop), "blockLand", "buildingDone", "coinPick",
// "coinPay", "boxPick", "woodSold", "upgrade", "portFill" (loop), "shipHorn", "arrive", "tap",
// "alert", "islandSink", "levelComplete".
const std::vector<std::string>& EffectNames();
// Synthesises one built-in effect; an empty clip (no samples) for an unknown name or a sample
// rate outside 8000..96000. Deterministic.
SoundClip SynthesizeEffect(std::string_view name, int sampleRate = kAudioSampleRate);

// A score: notes on named voices, on a grid of beats, repeated as a loop.
struct MusicNote {
    std::string voice;  // "pad", "bass", "bell" or "pluck"
    int midi = 60;      // MIDI note number (60 = C4, 69 = A4 at 440 Hz)
    float startBeats = 0;
    float lengthBeats = 1;
};
struct MusicScore {
    float beatsPerMinute = 90;
    float lengthBeats = 0;  // the loop's length; notes ringing past it wrap to its start
    std::vector<MusicNote> notes;
};
// Parses a score. Lines (blank lines and comments from a word starting with "#" are skipped):
//   tempo <beats per minute>          (20..300)
//   length <beats>                    (the loop, 1..1024 beats; required)
//   <voice> <start> <step> <item>...  items follow one another, each <step> beats long unless it
//                                     ends in ":<beats>"; an item is a note ("C4", "F#3", "Bb2"),
//                                     a chord of notes joined by commas ("C3,E3,G3") or "-" (rest)
// False with `error` naming the line and what was expected; `out` is then left as it was.
bool ParseMusicScore(std::string_view text, MusicScore& out, std::string& error);
// Renders the score into a loopable clip exactly lengthBeats long. Empty clip for an empty score
// or a sample rate outside 8000..96000.
SoundClip RenderMusic(const MusicScore& score, std::string name, int sampleRate = kAudioSampleRate);

// The same rendering a few notes at a time, so that a long track can be made across frames;
// the clip is the one RenderMusic makes, however the notes were stepped.
class MusicRenderer {
  public:
    MusicRenderer(const MusicScore& score, std::string name, int sampleRate = kAudioSampleRate);
    ~MusicRenderer();
    MusicRenderer(MusicRenderer&&) noexcept;
    MusicRenderer& operator=(MusicRenderer&&) noexcept;
    // Renders up to `notes` more notes; true once every note is in.
    bool Step(size_t notes);
    // The finished clip (renders whatever is left first). Call once.
    SoundClip Finish();

  private:
    struct Work;
    std::unique_ptr<Work> work_;  // null for a score that renders to nothing
    std::string name_;
    int sampleRate_;
};

// ---------------------------------------------------------------------------------------------
// The service

// When a playing backend gets its clips: all inside Init (a few hundred milliseconds in the
// browser), or a few at a time through Audio::MakeClips, so that a host can spread the work
// over frames.
enum class AudioClips { AtOnce, Gradually };

struct Audio {
    // Starts a backend. OpenAL that cannot open a device (no sound card, as in CI) logs one
    // warning and falls back to silent; returns whether the asked backend runs. Calling it again
    // shuts the previous backend down first. Toggles, loops and music wishes are kept.
    static bool Init(AudioBackendKind kind, AudioClips clips = AudioClips::AtOnce);
    // Makes a few milliseconds' worth of the clips still missing after a gradual Init; false
    // once none is. An effect played before its turn is made on the spot; the music starts once
    // its clip is done.
    static bool MakeClips();
    // Stops every sound and returns to the silent backend with default toggles (all on, master
    // volume 1, not paused), no loops, no music tracks, an empty record.
    static void Shutdown();
    static AudioBackendKind backend();

    // Plays a one-shot effect. volume 0..1, pitch 0.25..4 (clamped; non-finite reads 1).
    // Nothing happens (and nothing is recorded) while sound is off or suspended.
    static void Play(std::string_view name, float volume = 1, float pitch = 1);
    // Starts (or re-aims) a looped effect until StopLoop. Audible while sound is on and the game
    // is neither paused nor suspended.
    static void StartLoop(std::string_view name, float volume = 1, float pitch = 1);
    static void StopLoop(std::string_view name);
    // Whether the loop was asked for (StartLoop without StopLoop), audible or not.
    static bool IsLoopWanted(std::string_view name);
    // Whether the loop sounds right now.
    static bool IsLoopAudible(std::string_view name);

    // Makes a music track from a score (rendered for playing backends). False, with the parse
    // error logged, on a bad score. Defining a name again replaces the track.
    static bool DefineMusic(std::string_view name, std::string_view scoreText);
    // Plays a defined track in a loop (replacing the current one) while music is on.
    static void StartMusic(std::string_view name, float volume = 1);
    static void StopMusic();
    // The track asked for ("" when none) and whether it sounds right now.
    static const std::string& musicTrack();
    static bool IsMusicAudible();

    static void SetSoundEnabled(bool on);
    static bool soundEnabled();
    static void SetMusicEnabled(bool on);
    static bool musicEnabled();
    static void SetVibrationEnabled(bool on);
    static bool vibrationEnabled();
    // 0..1, applied on top of every volume (clamped; non-finite is ignored).
    static void SetMasterVolume(float volume);
    static float masterVolume();
    // The game's pause: mutes effect loops until lifted.
    static void SetPaused(bool paused);
    static bool paused();
    // Page or window out of sight: holds every sound (music and loops continue where they were).
    static void SetSuspended(bool suspended);
    static bool suspended();

    // A short vibration (1..1000 ms, clamped) while vibration is on: navigator.vibrate in the
    // browser, nothing on the desktop; recorded either way.
    static void Vibrate(int milliseconds);

    // Whether `name` is a built-in effect or a defined music track.
    static bool IsKnownSound(std::string_view name);

    // What happened since the last TakeRecord (at most the last 1024 events).
    static const std::vector<AudioEvent>& record();
    static std::vector<AudioEvent> TakeRecord();

    // Browser: the audio context's state ("running", "suspended", "closed"); elsewhere "none"
    // for the silent backend and "running" for an open OpenAL device.
    static std::string ContextState();
};

}  // namespace floe
