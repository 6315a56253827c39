#pragma once
// Tweens: values that glide from where they are to an end value over game time.
//
//   Tween::Scale(box.transform(), {1, 1, 1}, 0.35f).SetEase(Ease::Linear).OnComplete([&] { ... });
//
// Rules every kind follows:
// - Time is game time, counted in frame steps: a tween made during a frame, before the tween
//   pass, is moved by that frame's step in the same pass (so one made in Update and re-aimed
//   every frame still glides); one made after the pass (in a completion callback, at the end of
//   the frame, between frames) first moves in the next frame. Its delay D and duration count
//   from there, and the first pass whose clock reaches the end applies the end value exactly.
// - Start values are read when the tween starts (after its delay), not when it is made.
// - Each tween has a target object: the Transform for transform kinds, the component itself for
//   colour / alpha / fill, the given owner for Float. IsTweening / Kill work per target.
// - A tween whose target is destroyed ends silently (no callback). Kill stops tweens where they
//   are and runs no callback. Completion callbacks may start or kill tweens, on any target.
// - Tweens started later are applied later in the frame, so on a shared value the newest wins.
// - Durations <= 0 (or NaN) complete on the first frame after the delay; negative delays count 0.
// - Tweens keep running while their target's object is inactive.
// - A tween runs in the TweenSystem of its target's world (of World::Current() for a Float
//   tween whose owner is neither a component nor an object).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/core.hpp"

namespace floe {

// Easing curves, each mapping 0 -> 0 and 1 -> 1. OutBack overshoots slightly past 1 before
// settling.
enum class Ease : uint8_t {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    OutBack
};
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Eased progress for linear progress t (clamped to [0, 1]); exactly 0 at t <= 0 and 1 at t >= 1.
float EaseValue(Ease ease, float t);
// Height of the hops of a jump at linear progress t in [0, 1], for power 1: `hops` parabolas,
// each peaking at 1 half-way through its share of the time, and 0 at every landing.
float JumpHeight(float t, int hops);
// Offset factor of a punch at progress t in [0, 1]: `vibrato` oscillations whose swing decays
// linearly to 0 at t = 1; swings past the start (negative) are scaled by elasticity in [0, 1].
float PunchFactor(float t, int vibrato, float elasticity);

class TweenSystem;

// A chainable handle to one tween. Calls on a tween that has ended (or a default handle) do
// nothing. Only valid while its world lives; do not keep it across worlds.
class TweenRef {
  public:
    TweenRef() = default;
    // Seconds of game time before the tween starts (counted from when it was made); ignored once
    // the tween has started.
    TweenRef& SetDelay(float seconds);
    // Default OutQuad.
    TweenRef& SetEase(Ease ease);
    // Called once when the tween reaches its end (not when killed or when its target dies).
    TweenRef& OnComplete(std::function<void()> callback);
    // Still running or waiting for its delay.
    bool IsActive() const;
    // Stops this one tween where it is, without its callback.
    void Kill();
    uint64_t id() const { return id_; }

