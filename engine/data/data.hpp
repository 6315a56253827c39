#pragma once
// Scene data: reflection of component fields and operations, JSON scenes and templates,
// references, event hooks, and validation with clear errors.
//
// A component declares its fields and callable operations once:
//   static void Describe(TypeBuilder<Port>& t) {
//       t.Field("fillTime", &Port::fillTime).Field("ship", &Port::ship);
//       t.Method("StartCircleFilling", &Port::StartCircleFilling);
//   }
// and is registered with TypeRegistry::Global().Add<Port>(). The same description serves scene
// loading, the headless driver's get/set/call and event hooks.
//
// Scene file: {"objects": [OBJECT...]}. Template file: {"objects": [ONE ROOT OBJECT]}.
// OBJECT: {"id": "unique-in-file", "name": "...", "tag": "...", "layer": "...", "active": true,
//          "position": [x,y,z], "rotation": [pitch,yaw,roll], "scale": [x,y,z],
//          "components": [{"type": "Port", "enabled": true, "<field>": VALUE...}],
//          "children": [OBJECT...]}
//   or an instance of a template: {"template": "templates/coin.json", "name", "id", placement,
//          "active", "components": [overrides of fields of the root's components by type],
//          "children": [extra children]}
// Values: numbers, booleans, strings, [x,y,z] vectors, colours "#RRGGBB[AA]" or [r,g,b,a] 0..255,
// enums by member name, arrays, references {"ref": "id"} (or {"path": "/Root/Child"} to an
// object already in the world), templates "templates/x.json", layer masks ["Ground", ...],
// event hooks [{"target": {"ref": "id"}, "component": "Type", "method": "Name", "args": [...]}].
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/core.hpp"

namespace floe {

using Json = nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Values that only scene data creates

// A template by its path relative to the assets folder ("templates/coin.json"); empty = none.
struct Prefab {
    std::string path;
    explicit operator bool() const { return !path.empty(); }
};

// A set of physics layers (bit i = layer i).
struct LayerMask {
    uint32_t bits = 0;
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
};

// Named procedural sprite ("circle", "ring", "roundedRect", "coin", ...); empty = none.
struct Sprite {
    std::string name;
    bool operator==(const Sprite&) const = default;
};

// A list of listeners, each a target object and a public operation of one of its components.
struct EventHook {
    struct Listener {
        Ref<GameObject> target;
        std::string component;
        std::string method;
        std::vector<Json> args;
    };
    std::vector<Listener> listeners;
    // Calls every listener in order; a listener whose object is gone is skipped.
    void Invoke() const;
};

// Member names of an enum, for data and the driver. Specialise per enum:
//   template <> struct EnumNames<SnowType> { static constexpr std::array<std::pair<const char*,
//   int>, 4>
//       entries{{{"None", 0}, {"White", 1}, {"Cyan", 2}, {"Yellow", 3}}}; };
template <class E>
struct EnumNames;

// ---------------------------------------------------------------------------------------------
// Loading context

struct LoadContext {
    World* world = nullptr;
    std::string file;        // the data file being read
    std::string objectPath;  // "/Root/Child" inside it
    std::string component;   // type being read
    std::string field;
    std::unordered_map<std::string, GameObject*> ids;  // object ids of this file
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    bool validateOnly = false;

