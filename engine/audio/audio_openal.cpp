// OpenAL: the desktop's sound device, and WebAudio in the browser through emscripten's OpenAL.
// One-shots share a small pool of sources (the oldest is taken over when all are busy); each
// loop has a source of its own.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.hpp"

#if defined(FLOE_AUDIO_OPENAL)

#include <AL/al.h>
#include <AL/alc.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

namespace floe::audio_detail {

#if defined(__EMSCRIPTEN__)
// Browsers keep an audio context suspended until a user gesture. Resume every OpenAL context
// inside touch/click/key handlers (capture phase, so it runs before the canvas swallows the
// event), suspend them while the page is hidden and resume them when it comes back.
// Module.floeAudioState() tells the page (and its tests) how the context stands.
// clang-format off
EM_JS(void, floe_audio_install_unlock, (), {
  if (Module.floeAudioInstalled) return;
  Module.floeAudioInstalled = true;
  const contexts = function() {
    // The list is rebuilt on each call, so a context created after the handlers were installed is
    // still found. Without an AL object the list is empty and the callers do nothing.
    const out = [];
    if (typeof AL !== 'undefined' && AL.contexts)
      for (const id in AL.contexts) if (AL.contexts[id] && AL.contexts[id].audioCtx) out.push(AL.contexts[id].audioCtx);
    return out;
  };
  let unlocked = false;
  const resume = function() {
    // A key or touch event that arrives while the page is hidden must not undo the suspend made by
    // the visibility handler.
    if (document.visibilityState === 'hidden') return;
    contexts().forEach(function(ac) {
      // The unlocked flag is set once resume() has succeeded. A refusal is swallowed and leaves
      // the flag alone, so the next gesture simply tries again.
      if (ac.state === 'suspended') ac.resume().then(function() { unlocked = true; }, function() {});
      else if (ac.state === 'running') unlocked = true;
    });
  };
  ['touchstart', 'touchend', 'pointerup', 'mousedown', 'click', 'keydown'].forEach(function(type) {
    window.addEventListener(type, resume, {capture: true, passive: true});
  });
  document.addEventListener('visibilitychange', function() {
    // Coming back resumes contexts only after a gesture has unlocked sound once; before that the
    // browser would refuse anyway.
    if (document.visibilityState === 'hidden') contexts().forEach(function(ac) { if (ac.state === 'running') ac.suspend(); });
    else if (unlocked) resume();
  });
  window.addEventListener('pageshow', function() { if (unlocked) resume(); });
  Module.floeAudioState = function() {
    const list = contexts();
    return list.length ? list[0].state : 'none';
  };
});
// clang-format on
// 0 none, 1 suspended, 2 running, 3 closed.
// clang-format off
EM_JS(int, floe_audio_state, (), {
  if (typeof Module.floeAudioState !== 'function') return 0;
  const s = Module.floeAudioState();
  return s === 'suspended' ? 1 : s === 'running' ? 2 : s === 'closed' ? 3 : 0;
});
// clang-format on
#endif

namespace {

constexpr int kVoices = 12;

// Owns the device, the context, the pooled sources, the loop sources and the buffers. Open must
// succeed before the sound calls are used. When it fails halfway, the destructor frees whatever
// had been created by then.
class OpenAlBackend final : public AudioBackend {
  public:
    bool Open(std::string& error) {
        device_ = alcOpenDevice(nullptr);
        if (!device_) {
            error = "no OpenAL sound device could be opened";
            return false;
        }
        // The context has to be current before sources are generated, because the al* calls act on
        // the current context.
        context_ = alcCreateContext(device_, nullptr);
        if (!context_ || !alcMakeContextCurrent(context_)) {
            error = "the OpenAL device gave no context";
            return false;
        }
        voices_.resize(kVoices);
        alGenSources(kVoices, voices_.data());
        if (alGetError() != AL_NO_ERROR) {
            // The ids in the vector were not filled in by a failed alGenSources, so they are
            // dropped before the destructor could try to delete them.
            voices_.clear();
            error = "the OpenAL device gave no sources";
            return false;
        }
        for (ALuint v : voices_) Prepare(v);
#if defined(__EMSCRIPTEN__)
        floe_audio_install_unlock();
#endif
        return true;
    }

