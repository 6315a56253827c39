/*
 * Moves values from a start to an end over game time, one Record per tween. The facade calls fill
 * a Params and go through Start, which appends to two parallel arrays and hands back an id-based
 * handle. On each pass Step walks the records in order: StepOne drops dead targets, waits out
 * delays and has StartValues capture the start, then Apply writes the new value and runs the
 * completion callback. User code can run in the middle of a pass, so ending a tween only marks it
 * Dead, and the outermost Step removes the marked entries afterwards.
 */
#include "engine/tween/tween.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace floe {

// ---------------------------------------------------------------------------------------------
// Curves

namespace {

// For t strictly inside (0, 1).
inline float EaseInline(Ease ease, float t) {
    constexpr float kPi = std::numbers::pi_v<float>;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            // The halves meet at t = 0.5, where both formulas give 0.5, so the value does not
            // jump; InOutCubic joins the same way (4 * 0.125 = 0.5).
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = 1 - t;
            return 1 - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4 * t * t * t;
            float u = 1 - t;
            return 1 - 4 * u * u * u;
        }
        case Ease::InSine:
            return 1 - std::cos(t * kPi * 0.5f);
        case Ease::OutSine:
            return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine:
            return 0.5f * (1 - std::cos(t * kPi));
        case Ease::OutBack: {
            // Overshoots by about 10 % near t = 0.7 before settling on 1.
            constexpr float kOvershoot = 1.70158f;
            // At t = 0.5, u is -0.5 and the result is 1 - 0.338 + 0.425 = 1.088, so users of the
            // curve must cope with values above 1.
            float u = t - 1;
            return 1 + (kOvershoot + 1) * u * u * u + kOvershoot * u * u;
        }
    }
    // Reached only by a value outside the enum, which then behaves as Linear.
    return t;
}

}  // namespace

// Guards the ends so that they come out exact, free of rounding in the curves. Apply skips this
// wrapper and calls EaseInline directly, because it deals with p >= 1 itself.
float EaseValue(Ease ease, float t) {
    if (!(t > 0)) return 0;  // also NaN
    if (t >= 1) return 1;
    return EaseInline(ease, t);
}

float JumpHeight(float t, int hops) {
    if (hops <= 0 || !(t > 0) || t >= 1) return 0;
    // The whole part of x counts finished hops and the fraction f is progress within the current
    // one. With 3 hops, t = 0.5 gives x = 1.5 and f = 0.5, the top of the second hop, height 1.
    float x = t * static_cast<float>(hops);
    float f = x - std::floor(x);
    return 4 * f * (1 - f);
}

float PunchFactor(float t, int vibrato, float elasticity) {
    if (!(t > 0) || t >= 1) return 0;
    float oscillations = static_cast<float>(std::max(vibrato, 1));
    float s = std::sin(2 * std::numbers::pi_v<float> * oscillations * t);
    // Only the backward swing is softened. With vibrato 1, elasticity 0.5 and t = 0.75 the sine is
    // -1, becomes -0.5 here, and the decay (1 - 0.75) leaves -0.125.
    if (s < 0) s *= std::clamp(elasticity, 0.f, 1.f);
    return s * (1 - t);
}