    // Adds "FILE: OBJECT: COMPONENT.FIELD: expected ..., got ..." to errors; returns false.
    bool Error(const std::string& what);
    void Warning(const std::string& what);
    std::string Where() const;
};

// How values of a C++ type are read from and written to JSON. Specialised below.
template <class T, class Enable = void>
struct FieldTraits;

// ---------------------------------------------------------------------------------------------
// Reflection

class Component;

struct FieldInfo {
    std::string name;
    std::string typeLabel;
    std::function<bool(Component&, const Json&, LoadContext&)> read;
    std::function<Json(const Component&)> write;
};

struct MethodInfo {
    std::string name;
    int arity = 0;
    // Calls with JSON arguments; false with `error` set when they do not fit.
    std::function<bool(Component&, const std::vector<Json>&, std::string& error)> call;
};

struct ComponentType {
    std::string name;
    std::function<Component*(GameObject&)> add;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
};

template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(ComponentType& type) : type_(type) {}
    template <class F>
    TypeBuilder& Field(const char* name, F T::*member) {
        FieldInfo f;
        f.name = name;
        f.typeLabel = FieldTraits<F>::Label();
        f.read = [member](Component& c, const Json& j, LoadContext& ctx) {
            return FieldTraits<F>::Read(j, static_cast<T&>(c).*member, ctx);
        };
        f.write = [member](const Component& c) {
            return FieldTraits<F>::Write(static_cast<const T&>(c).*member);
        };
        type_.fields.push_back(std::move(f));
        return *this;
    }
    template <class... A>
    TypeBuilder& Method(const char* name, void (T::*method)(A...)) {
        MethodInfo m;
        m.name = name;
        m.arity = sizeof...(A);
        m.call = [method](Component& c, const std::vector<Json>& args, std::string& error) {
            return CallWith<A...>(static_cast<T&>(c), method, args, error,
                                  std::index_sequence_for<A...>{});
        };
        type_.methods.push_back(std::move(m));
        return *this;
    }

  private:
    template <class... A, size_t... I>
    static bool CallWith(T& self, void (T::*method)(A...), const std::vector<Json>& args,
                         std::string& error, std::index_sequence<I...>) {
        if (args.size() != sizeof...(A)) {
            error = "expected " + std::to_string(sizeof...(A)) + " argument(s), got " +
                    std::to_string(args.size());
            return false;
        }
        std::tuple<std::decay_t<A>...> values;
        LoadContext ctx;
        ctx.world = World::CurrentOrNull();
        bool ok = (FieldTraits<std::decay_t<A>>::Read(args[I], std::get<I>(values), ctx) && ...);
        if (!ok) {
            error = ctx.errors.empty() ? "bad argument" : ctx.errors.front();
            return false;
        }
        (self.*method)(std::get<I>(values)...);
        return true;
    }
    ComponentType& type_;
};

class TypeRegistry {
  public:
    static TypeRegistry& Global();
    // Registers T (which must have `static void Describe(TypeBuilder<T>&)` or none at all).
    template <class T>
    ComponentType& Add();
    const ComponentType* Find(std::string_view name) const;
    std::vector<std::string> Names() const;

  private:
    std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> types_;
};

template <class T>
concept HasDescribe = requires(TypeBuilder<T>& b) {
    T::Describe(b);
};

template <class T>
ComponentType& TypeRegistry::Add() {
    auto& slot = types_[T::kTypeName];
    if (slot) return *slot;
    slot = std::make_unique<ComponentType>();
    slot->name = T::kTypeName;
    slot->add = [](GameObject& go) -> Component* { return go.AddComponent<T>(); };
    TypeBuilder<T> b(*slot);
    if constexpr (HasDescribe<T>) T::Describe(b);
    return *slot;
}

// ---------------------------------------------------------------------------------------------
// Files, build settings, scenes and templates

// The folder holding build.json, scenes/ and templates/ (default: FLOE_ASSETS or <source>/assets).
void SetAssetRoot(std::string dir);
const std::string& AssetRoot();
std::string AssetPath(std::string_view relative);
bool ReadTextFile(const std::string& path, std::string& out);

struct BuildSettings {
    std::vector<SceneInfo> scenes;
    std::vector<std::string> layers;
    std::vector<std::string> tags;
    float fixedDeltaTime = 0.02f;
    bool queriesHitTriggers = true;
    Json raw;
};
// Reads build.json; false with a clear error line on bad data.
bool LoadBuildSettings(const std::string& file, BuildSettings& out, std::string& error);
const BuildSettings& CurrentBuildSettings();
// Applies the settings to the world: build list, layers, tags, fixed step, and the scene loader.
void ApplyBuildSettings(World& world, const BuildSettings& settings);