  private:
    friend class TweenSystem;
    TweenRef(TweenSystem* system, uint64_t id) : system_(system), id_(id) {}
    TweenSystem* system_ = nullptr;
    uint64_t id_ = 0;
};

// The static facade game code calls.
struct Tween {
    // World position to endWorld.
    static TweenRef Move(Transform& t, Vec3 endWorld, float seconds);
    // Local position to endLocal.
    static TweenRef MoveLocal(Transform& t, Vec3 endLocal, float seconds);
    // To endWorld along the eased straight path plus `hops` hops of height `power` (world +Y);
    // the hops follow linear time so that each lands on schedule whatever the ease.
    static TweenRef Jump(Transform& t, Vec3 endWorld, float power, int hops, float seconds);
    // The same in the parent's space (hops along the parent's +Y).
    static TweenRef JumpLocal(Transform& t, Vec3 endLocal, float power, int hops, float seconds);
    // World rotation to Euler angles in degrees, the shortest way.
    static TweenRef Rotate(Transform& t, Vec3 endEulerWorld, float seconds);
    // Local rotation to Euler angles in degrees, the shortest way.
    static TweenRef RotateLocal(Transform& t, Vec3 endEulerLocal, float seconds);
    // Turns so that +Z faces worldPoint (world up), the shortest way; the end rotation is fixed
    // when the tween starts. Nothing turns if the point is where the transform is.
    static TweenRef LookAt(Transform& t, Vec3 worldPoint, float seconds);
    // Local scale to endLocalScale.
    static TweenRef Scale(Transform& t, Vec3 endLocalScale, float seconds);
    // Shakes the local scale by `punch` (decaying, `vibrato` oscillations) and returns exactly
    // to the start value; elasticity 0..1 is how far it swings back past the start. At most 15
    // oscillations a second, so that a short punch stays a visible wobble at 60 frames a second.
    static TweenRef PunchScale(Transform& t, Vec3 punch, float seconds, int vibrato = 10,
                               float elasticity = 1);
    // Kills the target's tweens, puts its local scale back to `rest` and punches from there, so
    // that a punch cut short (its object hidden and shown again mid-way) never leaves it off.
    static TweenRef PunchScaleFromRest(Transform& t, Vec3 rest, Vec3 punch, float seconds,
                                       int vibrato = 10, float elasticity = 1);
    // The same for the local position.
    static TweenRef PunchPosition(Transform& t, Vec3 punch, float seconds, int vibrato = 10,
                                  float elasticity = 1);
    // Any component with a public `Color color` field (Image, Text, MeshRenderer, SpriteRenderer):
    // all four channels to `end`. The target is the component.
    template <class T>
    static TweenRef ColorTo(T& target, Color end, float seconds) {
        return ColorField(target, &target.color, end, seconds);
    }
    // Only the alpha channel of `color` to endAlpha.
    template <class T>
    static TweenRef Alpha(T& target, float endAlpha, float seconds) {
        return AlphaField(target, &target.color, endAlpha, seconds);
    }
    // Any component with a public `float fillAmount` field (Image), to endAmount.
    template <class T>
    static TweenRef Fill(T& target, float endAmount, float seconds) {
        return FloatField(target, &target.fillAmount, endAmount, seconds);
    }
    // A float read through `get` at the start and written through `set` every frame; keyed by
    // `owner` for IsTweening / Kill and ended silently when the owner dies.
    static TweenRef Float(Object& owner, std::function<float()> get, std::function<void(float)> set,
                          float end, float seconds);

    // Any tween (running or waiting for its delay) on that target.
    static bool IsTweening(const Object& target);
    // Stops that target's tweens where they are, without callbacks; returns how many.
    static int Kill(const Object& target);
    // Tweens running or waiting for their delay in the current world (a tween whose target
    // died since the last frame still counts until that frame's tween pass).
    static size_t RunningCount();

    // Building blocks of the templates above: a field that lives inside `owner`.
    static TweenRef ColorField(Object& owner, Color* color, Color end, float seconds);
    static TweenRef AlphaField(Object& owner, Color* color, float endAlpha, float seconds);
    static TweenRef FloatField(Object& owner, float* value, float end, float seconds);
};

// Runs the tweens of one world in its late phase (LateOrder 100). Tweens are kept in flat arrays:
// one plain record per tween in start order; callbacks and getter/setter pairs sit in a side
// table that the update only touches when a tween needs them.
class TweenSystem final : public WorldSystem {
  public:
    TweenSystem();
    ~TweenSystem() override;
    void OnLateFrame(World& world, float deltaSeconds) override;
    int LateOrder() const override { return 100; }

    // Brings every tween to the clock `nowSeconds` (game time; never goes backwards). The frame
    // loop calls it with World::time(); benchmarks call it directly.
    void Step(double nowSeconds);

