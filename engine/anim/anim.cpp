/*
 * Reads animation keys and events from JSON and plays them back on the owning object. Play sorts
 * the lists, rewinds and applies the values at time 0; Update then moves the clock by the world's
 * delta time, applies the values through Sample and calls the events it has passed. Sampling needs
 * sorted, non-empty key lists, which SortKeys and the empty checks in KeyframeAnimation::Sample
 * provide. An event can stop, restart or destroy the animation that fires it, so Play and Stop
 * change playSerial_ and FireEvents compares it after every call.
 */
#include "engine/anim/anim.hpp"

#include <algorithm>

namespace floe {

// ---------------------------------------------------------------------------------------------
// Data

namespace {

// {"time": t >= 0, "value": V}
template <class V>
bool ReadKey(const Json& j, float& time, V& value, LoadContext& ctx, const char* what) {
    if (!j.is_object() || !j.contains("time") || !j.contains("value"))
        return ctx.Error(std::string("expected a key {\"time\": seconds, \"value\": ") + what +
                         "}, got " + j.dump());
    float t = 0;
    if (!FieldTraits<float>::Read(j["time"], t, ctx)) return false;
    // Written as a negation so that NaN, which fails every comparison, is refused along with
    // negative times.
    if (!(t >= 0)) return ctx.Error("expected a key time >= 0, got " + j["time"].dump());
    V v{};
    if (!FieldTraits<V>::Read(j["value"], v, ctx)) return false;
    time = t;
    value = v;
    return true;
}

template <class V>
Json WriteKey(float time, const V& value) {
    return Json{{"time", FieldTraits<float>::Write(time)}, {"value", FieldTraits<V>::Write(value)}};
}

// Holds the end values outside the key range and otherwise mixes the two keys around t. With the
// value 1 at 0 s and 3 at 2 s, t = 0.5 gives a fraction of 0.25 and the value 1.5.
template <class Key, class V>
V Sample(const std::vector<Key>& keys, float t, V (*mix)(const V&, const V&, float)) {
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // Finds the first key later than t; the two early returns guarantee that it exists and has a
    // key before it. Where several inner keys share a time, lo is the last of them, so the value
    // jumps to that key when t reaches it.
    auto hi = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float x, const Key& k) { return x < k.time; });
    auto lo = hi - 1;
    float span = hi->time - lo->time;
    return span > 0 ? mix(lo->value, hi->value, (t - lo->time) / span) : hi->value;
}

Vec3 MixVec3(const Vec3& a, const Vec3& b, float f) {
    return a + (b - a) * f;
}
Color MixColor(const Color& a, const Color& b, float f) {
    return Lerp(a, b, f);
}
float MixFloat(const float& a, const float& b, float f) {
    return a + (b - a) * f;
}

// The sort has to be stable: two keys at one time form a jump from the first to the second, and
// events at one time fire in the order of the data.
template <class Key>
void SortByTime(std::vector<Key>& keys) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
}

// The `color` field of a component, if it has one of colour type.
const FieldInfo* ColorField(const Component& c) {
    const FieldInfo* f = FindField(c, "color");
    return f && f->typeLabel == std::string(FieldTraits<Color>::Label()) ? f : nullptr;
}

}  // namespace

bool FieldTraits<Vec3Key>::Read(const Json& j, Vec3Key& v, LoadContext& ctx) {
    return ReadKey(j, v.time, v.value, ctx, "[x, y, z]");
}
Json FieldTraits<Vec3Key>::Write(const Vec3Key& v) {
    return WriteKey(v.time, v.value);
}
bool FieldTraits<ColorKey>::Read(const Json& j, ColorKey& v, LoadContext& ctx) {
    return ReadKey(j, v.time, v.value, ctx, "colour");
}
Json FieldTraits<ColorKey>::Write(const ColorKey& v) {
    return WriteKey(v.time, v.value);
}
bool FieldTraits<FloatKey>::Read(const Json& j, FloatKey& v, LoadContext& ctx) {
    return ReadKey(j, v.time, v.value, ctx, "number");
}
Json FieldTraits<FloatKey>::Write(const FloatKey& v) {
    return WriteKey(v.time, v.value);
}