// Builds the objects of a scene file into `scene` (the world's active scene) and activates them.
// On invalid data nothing is left behind: every error goes to `errors` and the result is false.
bool LoadSceneFile(World& world, const std::string& relativePath, std::vector<std::string>& errors,
                   std::vector<std::string>* warnings = nullptr);
// Parses and checks a scene or template file without leaving anything in the world.
bool ValidateFile(World& world, const std::string& relativePath, std::vector<std::string>& errors,
                  std::vector<std::string>* warnings = nullptr);

// Clones a template (its creation and enable steps run inside this call). nullptr on bad data.
GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
GameObject* Instantiate(const Prefab& prefab, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);

// Game-specific checks run after a scene has been built (before it is activated).
using SceneValidator =
    std::function<void(World&, const std::vector<GameObject*>& roots, LoadContext&)>;
void AddSceneValidator(SceneValidator validator);

// Resolves "Type.field" on an object for the driver.
const FieldInfo* FindField(const Component& c, std::string_view field);
const ComponentType* TypeOf(const Component& c);

// ---------------------------------------------------------------------------------------------
// Field traits

std::string JsonTypeName(const Json& j);
// A number as a float; false (out untouched) when it is not finite or lies beyond the float
// range, where it would turn into infinity.
bool FloatFromNumber(double number, float& out);

