/*
 * Emits, ages and moves particles once per late frame. OnEnable puts a system into the FxSystem
 * list, OnLateFrame calls Simulate on what is listed, and OnDisable takes it out again. Simulate
 * first retires and moves live particles, then emits new ones through Emit and EmitOne, which
 * append to six parallel arrays. Awake seeds the random state that EmitOne draws from.
 */
#include "engine/fx/fx.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace floe {

// ---------------------------------------------------------------------------------------------
// Data

bool FieldTraits<ParticleBurst>::Read(const Json& j, ParticleBurst& v, LoadContext& ctx) {
    if (!j.is_object() || !j.contains("time") || !j.contains("count"))
        return ctx.Error("expected a burst {\"time\": seconds, \"count\": n}, got " + j.dump());
    // Parsing goes into a local, so a burst that fails halfway leaves v as it was.
    ParticleBurst out;
    if (!FieldTraits<float>::Read(j["time"], out.time, ctx)) return false;
    if (!FieldTraits<int>::Read(j["count"], out.count, ctx)) return false;
    // The negated form also refuses NaN, which a test for time < 0 would let through.
    if (!(out.time >= 0)) return ctx.Error("expected a burst time >= 0, got " + j["time"].dump());
    if (out.count < 0) return ctx.Error("expected a burst count >= 0, got " + j["count"].dump());
    v = out;
    return true;
}

Json FieldTraits<ParticleBurst>::Write(const ParticleBurst& v) {
    return Json{{"time", FieldTraits<float>::Write(v.time)}, {"count", v.count}};
}

// ---------------------------------------------------------------------------------------------
// ParticleSystem

namespace {

float NonNegative(float v) {
    return v > 0 ? v : 0;
}  // NaN -> 0

}  // namespace

void ParticleSystem::Describe(TypeBuilder<ParticleSystem>& t) {
    t.Field("looping", &ParticleSystem::looping)
        .Field("duration", &ParticleSystem::duration)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("emissionRate", &ParticleSystem::emissionRate)
        .Field("bursts", &ParticleSystem::bursts)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("endColor", &ParticleSystem::endColor)
        .Field("gravity", &ParticleSystem::gravity)
        .Field("shape", &ParticleSystem::shape)
        .Field("shapeRadius", &ParticleSystem::shapeRadius)
        .Field("shapeAngle", &ParticleSystem::shapeAngle)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("randomSeed", &ParticleSystem::randomSeed);
    t.Method("Play", &ParticleSystem::Play)
        .Method("Stop", &ParticleSystem::Stop)
        .Method("Restart", &ParticleSystem::Restart)
        .Method("Clear", &ParticleSystem::Clear)
        .Method("Emit", &ParticleSystem::Emit);
}

void ParticleSystem::Awake() {
    // Equal seeds give equal streams, and a negative one wraps to a large unsigned value. Restart
    // does not reseed, so a replay continues the stream instead of repeating it.
    rng_ = static_cast<uint32_t>(randomSeed);
    if (rng_ == 0) rng_ = 0x9e3779b9u;  // xorshift never leaves 0
}

void ParticleSystem::OnEnable() {
    world().System<FxSystem>().Add(this);
    if (playOnAwake) Restart();
}

void ParticleSystem::OnDisable() {
    if (FxSystem* fx = world().FindSystem<FxSystem>()) fx->Remove(this);
    Clear();
    state_ = State::Stopped;
}

void ParticleSystem::Play() {
    // Only Emitting is turned away: from Finishing the cycle starts over while the old particles
    // live on.
    if (state_ == State::Emitting) return;
    CheckData();
    state_ = State::Emitting;
    cycleTime_ = 0;
    emitCarry_ = 0;
}

void ParticleSystem::Stop() {
    state_ = State::Stopped;
}

void ParticleSystem::Restart() {
    Clear();
    state_ = State::Stopped;
    Play();
}

