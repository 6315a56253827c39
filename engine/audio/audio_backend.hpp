#pragma once
// Inside engine/audio only: what a playing backend does. The service in audio.cpp decides what
// is audible; a backend only starts and stops sounds by name.
#include <memory>
#include <string>

#include "engine/audio/audio.hpp"

namespace floe::audio_detail {

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    // Makes a clip playable under its name (replacing one of the same name).
    virtual void AddClip(const SoundClip& clip) = 0;
    // gain already includes the master volume.
    virtual void PlayOnce(const std::string& name, float gain, float pitch) = 0;
    // Starts or re-aims a loop; a loop of the same name keeps its place.
    virtual void StartLoop(const std::string& name, float gain, float pitch) = 0;
    virtual void StopLoop(const std::string& name) = 0;
    // Holds or continues everything that plays.
    virtual void SetSuspended(bool suspended) = 0;
    virtual std::string ContextState() const { return "running"; }
};

// Opens the OpenAL device, or returns null with `error` set (no device, or not in this build).
std::unique_ptr<AudioBackend> OpenOpenAlBackend(std::string& error);

}  // namespace floe::audio_detail