    ~OpenAlBackend() override {
        if (context_) {
            // Sources go before buffers, since OpenAL refuses to delete a buffer still attached to
            // a source. The context is made non-current before it is destroyed, and the device is
            // closed last.
            for (auto& [name, src] : loops_) Release(src);
            for (ALuint v : voices_) Release(v);
            for (auto& [name, buf] : buffers_) alDeleteBuffers(1, &buf);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context_);
        }
        if (device_) alcCloseDevice(device_);
    }

    void AddClip(const SoundClip& clip) override {
        // An empty clip is ignored, and a buffer already stored under that name stays in use.
        if (clip.samples.empty()) return;
        auto it = buffers_.find(clip.name);
        if (it != buffers_.end()) {
            // A playing source would block the deletion, so the old buffer is first taken off the
            // voices and loops. Sounds using the old clip stop here.
            Detach(it->second);
            alDeleteBuffers(1, &it->second);
            buffers_.erase(it);
        }
        ALuint buf = 0;
        alGenBuffers(1, &buf);
        alBufferData(buf, AL_FORMAT_MONO16, clip.samples.data(),
                     static_cast<ALsizei>(clip.samples.size() * sizeof(int16_t)), clip.sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            // After a failed upload the name has no buffer, so later PlayOnce and StartLoop calls
            // for it return without a sound.
            alDeleteBuffers(1, &buf);
            return;
        }
        buffers_[clip.name] = buf;
    }

    void PlayOnce(const std::string& name, float gain, float pitch) override {
        ALuint buf = Buffer(name);
        // A one-shot asked for during a suspend is dropped, not queued; a loop started then is
        // kept for later in held_.
        if (!buf || voices_.empty() || suspended_) return;
        ALuint voice = 0;
        for (ALuint v : voices_) {
            ALint state = 0;
            alGetSourcei(v, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING && state != AL_PAUSED) {
                voice = v;
                break;
            }
        }
        if (!voice) {  // all busy: take over the one started longest ago
            // next_ counts takeovers and not starts: with 12 voices the first takeover uses index
            // 0, the twelfth index 11 and the thirteenth index 0 again.
            voice = voices_[next_ % voices_.size()];
            ++next_;
        }
        // A source must be stopped before its buffer can be exchanged.
        alSourceStop(voice);
        alSourcei(voice, AL_BUFFER, static_cast<ALint>(buf));
        alSourcei(voice, AL_LOOPING, AL_FALSE);
        alSourcef(voice, AL_GAIN, gain);
        alSourcef(voice, AL_PITCH, pitch);
        alSourcePlay(voice);
    }

    void StartLoop(const std::string& name, float gain, float pitch) override {
        ALuint buf = Buffer(name);
        if (!buf) return;
        auto it = loops_.find(name);
        // A source is created only for a loop not yet running. For an existing one just gain and
        // pitch change below, so it goes on from its current position.
        if (it == loops_.end()) {
            ALuint src = 0;
            alGenSources(1, &src);
            if (alGetError() != AL_NO_ERROR) return;
            Prepare(src);
            alSourcei(src, AL_BUFFER, static_cast<ALint>(buf));
            alSourcei(src, AL_LOOPING, AL_TRUE);
            it = loops_.emplace(name, src).first;
        }
        alSourcef(it->second, AL_GAIN, gain);
        alSourcef(it->second, AL_PITCH, pitch);
        ALint state = 0;
        alGetSourcei(it->second, AL_SOURCE_STATE, &state);
        if (suspended_) {
            // A loop started during a suspend is put on the list that SetSuspended(false) plays.
            // One that is already paused was put there when the suspend began.
            if (state != AL_PAUSED) held_.push_back(it->second);
        } else if (state != AL_PLAYING) {
            alSourcePlay(it->second);
        }
    }