// Reads into a local and moves it to v at the end, so a refused event leaves v unchanged. The
// component type must be registered before the data is read, or the lookup below refuses the
// event.
bool FieldTraits<AnimEvent>::Read(const Json& j, AnimEvent& v, LoadContext& ctx) {
    if (!j.is_object() || !j.contains("time") || !j.contains("component") ||
        !j.contains("method") || !j["component"].is_string() || !j["method"].is_string())
        return ctx.Error("expected an event {\"time\", \"component\", \"method\"}, got " +
                         j.dump());
    AnimEvent out;
    if (!FieldTraits<float>::Read(j["time"], out.time, ctx)) return false;
    if (!(out.time >= 0)) return ctx.Error("expected an event time >= 0, got " + j["time"].dump());
    out.component = j["component"].get<std::string>();
    out.method = j["method"].get<std::string>();
    if (j.contains("args")) {
        if (!j["args"].is_array())
            return ctx.Error("event args must be an array, got " + j["args"].dump());
        for (const Json& a : j["args"]) out.args.push_back(a);
    }
    const ComponentType* type = TypeRegistry::Global().Find(out.component);
    if (!type) return ctx.Error("event names unknown component " + out.component);
    const MethodInfo* m = type->FindMethod(out.method);
    if (!m) return ctx.Error("event names unknown operation " + out.component + "." + out.method);
    if (m->arity != static_cast<int>(out.args.size()))
        return ctx.Error("event " + out.component + "." + out.method + " takes " +
                         std::to_string(m->arity) + " argument(s), got " +
                         std::to_string(out.args.size()));
    v = std::move(out);
    return true;
}

Json FieldTraits<AnimEvent>::Write(const AnimEvent& v) {
    Json j{{"time", FieldTraits<float>::Write(v.time)},
           {"component", v.component},
           {"method", v.method}};
    if (!v.args.empty()) j["args"] = v.args;
    return j;
}

Vec3 SampleKeys(const std::vector<Vec3Key>& keys, float t) {
    return Sample(keys, t, &MixVec3);
}
Color SampleKeys(const std::vector<ColorKey>& keys, float t) {
    return Sample(keys, t, &MixColor);
}
float SampleKeys(const std::vector<FloatKey>& keys, float t) {
    return Sample(keys, t, &MixFloat);
}

// ---------------------------------------------------------------------------------------------
// KeyframeAnimation

void KeyframeAnimation::Describe(TypeBuilder<KeyframeAnimation>& t) {
    t.Field("durationSeconds", &KeyframeAnimation::durationSeconds)
        .Field("loop", &KeyframeAnimation::loop)
        .Field("playOnEnable", &KeyframeAnimation::playOnEnable)
        .Field("positionKeys", &KeyframeAnimation::positionKeys)
        .Field("scaleKeys", &KeyframeAnimation::scaleKeys)
        .Field("rotationKeys", &KeyframeAnimation::rotationKeys)
        .Field("colorKeys", &KeyframeAnimation::colorKeys)
        .Field("alphaKeys", &KeyframeAnimation::alphaKeys)
        .Field("colorComponent", &KeyframeAnimation::colorComponent)
        .Field("events", &KeyframeAnimation::events);
    t.Method("Play", &KeyframeAnimation::Play).Method("Stop", &KeyframeAnimation::Stop);
}

void KeyframeAnimation::SortKeys() {
    SortByTime(positionKeys);
    SortByTime(scaleKeys);
    SortByTime(rotationKeys);
    SortByTime(colorKeys);
    SortByTime(alphaKeys);
    SortByTime(events);
}

void KeyframeAnimation::Awake() {
    SortKeys();
}

void KeyframeAnimation::OnEnable() {
    if (playOnEnable) Play();
}

void KeyframeAnimation::OnDisable() {
    Stop();
}

void KeyframeAnimation::Play() {
    // Changed before the duration check, so an event that calls Play ends the FireEvents loop it
    // runs in even when the clip refuses to start.
    ++playSerial_;
    if (!(durationSeconds > 0)) {
        playing_ = false;
        Log::Error(gameObject().Path() +
                   ": KeyframeAnimation.durationSeconds: expected a value > 0, got " +
                   std::to_string(durationSeconds) + "; not playing");
        return;
    }
    // The lists are public and may have changed since Awake, so they are sorted again before
    // sampling.
    SortKeys();
    playing_ = true;
    // Events at time 0 are not called from here; this flag makes the next Update include them.
    atStart_ = true;
    time_ = 0;
    Sample(0);
}

void KeyframeAnimation::Stop() {
    ++playSerial_;
    playing_ = false;
}

Component* KeyframeAnimation::ColorTarget() {
    GameObject& go = gameObject();
    if (!colorComponent.empty()) {
        Component* c = go.GetComponentByTypeName(colorComponent);
        // A named component that is missing or has no colour field gives null, without falling
        // back to the search below.
        return c && ColorField(*c) ? c : nullptr;
    }
    for (const auto& c : go.components())
        if (c.get() != this && c->IsAlive() && ColorField(*c)) return c.get();
    return nullptr;
}