template <>
struct FieldTraits<bool> {
    static const char* Label() { return "bool"; }
    static bool Read(const Json& j, bool& v, LoadContext& ctx) {
        if (j.is_boolean()) return v = j.get<bool>(), true;
        if (j.is_number_integer()) return v = j.get<int64_t>() != 0, true;
        return ctx.Error("expected a boolean, got " + JsonTypeName(j));
    }
    static Json Write(bool v) { return v; }
};
template <>
struct FieldTraits<int> {
    static const char* Label() { return "int"; }
    static bool Read(const Json& j, int& v, LoadContext& ctx);
    static Json Write(int v) { return v; }
};
template <>
struct FieldTraits<float> {
    static const char* Label() { return "float"; }
    static bool Read(const Json& j, float& v, LoadContext& ctx);
    static Json Write(float v);
};
template <>
struct FieldTraits<std::string> {
    static const char* Label() { return "text"; }
    static bool Read(const Json& j, std::string& v, LoadContext& ctx) {
        if (j.is_string()) return v = j.get<std::string>(), true;
        return ctx.Error("expected a text, got " + JsonTypeName(j));
    }
    static Json Write(const std::string& v) { return v; }
};
template <>
struct FieldTraits<Vec3> {
    static const char* Label() { return "vector3"; }
    static bool Read(const Json& j, Vec3& v, LoadContext& ctx);
    static Json Write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldTraits<Vec2> {
    static const char* Label() { return "vector2"; }
    static bool Read(const Json& j, Vec2& v, LoadContext& ctx);
    static Json Write(const Vec2& v) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldTraits<Color32> {
    static const char* Label() { return "colour"; }
    static bool Read(const Json& j, Color32& v, LoadContext& ctx);
    static Json Write(const Color32& v);
};
template <>
struct FieldTraits<Color> {
    static const char* Label() { return "colour"; }
    static bool Read(const Json& j, Color& v, LoadContext& ctx) {
        Color32 c;
        if (!FieldTraits<Color32>::Read(j, c, ctx)) return false;
        v = c.ToColor();
        return true;
    }
    static Json Write(const Color& v) { return FieldTraits<Color32>::Write(Color32::FromColor(v)); }
};
template <>
struct FieldTraits<Prefab> {
    static const char* Label() { return "template"; }
    static bool Read(const Json& j, Prefab& v, LoadContext& ctx);
    static Json Write(const Prefab& v) { return v.path.empty() ? Json(nullptr) : Json(v.path); }
};
template <>
struct FieldTraits<LayerMask> {
    static const char* Label() { return "layer mask"; }
    static bool Read(const Json& j, LayerMask& v, LoadContext& ctx);
    static Json Write(const LayerMask& v);
};
template <>
struct FieldTraits<Sprite> {
    static const char* Label() { return "sprite"; }
    static bool Read(const Json& j, Sprite& v, LoadContext& ctx) {
        if (j.is_null()) return v.name.clear(), true;
        if (j.is_string()) return v.name = j.get<std::string>(), true;
        return ctx.Error("expected a sprite name, got " + JsonTypeName(j));
    }
    static Json Write(const Sprite& v) { return v.name.empty() ? Json(nullptr) : Json(v.name); }
};
template <>
struct FieldTraits<EventHook> {
    static const char* Label() { return "event hook"; }
    static bool Read(const Json& j, EventHook& v, LoadContext& ctx);
    static Json Write(const EventHook& v);
};
template <>
struct FieldTraits<RoutineHandle> {
    static const char* Label() { return "routine handle"; }
    static bool Read(const Json&, RoutineHandle&, LoadContext& ctx) {
        return ctx.Error("a routine handle cannot be set from data");
    }
    static Json Write(const RoutineHandle& v) { return v ? Json(v.id) : Json(nullptr); }
};

// Reference to an object or component: {"ref": "id"} / {"path": "/A/B"} / null.
GameObject* ResolveReference(const Json& j, LoadContext& ctx);
template <class T>
struct FieldTraits<Ref<T>> {
    static const char* Label() {
        if constexpr (std::is_same_v<T, GameObject>)
            return "object";
        else
            return T::kTypeName;
    }
    static bool Read(const Json& j, Ref<T>& v, LoadContext& ctx) {
        if (j.is_null()) return v.Reset(), true;
        GameObject* go = ResolveReference(j, ctx);
        if (!go) return false;
        if constexpr (std::is_same_v<T, GameObject>) {
            v = Ref<GameObject>(go);
        } else {
            T* c = go->GetComponent<T>();
            if (!c)
                return ctx.Error(std::string("the referenced object ") + go->Path() + " has no " +
                                 T::kTypeName);
            v = Ref<T>(c);
        }
        return true;
    }
    static Json Write(const Ref<T>& v) {
        if constexpr (std::is_same_v<T, GameObject>) {
            return v ? Json(v->Path()) : Json(nullptr);
        } else {
            return v ? Json(v->gameObject().Path()) : Json(nullptr);
        }
    }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const char* Label() { return "enum"; }
    static bool Read(const Json& j, E& v, LoadContext& ctx) {
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            for (auto& [name, value] : EnumNames<E>::entries)
                if (s == name) return v = static_cast<E>(value), true;
            std::string names;
            for (auto& [name, value] : EnumNames<E>::entries)
                names += std::string(names.empty() ? "" : ", ") + name;
            return ctx.Error("expected one of " + names + ", got \"" + s + "\"");
        }
        if (j.is_number_integer()) return v = static_cast<E>(j.get<int>()), true;
        return ctx.Error("expected an enum member name, got " + JsonTypeName(j));
    }
    static Json Write(E v) {
        for (auto& [name, value] : EnumNames<E>::entries)
            if (value == static_cast<int>(v)) return name;
        return static_cast<int>(v);
    }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static std::string LabelText() { return std::string("array of ") + FieldTraits<T>::Label(); }
    static const char* Label() {
        static const std::string label = LabelText();
        return label.c_str();
    }
    static bool Read(const Json& j, std::vector<T>& v, LoadContext& ctx) {
        if (!j.is_array()) return ctx.Error("expected an array, got " + JsonTypeName(j));
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i)
            if (!FieldTraits<T>::Read(j[i], out[i], ctx)) return false;
        v = std::move(out);
        return true;
    }
    static Json Write(const std::vector<T>& v) {
        Json a = Json::array();
        for (const T& x : v) a.push_back(FieldTraits<T>::Write(x));
        return a;
    }
};

}  // namespace floe