    // The transform kinds come first (Move .. PunchPosition).
    enum class Kind : uint8_t {
        Move,
        MoveLocal,
        Jump,
        JumpLocal,
        Rotate,
        RotateLocal,
        LookAt,
        Scale,
        PunchScale,
        PunchPosition,
        Color,
        Alpha,
        FloatField,
        FloatAccessor
    };
    // What a new tween needs; `end` holds a vector (xyz), Euler angles, a colour (rgba) or a
    // float (x), `a`/`b` kind parameters (jump power and hops, punch vibrato and elasticity).
    struct Params {
        Kind kind = Kind::Move;
        Object* owner = nullptr;         // ignored by transform kinds: their owner is the transform
        Transform* transform = nullptr;  // the target of transform kinds
        void* field = nullptr;           // Color* or float* inside owner
        Vec4 end{0};
        float seconds = 0;
        double madeAtSeconds =
            0;  // game time its clock starts from (see MadeAt); delays count from here
        float a = 0;
        float b = 0;
        std::function<float()> get;
        std::function<void(float)> set;
    };
    TweenRef Start(Params params);
    // The clock a tween made now starts from: the previous frame's time if this frame's tween
    // pass is still to come (so that the pass moves it by this frame's step, as a tween re-aimed
    // every frame needs), else this frame's time (it first moves in the next frame).
    double MadeAt(const World& world) const;

    bool IsTweening(const Object& target) const;
    int Kill(const Object& target);
    size_t RunningCount() const { return live_; }
    double now() const { return now_; }

    // Used by TweenRef.
    void SetDelay(uint64_t id, float seconds);
    void SetEase(uint64_t id, Ease ease);
    void SetOnComplete(uint64_t id, std::function<void()> callback);
    bool IsActive(uint64_t id) const;
    void KillOne(uint64_t id);

  private:
    // Hot record: everything the per-frame update reads, plain data in one cache line.
    struct alignas(64) Record {
        enum class State : uint8_t { Waiting, Running, Dead };
        double startTime = 0;  // game time the tween starts (made + delay)
        float invSeconds = 0;  // 1 / duration; infinite = completes as soon as it starts
        Kind kind = Kind::Move;
        Ease ease = kDefaultEase;
        State state = State::Waiting;
        union {
            const bool* alive =
                nullptr;          // other kinds: the owner's life token (owned by the side entry)
            uint32_t generation;  // transform kinds: the slot's generation when made
        };
        void* target =
            nullptr;  // transform kinds: the TransformSlot; else the Color / float inside the owner
        Vec3 from{0};
        Vec3 to{0};
        // Kind parameters: jump power and hops, punch vibrato and elasticity, the w of
        // rotations (from, to), the alpha of colours (from, to).
        float a = 0;
        float b = 0;
    };
    // Cold entry at the same index. A deque, so that a getter, setter or callback running from
    // here stays in place while it starts new tweens.
    struct Side {
        uint64_t id = 0;
        const Object* owner = nullptr;
        double madeAt = 0;
        std::shared_ptr<bool> life;
        std::function<void()> onComplete;
        std::function<float()> get;
        std::function<void(float)> set;
    };

    static bool IsTransformKind(Kind k) { return k <= Kind::PunchPosition; }
    // The target still lives (for transforms: its slot still belongs to it).
    static bool TargetAlive(const Record& r) {
        return IsTransformKind(r.kind)
                   ? static_cast<const TransformSlot*>(r.target)->Holds(r.generation)
                   : *r.alive;
    }
    // The target of a transform kind (its owner), else nullptr.
    Transform* TransformOf(size_t index) const {
        if (!IsTransformKind(records_[index].kind)) return nullptr;
        return static_cast<Transform*>(const_cast<Object*>(sides_[index].owner));
    }
    long Find(uint64_t id) const;
    void StartValues(size_t index);
    [[gnu::noinline]] void Apply(size_t index, float progress);
    void Compact();
    [[gnu::noinline]] void StepOne(size_t index);

    std::vector<Record> records_;
    std::deque<Side> sides_;
    uint64_t nextId_ = 1;
    size_t live_ = 0;
    size_t dead_ = 0;
    double now_ = 0;
    uint64_t passFrame_ = 0;  // frame whose tween pass ran last
    int depth_ = 0;           // > 0 while Step runs (callbacks may re-enter)
};

}  // namespace floe
