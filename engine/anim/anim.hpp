#pragma once
// Keyframe animation: a small clip in scene data that drives its own object's local position,
// scale, Euler rotation and colour / alpha, with events that call a public operation of a
// component on the same object by name (as event hooks do).
//
//   {"type": "KeyframeAnimation", "durationSeconds": 1.2, "loop": false, "playOnEnable": true,
//    "positionKeys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1.2, "value": [0, 1.5, 0]}],
//    "alphaKeys":    [{"time": 0.8, "value": 1}, {"time": 1.2, "value": 0}],
//    "events":       [{"time": 1.2, "component": "AnimEvents", "method": "DestroyObject"}]}
//
// Keys are interpolated linearly, held flat before the first key and after the last; a property
// without keys is left alone. Colour and alpha go to the `color` field (a colour) of a sibling
// component, found through the type registry: the one named by `colorComponent`, or else the
// first component of the object that has such a field (Image, Text, MeshRenderer, ...). The
// value passes through the registry's 8-bit colour form, so channels land on multiples of 1/255.
// Time is game time; the clip advances in the frame step.
#include <string>
#include <vector>

#include "engine/data/data.hpp"

namespace floe {

// Data: {"time": seconds, "value": ...}. Keys may come in any order; they are sorted on load.
struct Vec3Key {
    float time = 0;
    Vec3 value{0};
};
struct ColorKey {
    float time = 0;
    Color value;
};
struct FloatKey {
    float time = 0;
    float value = 0;
};
// Calls `component`.`method`(args) on the animation's own object when the clip passes `time`.
// Data: {"time": 1.2, "component": "AnimEvents", "method": "DestroyObject", "args": []}.
struct AnimEvent {
    float time = 0;
    std::string component;
    std::string method;
    std::vector<Json> args;
};

template <>
struct FieldTraits<Vec3Key> {
    static const char* Label() { return "vector key"; }
    static bool Read(const Json& j, Vec3Key& v, LoadContext& ctx);
    static Json Write(const Vec3Key& v);
};
template <>
struct FieldTraits<ColorKey> {
    static const char* Label() { return "colour key"; }
    static bool Read(const Json& j, ColorKey& v, LoadContext& ctx);
    static Json Write(const ColorKey& v);
};
template <>
struct FieldTraits<FloatKey> {
    static const char* Label() { return "float key"; }
    static bool Read(const Json& j, FloatKey& v, LoadContext& ctx);
    static Json Write(const FloatKey& v);
};
// Checks at load time that the component type is registered and has the operation with that
// many arguments.
template <>
struct FieldTraits<AnimEvent> {
    static const char* Label() { return "animation event"; }
    static bool Read(const Json& j, AnimEvent& v, LoadContext& ctx);
    static Json Write(const AnimEvent& v);
};

// Value of a key list at time t (keys sorted by time, at least one).
Vec3 SampleKeys(const std::vector<Vec3Key>& keys, float t);
Color SampleKeys(const std::vector<ColorKey>& keys, float t);
float SampleKeys(const std::vector<FloatKey>& keys, float t);

class KeyframeAnimation : public Component {
  public:
    FLOE_COMPONENT(KeyframeAnimation)

    float durationSeconds = 1;  // length of the clip; <= 0 (or NaN) refuses to play, logged
    bool loop = false;          // wrap to the start at the end, firing the events each round
    bool playOnEnable = true;   // plays from the start each time the object becomes active
    std::vector<Vec3Key> positionKeys;  // local position
    std::vector<Vec3Key> scaleKeys;     // local scale
    std::vector<Vec3Key>
        rotationKeys;                 // local Euler angles in degrees (no wrapping: 0 -> 360 turns)
    std::vector<ColorKey> colorKeys;  // whole colour of the colour target
    std::vector<FloatKey> alphaKeys;  // alpha only; applied after colorKeys
    std::string colorComponent;       // type name of the colour target; empty = first found
    std::vector<AnimEvent> events;

    // Plays from the start (also when already playing); the first key values apply at once.
    void Play();
    // Stops where it is; the animated values stay as they are.
    void Stop();
    bool isPlaying() const { return playing_; }
    // Seconds into the clip.
    float timeSeconds() const { return time_; }
    // Applies the key values at clip time t (no events).
    void Sample(float t);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    static void Describe(TypeBuilder<KeyframeAnimation>& t);

  private:
    // Fires events in (from, to], or [from, to] when `inclusiveFrom`; false if this component
    // was stopped, restarted or destroyed by one of them.
    bool FireEvents(float from, float to, bool inclusiveFrom);
    Component* ColorTarget();
    void SortKeys();

    bool playing_ = false;
    bool atStart_ = false;  // nothing fired yet in this round (events at 0 still due)
    float time_ = 0;
    unsigned playSerial_ = 0;
    bool warnedColor_ = false;
};

void RegisterAnimComponents(TypeRegistry& registry);

}  // namespace floe