void KeyframeAnimation::Sample(float t) {
    Transform& tr = transform();
    if (!positionKeys.empty()) tr.SetLocalPosition(SampleKeys(positionKeys, t));
    if (!scaleKeys.empty()) tr.SetLocalScale(SampleKeys(scaleKeys, t));
    if (!rotationKeys.empty()) tr.SetLocalEulerAngles(SampleKeys(rotationKeys, t));
    if (colorKeys.empty() && alphaKeys.empty()) return;

    Component* target = ColorTarget();
    if (!target) {
        if (!warnedColor_)
            Log::Warning(gameObject().Path() + ": KeyframeAnimation has colour keys but no " +
                         (colorComponent.empty()
                              ? std::string("component with a colour field \"color\"")
                              : colorComponent + " with a colour field \"color\"") +
                         " on its object");
        warnedColor_ = true;
        return;
    }
    const FieldInfo* field = ColorField(*target);
    LoadContext ctx;
    ctx.world = &world();
    Color c;
    // Starts from the component's present colour, so alpha keys alone keep its red, green and
    // blue. The names are seen from the JSON side: write gets the field out of the component, read
    // puts it in.
    if (!FieldTraits<Color>::Read(field->write(*target), c, ctx)) return;
    if (!colorKeys.empty()) c = SampleKeys(colorKeys, t);
    if (!alphaKeys.empty()) c.a = std::clamp(SampleKeys(alphaKeys, t), 0.f, 1.f);
    Color32 c32 = Color32::FromColor(c);
    field->read(*target, Json::array({c32.r, c32.g, c32.b, c32.a}), ctx);
}

// The span leaves out its start so that an event on a frame boundary fires once: with frames
// ending at 0.5 and 1.0, an event at 0.5 belongs to the first. The start is included at the
// beginning of a round, where no earlier span has covered time 0.
bool KeyframeAnimation::FireEvents(float from, float to, bool inclusiveFrom) {
    const unsigned serial = playSerial_;
    for (size_t i = 0; i < events.size(); ++i) {
        float at = events[i].time;
        if (at > to || at < from || (at == from && !inclusiveFrom)) continue;
        const AnimEvent e = events[i];  // the call may change this list
        Component* c = gameObject().GetComponentByTypeName(e.component);
        const ComponentType* type = TypeRegistry::Global().Find(e.component);
        const MethodInfo* m = type ? type->FindMethod(e.method) : nullptr;
        // Loading checked the type and operation, but not that this object has the component. A
        // missing one is logged and the later events still fire.
        if (!c || !m) {
            Log::Error(gameObject().Path() + ": KeyframeAnimation event: no " + e.component + "." +
                       e.method + " on this object");
            continue;
        }
        std::string error;
        if (!m->call(*c, e.args, error))
            Log::Error(gameObject().Path() + ": KeyframeAnimation event " + e.component + "." +
                       e.method + ": " + error);
        // An event that called Play has already rewound the clip, so going on with the old span
        // would fire events of a pass that is over.
        if (!IsAlive() || playSerial_ != serial) return false;
    }
    return true;
}

void KeyframeAnimation::Update() {
    if (!playing_) return;
    const float duration = durationSeconds;
    // The duration can be changed during play, and with zero, a negative value or NaN the wrapping
    // below would make no progress.
    if (!(duration > 0)) {
        playing_ = false;
        return;
    }
    float from = time_;
    // For example, a looping clip of 1 s at 0.9 s gets a frame of 0.3 s, so to is 1.2. The first
    // round fires the events in (0.9, 1]; the second has from = 0 and to = 0.2, samples there,
    // fires [0, 0.2] and leaves the clock at 0.2.
    float to = time_ + world().deltaTime();
    // Each round is one pass of the clip; a long frame on a looping clip may cross several.
    for (int round = 0; round < 64; ++round) {
        const bool inclusive = atStart_;
        atStart_ = false;
        if (to < duration) {
            // The clock and the values are set before the events fire and nothing is touched
            // afterwards, because an event may restart or destroy this component.
            time_ = to;
            Sample(to);
            FireEvents(from, to, inclusive);
            return;
        }
        if (!loop) {
            time_ = duration;
            // Cleared before the events, so an event at the end that calls Play leaves the clip
            // playing.
            playing_ = false;
            Sample(duration);
            FireEvents(from, duration, inclusive);
            return;
        }
        // On false an event has taken over, and the clock and flags it set must not be
        // overwritten.
        if (!FireEvents(from, duration, inclusive)) return;
        from = 0;
        to -= duration;
        atStart_ = true;
    }
    time_ = 0;  // more than 64 rounds in one frame: skip ahead rather than stall
    atStart_ = true;
    Sample(0);
}

void RegisterAnimComponents(TypeRegistry& registry) {
    registry.Add<KeyframeAnimation>();
}

}  // namespace floe