namespace {

// Above this many oscillations per second a punch sampled at 60 frames a second turns into
// flicker (a 0.2 s punch with vibrato 10 would swing 50 times a second), so shorter punches
// swing fewer times.
constexpr float kMaxPunchOscillationsPerSecond = 15;

// Spherical interpolation along the shorter arc (the caller makes dot(a, b) >= 0); t may leave
// [0, 1] (OutBack) and then continues along the same great circle.
Quat Slerp(const Quat& a, const Quat& b, float t) {
    float d = std::clamp(glm::dot(a, b), -1.f, 1.f);
    // For nearly equal rotations sin(theta) approaches 0 and the division below would blow up, so
    // blend linearly and renormalise. Since the caller keeps d >= 0, theta is at most a quarter
    // turn in the other branch and s stays well away from 0.
    if (d > 0.9995f) {
        Quat r(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
               a.z + (b.z - a.z) * t);
        return glm::normalize(r);
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return glm::normalize(
        Quat(a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb));
}

// Used for both durations and delays. Infinity passes through: as a duration it makes invSeconds
// 0, so progress stays at 0 and the tween lasts until it is killed or its target dies.
float Sanitise(float seconds) {
    return seconds > 0 ? seconds : 0;
}  // NaN -> 0

}  // namespace

// ---------------------------------------------------------------------------------------------
// Storage

TweenSystem::TweenSystem() {
    // Record is alignas(64), so its size is rounded up to a multiple of 64: one more float would
    // make it 128 and stop the build. Data that is not needed on every update belongs in Side.
    static_assert(sizeof(Record) == 64, "a record should stay one cache line");
}
TweenSystem::~TweenSystem() = default;

// Validates the target, splits the parameters into the hot record and the cold side entry, and
// appends both. A missing or dead target yields a default TweenRef, on which chained calls do
// nothing. May run during a pass, where the push can reallocate records_ and invalidate pointers
// into it.
TweenRef TweenSystem::Start(Params p) {
    Record r;
    r.kind = p.kind;
    if (IsTransformKind(p.kind)) {
        // A transform tween belongs to its transform, whatever owner was given.
        if (!p.transform || !p.transform->IsAlive()) return {};
        p.owner = p.transform;
        r.target = &p.transform->slot();
        // The generation shares a union with the alive pointer; the kind decides which one is
        // valid, and TargetAlive reads them by the same split.
        r.generation = p.transform->slot().generation();
    } else {
        if (!p.owner || !p.owner->IsAlive()) return {};
        r.target = p.field;
        // An accessor tween has no field, as it works through get and set, so a null target is
        // accepted for that kind alone.
        if (!r.target && p.kind != Kind::FloatAccessor) return {};
        // A raw pointer is enough here because the shared_ptr stored in Side::life below keeps the
        // token allocated as long as the record exists, even after the owner dies.
        r.alive = p.owner->LifeToken().get();
    }
    float seconds = Sanitise(p.seconds);
    // Infinite for 0: any elapsed time completes it.
    r.invSeconds = seconds > 0 ? 1 / seconds : std::numeric_limits<float>::infinity();
    r.startTime = p.madeAtSeconds;
    r.to = Vec3(p.end);
    r.a = p.a;
    r.b = p.b;
    switch (r.kind) {
        case Kind::PunchScale:
        case Kind::PunchPosition:
            // Caps the vibrato by duration, but never below one oscillation: 0.5 s allows
            // floor(7.5) = 7, so the default 10 becomes 7, while a 2 s punch allows 30 and keeps
            // its 10.
            r.a =
                std::min(r.a, std::floor(std::max(1.f, seconds * kMaxPunchOscillationsPerSecond)));
            break;
        case Kind::Color:
            // The end alpha travels in a different place per kind: ColorField puts it in w after
            // the rgb, AlphaField in x. Both land in Record::b, and StartValues fills Record::a
            // with the start alpha.
            r.b = p.end.w;
            break;
        case Kind::Alpha:
            r.b = p.end.x;
            break;
        default:
            break;
    }
    Side s;
    s.id = nextId_++;
    s.owner = p.owner;
    s.madeAt = p.madeAtSeconds;
    s.life = p.owner->LifeToken();
    s.get = std::move(p.get);
    s.set = std::move(p.set);
    // The two arrays must grow together, since index i refers to the same tween in both.
    records_.push_back(r);
    sides_.push_back(std::move(s));
    ++live_;
    return TweenRef(this, sides_.back().id);
}

// Binary search by id. It relies on sides_ being sorted, which holds because ids only increase,
// Start appends, and Compact keeps the order. Returns -1 for unknown or removed ids and for Dead
// tweens still awaiting Compact.
long TweenSystem::Find(uint64_t id) const {
    auto it = std::lower_bound(sides_.begin(), sides_.end(), id,
                               [](const Side& s, uint64_t v) { return s.id < v; });
    if (it == sides_.end() || it->id != id) return -1;
    long i = static_cast<long>(it - sides_.begin());
    return records_[static_cast<size_t>(i)].state == Record::State::Dead ? -1 : i;
}

void TweenSystem::SetDelay(uint64_t id, float seconds) {
    long i = Find(id);
    if (i < 0) return;
    Record& r = records_[static_cast<size_t>(i)];
    if (r.state != Record::State::Waiting) return;
    // Counts from madeAt, not from the current startTime, so a second call replaces the first:
    // made at 10, delays of 1 and then 2 start the tween at 12, not 13.
    r.startTime = sides_[static_cast<size_t>(i)].madeAt + Sanitise(seconds);
}

void TweenSystem::SetEase(uint64_t id, Ease ease) {
    long i = Find(id);
    if (i >= 0) records_[static_cast<size_t>(i)].ease = ease;
}

void TweenSystem::SetOnComplete(uint64_t id, std::function<void()> callback) {
    long i = Find(id);
    if (i >= 0) sides_[static_cast<size_t>(i)].onComplete = std::move(callback);
}

bool TweenSystem::IsActive(uint64_t id) const {
    long i = Find(id);
    // A tween whose target has died can still be in a non-Dead state until the next pass reaches
    // it, hence the extra check.
    return i >= 0 && TargetAlive(records_[static_cast<size_t>(i)]);
}

void TweenSystem::KillOne(uint64_t id) {
    long i = Find(id);
    if (i < 0) return;
    // Only marks the record, as a pass may be iterating over these arrays. Every change to Dead
    // moves one count from live_ to dead_, and Step uses dead_ to decide whether to compact.
    records_[static_cast<size_t>(i)].state = Record::State::Dead;
    --live_;
    ++dead_;
}

bool TweenSystem::IsTweening(const Object& target) const {
    for (size_t i = 0; i < records_.size(); ++i) {
        const Record& r = records_[i];
        // The owner pointer may outlive its object, so it is only compared, never followed.
        // TargetAlive rejects the stale entry if a new object happens to sit at the same address.
        if (sides_[i].owner == &target && r.state != Record::State::Dead && TargetAlive(r))
            return true;
    }
    return false;
}

// Scans all tweens and marks the matching ones without shifting any index, so callbacks may call
// it during a pass. Tweens whose target is already dead are left out of the count and are retired
// by StepOne.
int TweenSystem::Kill(const Object& target) {
    int count = 0;
    for (size_t i = 0; i < records_.size(); ++i) {
        Record& r = records_[i];
        if (sides_[i].owner == &target && r.state != Record::State::Dead && TargetAlive(r)) {
            r.state = Record::State::Dead;
            ++count;
        }
    }
    live_ -= static_cast<size_t>(count);
    dead_ += static_cast<size_t>(count);
    return count;
}

// Reads the start value; may call a user getter, so the caller re-reads its record afterwards.
void TweenSystem::StartValues(size_t index) {
    Record& r = records_[index];
    // Null for the non-transform kinds, whose cases below do not use it.
    Transform* t = TransformOf(index);
    switch (r.kind) {
        case Kind::Move:
        case Kind::Jump:
            r.from = t->position();
            break;
        case Kind::MoveLocal:
        case Kind::JumpLocal:
        case Kind::PunchPosition:
            r.from = t->localPosition();
            break;
        case Kind::Scale:
        case Kind::PunchScale:
            r.from = t->localScale();
            break;
        case Kind::Rotate:
        case Kind::RotateLocal:
        case Kind::LookAt: {
            Quat from = r.kind == Kind::RotateLocal ? t->localRotation() : t->rotation();
            Quat to;
            if (r.kind == Kind::LookAt) {
                Vec3 d = r.to - t->position();
                // A point closer than about 1e-6 units gives no usable direction, so the end is
                // set to the current rotation.
                to = glm::dot(d, d) < 1e-12f ? from : LookRotation(d, kUp);
            } else {
                to = EulerToQuat(r.to);
            }
            // A quaternion and its negation are the same rotation; a negative dot means the blend
            // would take the long way. This also provides the dot >= 0 that Slerp expects.
            if (glm::dot(from, to) < 0) to = -to;  // the shorter way round
            r.from = {from.x, from.y, from.z};
            r.a = from.w;
            // Overwrites the Euler angles or look-at point with the x, y, z of the end quaternion,
            // with w in b. This conversion must therefore happen once per tween, which StepOne
            // ensures by calling here only on leaving Waiting.
            r.to = {to.x, to.y, to.z};
            r.b = to.w;
            break;
        }
        case Kind::Color: {
            const Color& c = *static_cast<Color*>(r.target);
            r.from = {c.r, c.g, c.b};
            r.a = c.a;
            break;
        }
        case Kind::Alpha:
            r.a = static_cast<Color*>(r.target)->a;
            break;
        case Kind::FloatField:
            r.from.x = *static_cast<float*>(r.target);
            break;
        case Kind::FloatAccessor: {
            // The getter is user code: it may start tweens and so move `r`.
            const Side& s = sides_[index];
            // Without a getter the tween starts from 0. The reference `s` survives tweens started
            // by the getter, because appending to a deque does not move its elements.
            float v = s.get ? s.get() : 0;
            records_[index].from.x = v;
            break;
        }
    }
}

namespace {

// With e above 1 this extrapolates, which is how OutBack overshoots. At e = 1, a + (b - a) can
// differ from b by rounding, so Apply assigns the end value directly when done.
inline float Mix(float a, float b, float e) {
    return a + (b - a) * e;
}
inline Vec3 Mix(const Vec3& a, const Vec3& b, float e) {
    return {Mix(a.x, b.x, e), Mix(a.y, b.y, e), Mix(a.z, b.z, e)};
}

}  // namespace

// Applies tween i at linear progress p and completes it when p >= 1. Runs user code (setters,
// callbacks), so it re-reads its record after each call.
void TweenSystem::Apply(size_t i, float p) {
    Record* r = &records_[i];
    const bool done = p >= 1;
    const float e = done ? 1 : EaseInline(r->ease, p);
    Transform* t = TransformOf(i);
    switch (r->kind) {
        case Kind::Move:
            t->SetPosition(done ? r->to : Mix(r->from, r->to, e));
            break;
        case Kind::MoveLocal:
            t->SetLocalPosition(done ? r->to : Mix(r->from, r->to, e));
            break;
        case Kind::Jump:
        case Kind::JumpLocal: {
            // The path uses eased e, the hops linear p. With OutQuad, power 2, one hop and p =
            // 0.5, the position is 0.75 of the way along and 2 units up.
            Vec3 v = done ? r->to
                          : Mix(r->from, r->to, e) +
                                kUp * (r->a * JumpHeight(p, static_cast<int>(r->b)));
            if (r->kind == Kind::Jump)
                t->SetPosition(v);
            else
                t->SetLocalPosition(v);
            break;
        }
        case Kind::Rotate:
        case Kind::LookAt:
        case Kind::RotateLocal: {
            // Rebuilds the quaternions from the packing done in StartValues: w in a and b, the
            // rest in from and to.
            Quat to(r->b, r->to.x, r->to.y, r->to.z);
            Quat q = done ? to : Slerp(Quat(r->a, r->from.x, r->from.y, r->from.z), to, e);
            if (r->kind == Kind::RotateLocal)
                t->SetLocalRotation(q);
            else
                t->SetRotation(q);
            break;
        }
        case Kind::Scale:
            t->SetLocalScale(done ? r->to : Mix(r->from, r->to, e));
            break;
        case Kind::PunchScale:
        case Kind::PunchPosition: {
            // For punches `to` is the swing, not a destination. Starting from `from` each time
            // avoids accumulated drift, and on the last step nothing is added, so the value
            // returns exactly to its start.
            Vec3 v = r->from;
            if (!done)
                v += r->to * PunchFactor(std::clamp(e, 0.f, 1.f), static_cast<int>(r->a), r->b);
            if (r->kind == Kind::PunchScale)
                t->SetLocalScale(v);
            else
                t->SetLocalPosition(v);
            break;
        }
        case Kind::Color: {
            Vec3 rgb = done ? r->to : Mix(r->from, r->to, e);
            *static_cast<Color*>(r->target) = {rgb.x, rgb.y, rgb.z,
                                               done ? r->b : Mix(r->a, r->b, e)};
            break;
        }
        case Kind::Alpha:
            static_cast<Color*>(r->target)->a = done ? r->b : Mix(r->a, r->b, e);
            break;
        case Kind::FloatField:
            *static_cast<float*>(r->target) = done ? r->to.x : Mix(r->from.x, r->to.x, e);
            break;
        case Kind::FloatAccessor: {
            float v = done ? r->to.x : Mix(r->from.x, r->to.x, e);
            if (sides_[i].set) sides_[i].set(v);  // user code: `r` may move
            r = &records_[i];
            break;
        }
    }
    // The setter may have killed this very tween on its final step. Kill has then already adjusted
    // the counts, and the callback must not run.
    if (!done || r->state == Record::State::Dead) return;
    // Marked before the callback runs, so that from inside it IsTweening no longer reports this
    // tween and Kill does not count it.
    r->state = Record::State::Dead;
    --live_;
    ++dead_;
    if (sides_[i].onComplete) {
        // Moved to a local so that the callback and its captures are released on return instead of
        // lingering until Compact. A moved-from std::function has an unspecified state, hence the
        // explicit reset.
        std::function<void()> callback = std::move(sides_[i].onComplete);
        sides_[i].onComplete = nullptr;
        callback();
    }
}

// Advances the clock and updates each tween that existed on entry. A callback may call Step again:
// records_ can grow meanwhile but cannot shrink, because only the outermost call compacts, so `n`
// and `i` stay valid.
void TweenSystem::Step(double nowSeconds) {
    if (nowSeconds > now_) now_ = nowSeconds;
    ++depth_;
    const size_t n = records_.size();  // tweens made during this pass wait for the next one
    double now = now_;
    Record* records = records_.data();
    for (size_t i = 0; i < n; ++i) {
        Record* r = &records[i];
        // Shortcut for running moves with the default ease, which calls no user code and so can
        // keep its cached pointers. Waiting, finishing or otherwise unsuitable tweens fall through
        // to StepOne.
        if (r->state == Record::State::Running && r->ease == Ease::OutQuad &&
            (r->kind == Kind::Move || r->kind == Kind::MoveLocal)) {
            TransformSlot* slot = static_cast<TransformSlot*>(r->target);
            const float p = static_cast<float>(now - r->startTime) * r->invSeconds;
            // p is NaN or infinite for a zero duration, which fails `p < 1`.
            const bool plain = r->kind == Kind::Move ? slot->HoldsRootLeaf(r->generation)
                                                     : slot->HoldsLeaf(r->generation);
            if (plain && p < 1) {
                // p * (2 - p) is the OutQuad formula from EaseInline written out; the two must
                // stay the same or moves would differ between the two paths.
                slot->SetLeafLocalPosition(Mix(r->from, r->to, p * (2 - p)));
                continue;
            }
        }
        StepOne(i);
        // StepOne may have run user code that advanced the clock through a nested Step or
        // reallocated records_, so both cached values are refreshed.
        now = now_;
        records = records_.data();
    }
    --depth_;
    if (depth_ == 0 && dead_ > 0) Compact();
}

void TweenSystem::StepOne(size_t i) {
    Record* r = &records_[i];
    if (r->state == Record::State::Dead) return;
    // Tested before the delay, so a waiting tween is dropped as soon as its target is gone, and
    // StartValues and Apply never begin with a dead one.
    if (!TargetAlive(*r)) {  // target destroyed: end silently
        r->state = Record::State::Dead;
        --live_;
        ++dead_;
        return;
    }
    // Subtracts in double and narrows only the small difference; a float clock would lose
    // frame-sized steps as game time grows.
    float elapsed = static_cast<float>(now_ - r->startTime);
    if (elapsed < 0) return;
    if (r->state == Record::State::Waiting) {
        // Set before StartValues runs the getter, so a SetDelay made from there is already
        // ignored.
        r->state = Record::State::Running;
        StartValues(i);
        r = &records_[i];
        // If the getter killed the tween, the counts are already settled. If it destroyed the
        // target instead, the record stays Running and the next pass retires it.
        if (r->state == Record::State::Dead || !TargetAlive(*r)) return;  // the getter killed it
    }
    const float p = elapsed * r->invSeconds;
    Apply(i, p < 1 ? p : 1);  // NaN (0 x infinity) -> 1
}

// Slides surviving entries down over Dead ones in both arrays. Order is kept on purpose: Find
// needs ascending ids, and later tweens must still be applied last. Must not run while a Step is
// iterating, as indices change.
void TweenSystem::Compact() {
    size_t out = 0;
    for (size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].state == Record::State::Dead) continue;
        if (out != i) {
            records_[out] = records_[i];
            sides_[out] = std::move(sides_[i]);
        }
        ++out;
    }
    records_.resize(out);
    sides_.resize(out);
    dead_ = 0;
}