    void StopLoop(const std::string& name) override {
        auto it = loops_.find(name);
        if (it == loops_.end()) return;
        // The id has to leave held_ before the source is deleted, or lifting a suspend would play
        // a source that no longer exists.
        std::erase(held_, it->second);
        Release(it->second);
        loops_.erase(it);
    }

    void SetSuspended(bool suspended) override {
        // Repeated calls with the same value change nothing, so callers need not track the state.
        if (suspended == suspended_) return;
        suspended_ = suspended;
        if (suspended) {
            auto hold = [this](ALuint src) {
                ALint state = 0;
                alGetSourcei(src, AL_SOURCE_STATE, &state);
                // Only sources playing at this moment are paused and remembered. A one-shot that
                // had finished stays stopped and is not replayed when the suspend ends.
                if (state == AL_PLAYING) {
                    alSourcePause(src);
                    held_.push_back(src);
                }
            };
            for (ALuint v : voices_) hold(v);
            for (auto& [name, src] : loops_) hold(src);
        } else {
            for (ALuint src : held_) alSourcePlay(src);
            held_.clear();
        }
    }

    std::string ContextState() const override {
#if defined(__EMSCRIPTEN__)
        switch (floe_audio_state()) {
            case 1:
                return "suspended";
            case 2:
                return "running";
            case 3:
                return "closed";
            default:
                return "none";
        }
#else
        return "running";
#endif
    }

  private:
    static void Prepare(ALuint src) {
        // Placing the source at the listener with no rolloff removes distance from the mix, so
        // loudness depends on AL_GAIN alone.
        alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(src, AL_POSITION, 0, 0, 0);
        alSourcef(src, AL_ROLLOFF_FACTOR, 0);
    }
    static void Release(ALuint& src) {
        alSourceStop(src);
        // Detaching the buffer lets it be deleted or reused once the source is gone.
        alSourcei(src, AL_BUFFER, 0);
        alDeleteSources(1, &src);
    }
    ALuint Buffer(const std::string& name) const {
        auto it = buffers_.find(name);
        // OpenAL reserves 0 for "no buffer", so it can stand for an unknown name.
        return it == buffers_.end() ? 0 : it->second;
    }
    // Takes a buffer off every source that holds it, so that it can be deleted.
    void Detach(ALuint buf) {
        auto detach = [buf](ALuint src) {
            ALint current = 0;
            alGetSourcei(src, AL_BUFFER, &current);
            if (static_cast<ALuint>(current) == buf) {
                alSourceStop(src);
                alSourcei(src, AL_BUFFER, 0);
            }
        };
        for (ALuint v : voices_) detach(v);
        for (auto& [name, src] : loops_) detach(src);
    }

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    std::vector<ALuint> voices_;
    size_t next_ = 0;
    std::map<std::string, ALuint> buffers_;
    std::map<std::string, ALuint> loops_;
    // Sources to play when the suspend is lifted: those paused by it and the loops started during
    // it.
    std::vector<ALuint> held_;
    bool suspended_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> OpenOpenAlBackend(std::string& error) {
    auto backend = std::make_unique<OpenAlBackend>();
    // Returning null destroys the backend, which releases a device or context that Open had
    // already obtained.
    if (!backend->Open(error)) return nullptr;
    return backend;
}

}  // namespace floe::audio_detail

#else  // no OpenAL in this build

namespace floe::audio_detail {

std::unique_ptr<AudioBackend> OpenOpenAlBackend(std::string& error) {
    // Reported in the same way as a device that fails to open, so the caller needs one path for
    // both.
    error = "this build has no OpenAL";
    return nullptr;
}

}  // namespace floe::audio_detail

#endif