// Index i is the same particle in all six arrays, so they have to be emptied together.
void ParticleSystem::Clear() {
    positions_.clear();
    velocities_.clear();
    ages_.clear();
    lifetimes_.clear();
    sizes_.clear();
    colors_.clear();
}

// The size is read again on each pass, so the cap holds inside a burst: with 995 alive and a cap
// of 1000, Emit(12) adds 5.
void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count && static_cast<int>(ages_.size()) < maxParticles; ++i) EmitOne();
}

// Values that data could make nonsensical are clamped, and said once.
void ParticleSystem::CheckData() {
    // This only logs; the clamping happens where the values are used. warned_ is tested before the
    // loop and set inside it, so one pass names all the bad fields and later passes stay silent.
    if (warned_) return;
    const std::pair<const char*, float> values[] = {
        {"duration", duration},           {"emissionRate", emissionRate},
        {"startLifetime", startLifetime}, {"startSpeed", startSpeed},
        {"startSize", startSize},         {"shapeRadius", shapeRadius},
        {"shapeAngle", shapeAngle}};
    for (auto& [name, value] : values)
        if (!(value >= 0)) {
            Log::Warning(gameObject().Path() + ": ParticleSystem." + name +
                         ": expected a value >= 0, got " + std::to_string(value) + "; using 0");
            warned_ = true;
        }
}

float ParticleSystem::NextRandom() {
    // xorshift32: small, fast and private to this system.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, and the largest result is 16777215/16777216, so 1 is
    // never returned.
    return static_cast<float>(rng_ >> 8) * (1.f / 16777216.f);
}

void ParticleSystem::EmitOne() {
    if (!(startLifetime > 0)) return;  // it would die before anyone saw it
    constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
    const float radius = NonNegative(shapeRadius);
    Vec3 offset{0}, direction{0, 0, 1};
    auto randomUnit = [&] {
        float z = 2 * NextRandom() - 1;
        float phi = kTwoPi * NextRandom();
        float s = std::sqrt(std::max(0.f, 1 - z * z));
        return Vec3(s * std::cos(phi), s * std::sin(phi), z);
    };
    switch (shape) {
        case ParticleShape::Point:
            direction = randomUnit();
            break;
        case ParticleShape::Sphere:
            direction = randomUnit();
            // Volume grows with the cube of the distance, so the cube root fills the sphere
            // evenly: a draw of 0.125 lands at half the radius.
            offset = direction * (radius * std::cbrt(NextRandom()));
            break;
        case ParticleShape::Cone: {
            // Disc across +Z; a particle born at the rim leaves at the full cone angle, one at
            // the centre straight ahead, so the spray opens like a cone from the disc.
            //        \  |  /
            //         \ | /      angle at the rim
            //     -----=====-----  disc of shapeRadius
            const float halfAngle = glm::radians(std::min(NonNegative(shapeAngle), 180.f));
            const float phi = kTwoPi * NextRandom();
            float theta;
            if (radius > 0) {
                // The square root spreads births evenly over the disc's area. A draw of 0.25 gives
                // rho 0.5, which at shapeAngle 25 means leaving at 12.5 degrees.
                float rho = std::sqrt(NextRandom());
                offset = Vec3(std::cos(phi), std::sin(phi), 0) * (radius * rho);
                theta = halfAngle * rho;
            } else {
                // Uniform over the cap's solid angle.
                float cosTheta = 1 - NextRandom() * (1 - std::cos(halfAngle));
                theta = std::acos(std::clamp(cosTheta, -1.f, 1.f));
            }
            direction = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                         std::cos(theta)};
            break;
        }
    }
    const Transform& t = transform();
    const Quat rotation = t.rotation();
    // Offset and direction were built around local +Z; the object's rotation is applied once, at
    // birth.
    positions_.push_back(t.position() + rotation * offset);
    velocities_.push_back(rotation * direction * NonNegative(startSpeed));
    ages_.push_back(0);
    lifetimes_.push_back(startLifetime);
    sizes_.push_back(NonNegative(startSize));
    colors_.push_back(startColor);
}