void TweenSystem::OnLateFrame(World& world, float) {
    // Recorded before Step, so tweens made by callbacks in this pass get the current time from
    // MadeAt.
    passFrame_ = world.frameCount();
    Step(world.time());
}

// With time 10.0 and a step of 0.1, a tween made before the pass starts at 9.9 and the pass moves
// it by 0.1. One made during or after the pass starts at 10.0 and moves by the next frame's step.
double TweenSystem::MadeAt(const World& world) const {
    if (passFrame_ == world.frameCount()) return world.time();
    return world.time() - world.deltaTime();
}

// ---------------------------------------------------------------------------------------------
// Handles and the facade

TweenRef& TweenRef::SetDelay(float seconds) {
    // The handle carries an id rather than an index, because Compact shifts indices. Ids are not
    // reused, so a handle to an ended tween cannot reach a newer one.
    if (system_) system_->SetDelay(id_, seconds);
    return *this;
}
TweenRef& TweenRef::SetEase(Ease ease) {
    if (system_) system_->SetEase(id_, ease);
    return *this;
}
TweenRef& TweenRef::OnComplete(std::function<void()> callback) {
    if (system_) system_->SetOnComplete(id_, std::move(callback));
    return *this;
}
bool TweenRef::IsActive() const {
    return system_ && system_->IsActive(id_);
}
void TweenRef::Kill() {
    if (system_) system_->KillOne(id_);
}

