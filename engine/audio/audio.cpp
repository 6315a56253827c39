/*
 * Keeps one audio state for the whole program and turns the game's calls into backend calls and a
 * record of events. Loops and music are stored as wishes; Refresh compares them with the sound,
 * music and pause switches and starts or stops those whose audible flag has to change. In silent
 * mode the backend pointer is null, yet wishes, flags and record are kept in the same way. Clips
 * are made inside Init or piece by piece through MakeClips, with EnsureEffect making an effect
 * that is needed sooner.
 */
#include "engine/audio/audio.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "engine/audio/audio_backend.hpp"
#include "engine/core/core.hpp"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

namespace floe {

using audio_detail::AudioBackend;

std::string_view AudioBackendName(AudioBackendKind kind) {
    switch (kind) {
        case AudioBackendKind::Silent:
            return "silent";
        case AudioBackendKind::OpenAL:
            return "openal";
    }
    return "unknown";
}

namespace {

#if defined(__EMSCRIPTEN__)
// Phones without a vibration motor (and desktop browsers) have no navigator.vibrate.
// clang-format off
EM_JS(void, floe_vibrate, (int milliseconds), {
  try {
    if (typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function') navigator.vibrate(milliseconds);
  } catch (e) {
  }
});
// clang-format on
#endif

constexpr size_t kRecordLimit = 1024;

// A loop the game has asked for. The volume is kept without the master volume, which is multiplied
// in when a value is sent. audible means that the loop has been started, and Refresh changes it
// together with the backend call and the record entry.
struct LoopWish {
    float volume = 1;
    float pitch = 1;
    bool audible = false;
};

struct AudioState {
    std::unique_ptr<AudioBackend> backend;  // null: silent
    AudioBackendKind kind = AudioBackendKind::Silent;
    bool sound = true;
    bool music = true;
    bool vibration = true;
    float master = 1;
    bool paused = false;
    bool suspended = false;
    std::map<std::string, LoopWish, std::less<>> loops;
    std::map<std::string, MusicScore, std::less<>> tracks;
    // Empty when no music is wanted. The name stays while music is switched off, so switching it
    // on starts the track again.
    std::string musicTrack;
    float musicVolume = 1;
    bool musicAudible = false;
    std::vector<AudioEvent> record;
    std::set<std::string, std::less<>> warned;
    // Gradual start: clips the backend does not have yet, and the track being rendered.
    std::vector<std::string> effectsToMake;
    std::vector<std::string> tracksToMake;
    std::unique_ptr<MusicRenderer> rendering;
};

AudioState& S() {
    static AudioState state;
    return state;
}

double GameTime() {
    World* w = World::CurrentOrNull();
    return w ? w->time() : 0.0;
}

void Record(AudioEvent::Kind kind, std::string_view name, float volume, float pitch, int ms = 0) {
    auto& rec = S().record;
    // Makes room by dropping the oldest entries: at the limit the count is 1024 - 1024 + 1 = 1,
    // and the new entry fills the list again.
    if (rec.size() >= kRecordLimit)
        rec.erase(rec.begin(), rec.begin() + static_cast<long>(rec.size() - kRecordLimit + 1));
    AudioEvent e;
    e.kind = kind;
    e.name = std::string(name);
    e.volume = volume;
    e.pitch = pitch;
    e.milliseconds = ms;
    e.timeSeconds = GameTime();
    rec.push_back(std::move(e));
}

// The keys carry a prefix such as "effect:" or "music:", so an effect and a track of the same name
// warn separately. Shutdown empties the set.
void WarnOnce(const std::string& key, const std::string& line) {
    if (!S().warned.insert(key).second) return;
    Log::Warning(line);
}

// Tests for finite values first because std::clamp would hand NaN through, its comparisons with
// NaN being false.
float CleanVolume(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
}
float CleanPitch(float p) {
    return std::isfinite(p) ? std::clamp(p, 0.25f, 4.0f) : 1.0f;
}

bool IsEffect(std::string_view name) {
    const auto& names = EffectNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool CheckKnownEffect(std::string_view name) {
    if (IsEffect(name)) return true;
    WarnOnce("effect:" + std::string(name),
             "audio: no sound effect named \"" + std::string(name) + "\"");
    return false;
}

// Brings every loop and the music in line with the toggles; records each change.
void Refresh() {
    AudioState& s = S();
    // Pausing stops the loops but not the music. Suspension is left to the backend, so audible
    // flags stay set during it.
    const bool loopsOn = s.sound && !s.paused;
    for (auto& [name, wish] : s.loops) {
        if (loopsOn && !wish.audible) {
            wish.audible = true;
            if (s.backend) s.backend->StartLoop(name, wish.volume * s.master, wish.pitch);
            Record(AudioEvent::Kind::LoopStart, name, wish.volume, wish.pitch);
        } else if (!loopsOn && wish.audible) {
            wish.audible = false;
            if (s.backend) s.backend->StopLoop(name);
            Record(AudioEvent::Kind::LoopStop, name, wish.volume, wish.pitch);
        }
    }
    const bool musicOn = s.music && !s.musicTrack.empty();
    if (musicOn && !s.musicAudible) {
        s.musicAudible = true;
        if (s.backend) s.backend->StartLoop(s.musicTrack, s.musicVolume * s.master, 1.0f);
        Record(AudioEvent::Kind::MusicStart, s.musicTrack, s.musicVolume, 1.0f);
    } else if (!musicOn && s.musicAudible) {
        s.musicAudible = false;
        if (s.backend) s.backend->StopLoop(s.musicTrack);
        Record(AudioEvent::Kind::MusicStop, s.musicTrack, s.musicVolume, 1.0f);
    }
}

// Re-sends the gains of everything audible (after a master volume change or a new backend).
void ReaimAudible() {
    AudioState& s = S();
    if (!s.backend) return;
    // Nothing is recorded, since no loop begins or ends here. A loop at 0.5 under a master volume
    // of 0.4 is sent as 0.2.
    for (auto& [name, wish] : s.loops)
        if (wish.audible) s.backend->StartLoop(name, wish.volume * s.master, wish.pitch);
    if (s.musicAudible) s.backend->StartLoop(s.musicTrack, s.musicVolume * s.master, 1.0f);
}

void LoadClips(AudioBackend& backend) {
    for (const std::string& name : EffectNames()) backend.AddClip(SynthesizeEffect(name));
    for (const auto& [name, score] : S().tracks) backend.AddClip(RenderMusic(score, name));
}

// A gradual start made this effect's clip already, or makes it now.
void EnsureEffect(std::string_view name) {
    AudioState& s = S();
    auto it = std::find(s.effectsToMake.begin(), s.effectsToMake.end(), name);
    // A name outside the queue needs no work. A queued one is removed once its clip is made, so
    // MakeClips does not make it again.
    if (it == s.effectsToMake.end() || !s.backend) return;
    s.backend->AddClip(SynthesizeEffect(name));
    s.effectsToMake.erase(it);
}

// A track's clip arrived: if it should be playing, it starts now.
void AddTrack(SoundClip clip) {
    AudioState& s = S();
    const std::string name = clip.name;
    // Needs a backend, which both callers have checked for. Refresh can mark music audible before
    // its clip exists, which is why the loop is started here as well.
    s.backend->AddClip(clip);
    if (s.musicAudible && s.musicTrack == name)
        s.backend->StartLoop(name, s.musicVolume * s.master, 1.0f);
}

constexpr size_t kNotesPerStep = 6;  // a few milliseconds of rendering

}  // namespace

bool Audio::Init(AudioBackendKind kind, AudioClips clips) {
    AudioState& s = S();
    // Drops the earlier backend before another is opened, along with unfinished clip work.
    // Switches, wishes, tracks and the record are kept, so they may be set before Init.
    s.backend.reset();
    s.kind = AudioBackendKind::Silent;
    s.effectsToMake.clear();
    s.tracksToMake.clear();
    s.rendering.reset();
    if (kind == AudioBackendKind::OpenAL) {
        std::string error;
        auto backend = audio_detail::OpenOpenAlBackend(error);
        if (!backend) {
            WarnOnce("init:openal",
                     "audio: " + error + "; sound is off for this run (silent backend)");
        } else {
            if (clips == AudioClips::AtOnce) {
                LoadClips(*backend);
            } else {
                s.effectsToMake = EffectNames();
                for (const auto& [name, score] : s.tracks) s.tracksToMake.push_back(name);
            }
            // A backend opened during suspension has to be told here, because SetSuspended returns
            // early when its flag does not change.
            backend->SetSuspended(s.suspended);
            s.backend = std::move(backend);
            s.kind = AudioBackendKind::OpenAL;
        }
    }
    ReaimAudible();
    // False when OpenAL was asked for and could not be opened; calls then go on silently. Asking
    // for Silent gives true.
    return s.kind == kind;
}

// Does one piece of work per call and returns true while more is left, so the caller repeats it,
// for example once a frame. Effects come before tracks, one per call; a track is rendered over
// several calls if it needs more than kNotesPerStep notes.
bool Audio::MakeClips() {
    AudioState& s = S();
    if (!s.backend) return false;
    if (!s.effectsToMake.empty()) {
        // Copied because EnsureEffect erases the queue entry that a view of the name would point
        // into.
        EnsureEffect(std::string(s.effectsToMake.front()));
    } else if (!s.tracksToMake.empty()) {
        const std::string& name = s.tracksToMake.front();
        if (!s.rendering) s.rendering = std::make_unique<MusicRenderer>(s.tracks[name], name);
        if (s.rendering->Step(kNotesPerStep)) {
            AddTrack(s.rendering->Finish());
            s.rendering.reset();
            s.tracksToMake.erase(s.tracksToMake.begin());
        }
    }
    return !s.effectsToMake.empty() || !s.tracksToMake.empty();
}

void Audio::Shutdown() {
    AudioState& s = S();
    if (s.backend) {
        for (auto& [name, wish] : s.loops)
            if (wish.audible) s.backend->StopLoop(name);
        if (s.musicAudible) s.backend->StopLoop(s.musicTrack);
    }
    // Switches, master volume, tracks, warnings and the record all return to their defaults, so
    // take the record before this call.
    s = AudioState{};
}

AudioBackendKind Audio::backend() {
    return S().kind;
}

void Audio::Play(std::string_view name, float volume, float pitch) {
    AudioState& s = S();
    if (!CheckKnownEffect(name)) return;
    // A one-shot refused here is dropped without a record entry, whereas a loop is remembered for
    // later. Pause is not tested, so one-shots still play during it.
    if (!s.sound || s.suspended) return;
    volume = CleanVolume(volume);
    pitch = CleanPitch(pitch);
    EnsureEffect(name);
    if (s.backend) s.backend->PlayOnce(std::string(name), volume * s.master, pitch);
    Record(AudioEvent::Kind::Play, name, volume, pitch);
}

void Audio::StartLoop(std::string_view name, float volume, float pitch) {
    AudioState& s = S();
    if (!CheckKnownEffect(name)) return;
    volume = CleanVolume(volume);
    pitch = CleanPitch(pitch);
    EnsureEffect(name);
    auto it = s.loops.find(name);
    if (it == s.loops.end()) {
        // Entered as not audible, so Refresh starts and records it, or leaves it waiting while
        // sound is off or the game is paused.
        s.loops.emplace(std::string(name), LoopWish{volume, pitch, false});
    } else {
        it->second.volume = volume;
        it->second.pitch = pitch;
        if (it->second.audible && s.backend)
            s.backend->StartLoop(it->first, volume * s.master, pitch);
    }
    Refresh();
}

void Audio::StopLoop(std::string_view name) {
    AudioState& s = S();
    auto it = s.loops.find(name);
    if (it == s.loops.end()) return;
    if (it->second.audible) {
        if (s.backend) s.backend->StopLoop(it->first);
        Record(AudioEvent::Kind::LoopStop, it->first, it->second.volume, it->second.pitch);
    }
    // The wish goes too, so switching sound on or ending a pause does not bring the loop back.
    s.loops.erase(it);
}

bool Audio::IsLoopWanted(std::string_view name) {
    return S().loops.find(name) != S().loops.end();
}

bool Audio::IsLoopAudible(std::string_view name) {
    auto it = S().loops.find(name);
    return it != S().loops.end() && it->second.audible && !S().suspended;
}

bool Audio::DefineMusic(std::string_view name, std::string_view scoreText) {
    AudioState& s = S();
    MusicScore score;
    std::string error;
    if (name.empty()) {
        Log::Error("audio: a music track needs a name");
        return false;
    }
    // Parsed into a local, so a faulty score leaves an earlier track of the same name as it was.
    if (!ParseMusicScore(scoreText, score, error)) {
        Log::Error("audio: music \"" + std::string(name) + "\": " + error);
        return false;
    }
    const bool playing = s.musicAudible && s.musicTrack == name;
    // musicAudible stays set, so AddTrack starts the loop again with the new clip, below or when
    // the queued rendering is finished.
    if (playing && s.backend) s.backend->StopLoop(s.musicTrack);
    s.tracks[std::string(name)] = std::move(score);
    const bool queued =
        std::find(s.tracksToMake.begin(), s.tracksToMake.end(), name) != s.tracksToMake.end();
    // The renderer works on the front entry, so its half-made clip of the old score is thrown
    // away. A track further back needs nothing, as MakeClips looks up its score when its turn
    // comes.
    if (queued && s.tracksToMake.front() == name) s.rendering.reset();  // the score changed
    if (s.backend && !queued) AddTrack(RenderMusic(s.tracks[std::string(name)], std::string(name)));
    return true;
}

void Audio::StartMusic(std::string_view name, float volume) {
    AudioState& s = S();
    if (s.tracks.find(name) == s.tracks.end()) {
        WarnOnce("music:" + std::string(name),
                 "audio: no music track named \"" + std::string(name) + "\"");
        return;
    }
    volume = CleanVolume(volume);
    // A different track is stopped and recorded first. The same track goes on, and a new volume is
    // sent without another MusicStart entry.
    if (s.musicTrack != name) StopMusic();
    s.musicTrack = std::string(name);
    if (s.musicAudible && s.musicVolume != volume && s.backend)
        s.backend->StartLoop(s.musicTrack, volume * s.master, 1.0f);
    s.musicVolume = volume;
    Refresh();
}

void Audio::StopMusic() {
    AudioState& s = S();
    if (s.musicTrack.empty()) return;
    if (s.musicAudible) {
        s.musicAudible = false;
        if (s.backend) s.backend->StopLoop(s.musicTrack);
        Record(AudioEvent::Kind::MusicStop, s.musicTrack, s.musicVolume, 1.0f);
    }
    s.musicTrack.clear();
}

const std::string& Audio::musicTrack() {
    return S().musicTrack;
}
bool Audio::IsMusicAudible() {
    return S().musicAudible && !S().suspended;
}

void Audio::SetSoundEnabled(bool on) {
    S().sound = on;
    Refresh();
}
bool Audio::soundEnabled() {
    return S().sound;
}

void Audio::SetMusicEnabled(bool on) {
    S().music = on;
    Refresh();
}
bool Audio::musicEnabled() {
    return S().music;
}

void Audio::SetVibrationEnabled(bool on) {
    S().vibration = on;
}
bool Audio::vibrationEnabled() {
    return S().vibration;
}

void Audio::SetMasterVolume(float volume) {
    // A value that is not finite is ignored and the old volume stays, unlike CleanVolume, which
    // turns it into 1.
    if (!std::isfinite(volume)) return;
    S().master = std::clamp(volume, 0.0f, 1.0f);
    ReaimAudible();
}
float Audio::masterVolume() {
    return S().master;
}

void Audio::SetPaused(bool paused) {
    S().paused = paused;
    Refresh();
}
bool Audio::paused() {
    return S().paused;
}

void Audio::SetSuspended(bool suspended) {
    AudioState& s = S();
    if (s.suspended == suspended) return;
    s.suspended = suspended;
    if (s.backend) s.backend->SetSuspended(suspended);
}
bool Audio::suspended() {
    return S().suspended;
}

void Audio::Vibrate(int milliseconds) {
    AudioState& s = S();
    if (!s.vibration) return;
    // Zero and negative lengths become 1 ms, and 5000 becomes 1000.
    milliseconds = std::clamp(milliseconds, 1, 1000);
#if defined(__EMSCRIPTEN__)
    floe_vibrate(milliseconds);
#endif
    // Recorded on every platform, although the vibration itself is requested just in the browser
    // build.
    Record(AudioEvent::Kind::Vibrate, "", 1.0f, 1.0f, milliseconds);
}

bool Audio::IsKnownSound(std::string_view name) {
    return IsEffect(name) || S().tracks.count(name) > 0;
}

const std::vector<AudioEvent>& Audio::record() {
    return S().record;
}

std::vector<AudioEvent> Audio::TakeRecord() {
    std::vector<AudioEvent> out;
    out.swap(S().record);
    return out;
}

std::string Audio::ContextState() {
    return S().backend ? S().backend->ContextState() : "none";
}

}  // namespace floe