void ParticleSystem::Simulate(float seconds) {
    if (!(seconds > 0)) return;
    // Age, retire, move.
    for (size_t i = 0; i < ages_.size();) {
        float age = ages_[i] + seconds;
        if (age >= lifetimes_[i]) {
            // The last particle fills the gap, which avoids shifting the arrays but changes their
            // order. i is not advanced, because the particle moved into this slot still has to be
            // aged.
            size_t last = ages_.size() - 1;
            positions_[i] = positions_[last];
            velocities_[i] = velocities_[last];
            ages_[i] = ages_[last];
            lifetimes_[i] = lifetimes_[last];
            sizes_[i] = sizes_[last];
            colors_[i] = colors_[last];
            positions_.pop_back();
            velocities_.pop_back();
            ages_.pop_back();
            lifetimes_.pop_back();
            sizes_.pop_back();
            colors_.pop_back();
            continue;
        }
        ages_[i] = age;
        // Velocity changes before position, so this step already uses the new speed. Gravity is
        // read from the field each time, so changing it bends the path of live particles.
        velocities_[i] += gravity * seconds;
        positions_[i] += velocities_[i] * seconds;
        colors_[i] = Lerp(startColor, endColor, age / lifetimes_[i]);
        ++i;
    }

    if (state_ == State::Finishing && ages_.empty()) state_ = State::Stopped;
    if (state_ != State::Emitting) return;

    // Emit over the cycle window [from, to), wrapping for looping systems. A one-shot's last
    // window includes its end, so a burst at exactly `duration` still fires.
    const float cycle = NonNegative(duration);
    const float rate = NonNegative(emissionRate);
    float from = cycleTime_;
    float to = cycleTime_ + seconds;
    for (int round = 0; round < 64; ++round) {
        // With a looping duration of 5, a clock at 4.9 and a step of 0.3, the first round covers
        // [4.9, 5) and the second [0, 0.2), leaving the clock at 0.2. A duration of 0 never wraps.
        const bool wraps = cycle > 0 && to >= cycle;
        const float windowEnd = wraps ? cycle : to;
        const bool last = wraps && !looping;
        for (const ParticleBurst& b : bursts)
            if (b.time >= from && (b.time < windowEnd || (last && b.time <= cycle))) Emit(b.count);
        // At rate 10, steps of 0.06 bring the carry to 0.6, then 1.2, which emits 1 and keeps 0.2.
        // Whole particles are subtracted even if the cap drops them, so no backlog builds up.
        emitCarry_ += rate * (windowEnd - from);
        int n = static_cast<int>(emitCarry_);
        emitCarry_ -= static_cast<float>(n);
        Emit(n);
        if (!wraps) {
            cycleTime_ = to;
            return;
        }
        if (last) {
            cycleTime_ = cycle;
            state_ = ages_.empty() ? State::Stopped : State::Finishing;
            return;
        }
        from = 0;
        to -= cycle;
    }
    cycleTime_ = 0;  // a frame longer than 64 cycles: drop the rest rather than stall
}

// ---------------------------------------------------------------------------------------------
// FxSystem

void FxSystem::Add(ParticleSystem* system) {
    // A second entry would simulate the same system twice per frame.
    if (std::find(systems_.begin(), systems_.end(), system) == systems_.end())
        systems_.push_back(system);
}

void FxSystem::Remove(ParticleSystem* system) {
    auto it = std::find(systems_.begin(), systems_.end(), system);
    if (it != systems_.end()) systems_.erase(it);
}

void FxSystem::OnLateFrame(World&, float deltaSeconds) {
    // This walks the list itself, so Simulate must not lead to Add or Remove, which can invalidate
    // the iteration.
    for (ParticleSystem* s : systems_) s->Simulate(deltaSeconds);
}

void RegisterFxComponents(TypeRegistry& registry) {
    registry.Add<ParticleSystem>();
}

}  // namespace floe