namespace {

// Common last step for the facade's tweens: it stamps the start clock using the same world whose
// system will run the tween.
TweenRef StartIn(World& world, TweenSystem::Params params) {
    TweenSystem& system = world.System<TweenSystem>();
    params.madeAtSeconds = system.MadeAt(world);
    return system.Start(std::move(params));
}

TweenRef TransformTween(TweenSystem::Kind kind, Transform& t, Vec3 end, float seconds, float a = 0,
                        float b = 0) {
    TweenSystem::Params s;
    s.kind = kind;
    s.owner = &t;
    s.transform = &t;
    s.end = Vec4(end, 0);
    s.seconds = seconds;
    s.a = a;
    s.b = b;
    return StartIn(t.world(), std::move(s));
}

// The world a target lives in (a tween runs in its target's world), else the current one.
World* WorldOf(const Object& o) {
    if (auto* c = dynamic_cast<const Component*>(&o)) return &c->world();
    if (auto* g = dynamic_cast<const GameObject*>(&o)) return &g->world();
    return World::CurrentOrNull();
}

// A tween of a Color or float that lives inside `owner`.
TweenRef FieldTween(TweenSystem::Kind kind, Object& owner, void* field, Vec4 end, float seconds) {
    World* w = WorldOf(owner);
    // Without a world or a field there is nothing to run, so the caller gets a default handle.
    if (!w || !field) return {};
    TweenSystem::Params s;
    s.kind = kind;
    s.owner = &owner;
    s.field = field;
    s.end = end;
    s.seconds = seconds;
    return StartIn(*w, std::move(s));
}

}  // namespace

