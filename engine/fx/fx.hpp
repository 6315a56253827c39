#pragma once
// Particle effects: a ParticleSystem component emits particles from its object, and the FxSystem
// moves them in the frame (game time). Particles live in world space once emitted (moving the
// emitter does not drag them) and are kept in flat arrays that the renderer reads.
//
// Emission follows a cycle of `duration` seconds: bursts fire when the cycle clock passes their
// time, the rate emits continuously; a looping system starts the next cycle, a one-shot stops
// emitting and counts as playing until its last particle dies.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/data.hpp"

namespace floe {

// Where particles are born and which way they fly.
//   Point:  at the object's position, in a random direction.
//   Sphere: inside a sphere of shapeRadius, flying outwards from its centre.
//   Cone:   on a disc of shapeRadius across the object's +Z, flying within shapeAngle of +Z.
enum class ParticleShape { Point, Sphere, Cone };
template <>
struct EnumNames<ParticleShape> {
    static constexpr std::array<std::pair<const char*, int>, 3> entries{
        {{"Point", 0}, {"Sphere", 1}, {"Cone", 2}}};
};

// `count` particles at once when the cycle clock reaches `time` (seconds into the cycle).
// Data: {"time": 0.0, "count": 12}.
struct ParticleBurst {
    float time = 0;
    int count = 0;
    bool operator==(const ParticleBurst&) const = default;
};
template <>
struct FieldTraits<ParticleBurst> {
    static const char* Label() { return "burst"; }
    static bool Read(const Json& j, ParticleBurst& v, LoadContext& ctx);
    static Json Write(const ParticleBurst& v);
};

class ParticleSystem : public Component {
  public:
    FLOE_COMPONENT(ParticleSystem)

    // Scene data. Negative or NaN values are treated as 0 (and logged once) rather than trusted.
    bool looping = true;
    float duration = 5;       // seconds of one emission cycle
    bool playOnAwake = true;  // starts playing each time the object becomes active
    float emissionRate = 10;  // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    float startLifetime = 1;  // seconds each particle lives
    float startSpeed = 5;     // units per second at birth
    float startSize = 1;      // diameter in units
    Color startColor;         // colour at birth...
    Color endColor;           // ...blended linearly to this at death (alpha included)
    Vec3 gravity{0, 0, 0};    // world acceleration in units/s^2, e.g. [0, -9.81, 0]
    ParticleShape shape = ParticleShape::Cone;
    float shapeRadius = 0;    // units
    float shapeAngle = 25;    // cone half-angle in degrees
    int maxParticles = 1000;  // births beyond this many live particles are dropped
    int randomSeed = 1;       // each system has its own random stream (game randomness untouched)

    // Starts emitting from the start of the cycle unless it is emitting already (a finished
    // one-shot starts again). Live particles stay.
    void Play();
    // Stops emitting; live particles finish their lives. IsPlaying() is false at once.
    void Stop();
    // Removes every particle and plays from the start of the cycle.
    void Restart();
    // Emitting, or a finished one-shot whose particles are still alive.
    bool IsPlaying() const { return state_ != State::Stopped; }
    // Playing, or particles still alive.
    bool IsAlive() const { return IsPlaying() || !ages_.empty(); }
    // Removes every particle (emission state unchanged).
    void Clear();
    // Emits `count` particles now (capped by maxParticles), whether playing or not.
    void Emit(int count);

    // Read-only particle data for the renderer, all of length particleCount(), world space.
    size_t particleCount() const { return ages_.size(); }
    const std::vector<Vec3>& positions() const { return positions_; }    // units
    const std::vector<Vec3>& velocities() const { return velocities_; }  // units/s
    const std::vector<float>& ages() const { return ages_; }             // seconds since birth
    const std::vector<float>& lifetimes() const { return lifetimes_; }   // seconds
    const std::vector<float>& sizes() const { return sizes_; }           // diameter in units
    const std::vector<Color>& colors() const { return colors_; }
    // Seconds into the current emission cycle.
    float cycleTime() const { return cycleTime_; }

    // Advances by `seconds` of game time: ages, moves and retires particles, then emits.
    void Simulate(float seconds);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    static void Describe(TypeBuilder<ParticleSystem>& t);

  private:
    enum class State { Stopped, Emitting, Finishing };
    void EmitOne();
    float NextRandom();  // [0, 1)
    void CheckData();

    State state_ = State::Stopped;
    float cycleTime_ = 0;
    float emitCarry_ = 0;  // fraction of a particle owed by the rate
    uint32_t rng_ = 1;
    bool warned_ = false;
    std::vector<Vec3> positions_;
    std::vector<Vec3> velocities_;
    std::vector<float> ages_;
    std::vector<float> lifetimes_;
    std::vector<float> sizes_;
    std::vector<Color> colors_;
};

// Simulates every enabled ParticleSystem of the world after the tweens (LateOrder 300), so that
// emitters are where the frame left them.
class FxSystem final : public WorldSystem {
  public:
    void OnLateFrame(World& world, float deltaSeconds) override;
    int LateOrder() const override { return 300; }
    // Systems being simulated (enabled and active), in the order they were enabled.
    const std::vector<ParticleSystem*>& systems() const { return systems_; }
    void Add(ParticleSystem* system);
    void Remove(ParticleSystem* system);

  private:
    std::vector<ParticleSystem*> systems_;
};

void RegisterFxComponents(TypeRegistry& registry);

}  // namespace floe