using K = TweenSystem::Kind;

TweenRef Tween::Move(Transform& t, Vec3 endWorld, float seconds) {
    return TransformTween(K::Move, t, endWorld, seconds);
}
TweenRef Tween::MoveLocal(Transform& t, Vec3 endLocal, float seconds) {
    return TransformTween(K::MoveLocal, t, endLocal, seconds);
}
TweenRef Tween::Jump(Transform& t, Vec3 endWorld, float power, int hops, float seconds) {
    // Hops travel as a float in the shared parameter b and are cast back to int in Apply; vibrato
    // does the same in a.
    return TransformTween(K::Jump, t, endWorld, seconds, power, static_cast<float>(hops));
}
TweenRef Tween::JumpLocal(Transform& t, Vec3 endLocal, float power, int hops, float seconds) {
    return TransformTween(K::JumpLocal, t, endLocal, seconds, power, static_cast<float>(hops));
}
TweenRef Tween::Rotate(Transform& t, Vec3 endEulerWorld, float seconds) {
    return TransformTween(K::Rotate, t, endEulerWorld, seconds);
}
TweenRef Tween::RotateLocal(Transform& t, Vec3 endEulerLocal, float seconds) {
    return TransformTween(K::RotateLocal, t, endEulerLocal, seconds);
}
TweenRef Tween::LookAt(Transform& t, Vec3 worldPoint, float seconds) {
    return TransformTween(K::LookAt, t, worldPoint, seconds);
}
TweenRef Tween::Scale(Transform& t, Vec3 endLocalScale, float seconds) {
    return TransformTween(K::Scale, t, endLocalScale, seconds);
}
TweenRef Tween::PunchScale(Transform& t, Vec3 punch, float seconds, int vibrato, float elasticity) {
    return TransformTween(K::PunchScale, t, punch, seconds, static_cast<float>(vibrato),
                          elasticity);
}
TweenRef Tween::PunchScaleFromRest(Transform& t, Vec3 rest, Vec3 punch, float seconds, int vibrato,
                                   float elasticity) {
    // Kill comes first so that no older tween writes over the reset scale. It stops every tween on
    // this transform, moves and rotations included. The punch later reads its start from the scale
    // set here; without the reset, a punch cut off at 1.2 would make 1.2 the new resting scale.
    Kill(t);
    t.SetLocalScale(rest);
    return PunchScale(t, punch, seconds, vibrato, elasticity);
}
TweenRef Tween::PunchPosition(Transform& t, Vec3 punch, float seconds, int vibrato,
                              float elasticity) {
    return TransformTween(K::PunchPosition, t, punch, seconds, static_cast<float>(vibrato),
                          elasticity);
}

TweenRef Tween::ColorField(Object& owner, Color* color, Color end, float seconds) {
    return FieldTween(K::Color, owner, color, {end.r, end.g, end.b, end.a}, seconds);
}
TweenRef Tween::AlphaField(Object& owner, Color* color, float endAlpha, float seconds) {
    return FieldTween(K::Alpha, owner, color, {endAlpha, 0, 0, 0}, seconds);
}
TweenRef Tween::FloatField(Object& owner, float* value, float end, float seconds) {
    return FieldTween(K::FloatField, owner, value, {end, 0, 0, 0}, seconds);
}
// Empty functions are accepted: a missing getter means a start of 0, and a missing setter is
// skipped on each update.
TweenRef Tween::Float(Object& owner, std::function<float()> get, std::function<void(float)> set,
                      float end, float seconds) {
    World* w = WorldOf(owner);
    if (!w) return {};
    TweenSystem::Params s;
    s.kind = K::FloatAccessor;
    s.owner = &owner;
    s.get = std::move(get);
    s.set = std::move(set);
    s.end = {end, 0, 0, 0};
    s.seconds = seconds;
    return StartIn(*w, std::move(s));
}

bool Tween::IsTweening(const Object& target) {
    // Looks up the world by the same rule used when the tween was made, so that the search reaches
    // the same system. A null world or system counts as no tweens.
    World* w = WorldOf(target);
    const TweenSystem* s = w ? w->FindSystem<TweenSystem>() : nullptr;
    return s && s->IsTweening(target);
}
int Tween::Kill(const Object& target) {
    World* w = WorldOf(target);
    TweenSystem* s = w ? w->FindSystem<TweenSystem>() : nullptr;
    return s ? s->Kill(target) : 0;
}
size_t Tween::RunningCount() {
    World* w = World::CurrentOrNull();
    const TweenSystem* s = w ? w->FindSystem<TweenSystem>() : nullptr;
    return s ? s->RunningCount() : 0;
}

}  // namespace floe
