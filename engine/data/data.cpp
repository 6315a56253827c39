/*
 * Turns JSON files into live objects and settings, and holds the registry of component types that
 * this relies on. A build runs in phases: Builder creates inactive objects, collects their ids and
 * queues component fields, then ResolveFields reads those fields once all objects exist, and
 * validators check the result. Only a build without errors is activated; otherwise its objects are
 * removed. Field readers record problems in a LoadContext, which knows the file, object, component
 * and field, so one pass can report many errors. Parsed templates are cached and shared by scene
 * loading and Instantiate.
 */
#include "engine/data/data.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace floe {

// ---------------------------------------------------------------------------------------------
// Context and small helpers

std::string LoadContext::Where() const {
    // Joins the known parts from file down to field, for example "a.json: /Root/Box: Mover.speed".
    // Without a component the field follows ": " instead of a dot, as for an object's own keys.
    std::string w = file.empty() ? "<data>" : file;
    if (!objectPath.empty()) w += ": " + objectPath;
    if (!component.empty()) w += ": " + component;
    if (!field.empty()) w += (component.empty() ? ": " : ".") + field;
    return w;
}
// Returns false in every case, so a reader can record a problem and fail with a single return
// statement.
bool LoadContext::Error(const std::string& what) {
    errors.push_back(Where() + ": " + what);
    return false;
}
void LoadContext::Warning(const std::string& what) {
    warnings.push_back(Where() + ": " + what);
}

// Describes a value for error messages. Numbers and texts include their content, while arrays and
// objects give only their kind, which keeps messages short.
std::string JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer (" + j.dump() + ")";
        case Json::value_t::number_float:
            return "a number (" + j.dump() + ")";
        case Json::value_t::string:
            return "a text (" + j.dump() + ")";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return "an unusable value";
    }
}

bool FieldTraits<int>::Read(const Json& j, int& v, LoadContext& ctx) {
    if (j.is_number_integer()) {
        int64_t x = j.get<int64_t>();
        if (x < INT32_MIN || x > INT32_MAX)
            return ctx.Error("expected a 32-bit int, got " + j.dump());
        v = static_cast<int>(x);
        return true;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // A whole number written as a float is accepted: 3.0 reads as 3, while 3.5 falls through
        // to the error below. The range test comes before the cast, which would be undefined for a
        // larger value.
        if (std::floor(d) == d && d >= INT32_MIN && d <= INT32_MAX)
            return v = static_cast<int>(d), true;
    }
    return ctx.Error("expected an int, got " + JsonTypeName(j));
}

// Leaves out unchanged when it returns false.
bool FloatFromNumber(double number, float& out) {
    // Beyond the float range a number would be stored as infinity.
    if (!std::isfinite(number) || std::abs(number) > std::numeric_limits<float>::max())
        return false;
    out = static_cast<float>(number);
    return true;
}

static const char* const kFloatRange = "a finite number within the float range (about +-3.4e38)";

bool FieldTraits<float>::Read(const Json& j, float& v, LoadContext& ctx) {
    if (j.is_number()) {
        if (!FloatFromNumber(j.get<double>(), v))
            return ctx.Error(std::string("expected ") + kFloatRange + ", got " + j.dump());
        return true;
    }
    return ctx.Error("expected a number, got " + JsonTypeName(j));
}
Json FieldTraits<float>::Write(float v) {
    // JSON has no infinity or NaN, so such a value is written as null. Read does not accept null
    // for a float.
    if (!std::isfinite(v)) return nullptr;
    return static_cast<double>(v);
}

// Reads exactly n numbers. On failure out may be partly filled, so callers pass a local array and
// copy it to the field only on success.
static bool ReadFloats(const Json& j, float* out, size_t n, LoadContext& ctx, const char* what) {
    if (!j.is_array() || j.size() != n)
        return ctx.Error(std::string("expected ") + what + ", got " + JsonTypeName(j));
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number())
            return ctx.Error(std::string("expected ") + what + ", got " + j.dump());
        if (!FloatFromNumber(j[i].get<double>(), out[i]))
            return ctx.Error(std::string("expected ") + kFloatRange + " in " + what + ", got " +
                             j.dump());
    }
    return true;
}

bool FieldTraits<Vec3>::Read(const Json& j, Vec3& v, LoadContext& ctx) {
    float f[3];
    if (!ReadFloats(j, f, 3, ctx, "[x, y, z]")) return false;
    v = {f[0], f[1], f[2]};
    return true;
}
bool FieldTraits<Vec2>::Read(const Json& j, Vec2& v, LoadContext& ctx) {
    float f[2];
    if (!ReadFloats(j, f, 2, ctx, "[x, y]")) return false;
    v = {f[0], f[1]};
    return true;
}

bool FieldTraits<Color32>::Read(const Json& j, Color32& v, LoadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            // Alpha starts at 255, so the six-digit form gives an opaque colour.
            unsigned vals[4] = {0, 0, 0, 255};
            bool ok = true;
            // One pass for each pair of digits: three for "#RRGGBB" and four for "#RRGGBBAA".
            // "#FF8000" gives 255, 128, 0 and the default alpha 255.
            for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
                char* end = nullptr;
                std::string part = s.substr(1 + i * 2, 2);
                vals[i] = static_cast<unsigned>(std::strtoul(part.c_str(), &end, 16));
                // The parse has to reach the end of the pair. In "G1" it stops at the G, ok
                // becomes false and the error below is reported.
                ok = ok && end && *end == 0;
            }
            if (ok) {
                v = {uint8_t(vals[0]), uint8_t(vals[1]), uint8_t(vals[2]), uint8_t(vals[3])};
                return true;
            }
        }
        return ctx.Error("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + j.dump());
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // As in the text form, a list of three channels keeps alpha at 255.
        int c[4] = {0, 0, 0, 255};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number_integer() || j[i].get<int>() < 0 || j[i].get<int>() > 255)
                return ctx.Error("expected colour channels 0..255, got " + j.dump());
            c[i] = j[i].get<int>();
        }
        v = {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])};
        return true;
    }
    return ctx.Error("expected a colour, got " + JsonTypeName(j));
}
Json FieldTraits<Color32>::Write(const Color32& v) {
    char buf[16];
    // Alpha is written out every time, which makes nine characters and the terminator, well within
    // buf.
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", v.r, v.g, v.b, v.a);
    return buf;
}

bool FieldTraits<LayerMask>::Read(const Json& j, LayerMask& v, LoadContext& ctx) {
    if (j.is_number_unsigned() || j.is_number_integer()) {
        // A plain number is taken as the raw bit mask, so -1 selects all 32 layers.
        v.bits = static_cast<uint32_t>(j.get<int64_t>());
        return true;
    }
    if (!j.is_array()) return ctx.Error("expected a list of layer names, got " + JsonTypeName(j));
    // Collected in a local, so v keeps its old value when a name is wrong. An empty list gives an
    // empty mask.
    uint32_t bits = 0;
    for (const Json& n : j) {
        if (!n.is_string()) return ctx.Error("expected a layer name, got " + JsonTypeName(n));
        // Names are resolved through the context's world; without one, every name is reported as
        // unknown. A name on layer 3 sets bit 3, which adds 8 to the mask.
        int layer = ctx.world ? ctx.world->NameToLayer(n.get<std::string>()) : -1;
        if (layer < 0) return ctx.Error("unknown layer " + n.dump());
        bits |= 1u << layer;
    }
    v.bits = bits;
    return true;
}
Json FieldTraits<LayerMask>::Write(const LayerMask& v) {
    Json a = Json::array();
    World* w = World::CurrentOrNull();
    for (int i = 0; i < 32; ++i)
        if (v.Contains(i)) {
            std::string n = w ? w->LayerToName(i) : "";
            a.push_back(n.empty() ? Json(i) : Json(n));
        }
    return a;
}

// ---------------------------------------------------------------------------------------------
// Registry

TypeRegistry& TypeRegistry::Global() {
    // Created on first use, so types can be registered from static initialisers in other files
    // whatever order those run in.
    static TypeRegistry r;
    return r;
}
const ComponentType* TypeRegistry::Find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second.get();
}
std::vector<std::string> TypeRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [k, v] : types_) out.push_back(k);
    return out;
}
// Returns a pointer into fields, or null for an unknown name. The pointer holds only as long as
// the vector is not changed.
const FieldInfo* ComponentType::FindField(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}
const MethodInfo* ComponentType::FindMethod(std::string_view n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}
const ComponentType* TypeOf(const Component& c) {
    // Matches by the component's type name, and gives null if that type was never registered.
    // FindField passes that null on.
    return TypeRegistry::Global().Find(c.TypeName());
}
const FieldInfo* FindField(const Component& c, std::string_view field) {
    const ComponentType* t = TypeOf(c);
    return t ? t->FindField(field) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Event hooks

void EventHook::Invoke() const {
    std::vector<Listener> copy = listeners;  // a listener may change the hook's owner
    for (const Listener& l : copy) {
        GameObject* go = l.target.Get();
        // A target that no longer exists is skipped without a message, unlike a missing component
        // or method.
        if (!go) continue;
        Component* c = go->GetComponentByTypeName(l.component);
        const ComponentType* t = TypeRegistry::Global().Find(l.component);
        const MethodInfo* m = t ? t->FindMethod(l.method) : nullptr;
        if (!c || !m) {
            Log::Error("event hook: " + go->Path() + " has no " + l.component + "." + l.method);
            continue;
        }
        std::string err;
        if (!m->call(*c, l.args, err))
            Log::Error("event hook: " + l.component + "." + l.method + ": " + err);
    }
}

// Checks each listener fully at load time: target, component type, method, number of arguments and
// presence on the target. The target must therefore already have its components, which holds
// because ResolveFields runs after all objects are built.
bool FieldTraits<EventHook>::Read(const Json& j, EventHook& v, LoadContext& ctx) {
    if (j.is_null()) return v.listeners.clear(), true;
    if (!j.is_array()) return ctx.Error("expected a list of listeners, got " + JsonTypeName(j));
    EventHook out;
    for (const Json& l : j) {
        // The contains checks have to come first, since indexing a const Json with a missing key
        // is not allowed.
        if (!l.is_object() || !l.contains("target") || !l.contains("component") ||
            !l.contains("method") || !l["component"].is_string() || !l["method"].is_string())
            return ctx.Error("expected a listener {\"target\", \"component\", \"method\"}, got " +
                             l.dump());
        EventHook::Listener li;
        GameObject* go = ResolveReference(l["target"], ctx);
        // ResolveReference has already recorded the reason.
        if (!go) return false;
        li.target = Ref<GameObject>(go);
        li.component = l["component"].get<std::string>();
        li.method = l["method"].get<std::string>();
        if (l.contains("args")) {
            if (!l["args"].is_array()) return ctx.Error("listener args must be an array");
            for (const Json& a : l["args"]) li.args.push_back(a);
        }
        const ComponentType* t = TypeRegistry::Global().Find(li.component);
        if (!t) return ctx.Error("listener names unknown component " + li.component);
        const MethodInfo* m = t->FindMethod(li.method);
        if (!m)
            return ctx.Error("listener names unknown operation " + li.component + "." + li.method);
        // A method with arity 1 needs exactly one entry in "args"; leaving out "args" counts as
        // zero.
        if (m->arity != static_cast<int>(li.args.size()))
            return ctx.Error("listener " + li.component + "." + li.method + " takes " +
                             std::to_string(m->arity) + " argument(s)");
        if (!go->GetComponentByTypeName(li.component))
            return ctx.Error("listener target " + go->Path() + " has no " + li.component);
        out.listeners.push_back(std::move(li));
    }
    // Assigned only after every listener has passed, so a failed read leaves v as it was.
    v = std::move(out);
    return true;
}
Json FieldTraits<EventHook>::Write(const EventHook& v) {
    Json a = Json::array();
    for (auto& l : v.listeners)
        a.push_back({{"target", l.target ? Json(l.target->Path()) : Json(nullptr)},
                     {"component", l.component},
                     {"method", l.method}});
    return a;
}

// Accepts {"ref": id}, {"path": text} or a plain text that starts with a slash. On failure it
// records an error in the context and returns null, so callers need not report it again.
GameObject* ResolveReference(const Json& j, LoadContext& ctx) {
    if (j.is_object() && j.contains("ref") && j["ref"].is_string()) {
        // Ids belong to one context and so to one file instance: a scene cannot reach an id inside
        // a template it uses, nor the other way round.
        auto it = ctx.ids.find(j["ref"].get<std::string>());
        if (it == ctx.ids.end()) {
            ctx.Error("dangling reference to id " + j["ref"].dump());
            return nullptr;
        }
        return it->second;
    }
    std::string path;
    if (j.is_object() && j.contains("path") && j["path"].is_string())
        path = j["path"].get<std::string>();
    else if (j.is_string() && !j.get<std::string>().empty() && j.get<std::string>()[0] == '/')
        path = j.get<std::string>();
    if (!path.empty()) {
        // Objects still under construction are found too, because they are attached to the active
        // scene or their parent as soon as they are created.
        GameObject* go = ctx.world ? ctx.world->FindByPath(path) : nullptr;
        if (!go) ctx.Error("no object at path " + path);
        return go;
    }
    ctx.Error("expected a reference {\"ref\": \"id\"}, got " + JsonTypeName(j));
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Files

namespace {
// The default is chosen once, on first use: the environment variable first, then the location
// fixed at build time. SetAssetRoot replaces it afterwards.
std::string& AssetRootStorage() {
    static std::string root = [] {
        if (const char* env = std::getenv("FLOE_ASSETS")) return std::string(env);
#ifdef FLOE_WEB
        return std::string("/assets");
#else
        return std::string(FLOE_SOURCE_DIR) + "/assets";
#endif
    }();
    return root;
}

// Entries of a std::map do not move when others are added, so pointers into a cached template stay
// valid while nested templates load.
std::map<std::string, Json>& TemplateCache() {
    static std::map<std::string, Json> cache;
    return cache;
}

std::vector<SceneValidator>& Validators() {
    static std::vector<SceneValidator> v;
    return v;
}

BuildSettings& CurrentSettingsStorage() {
    static BuildSettings s;
    return s;
}

// Reads and parses a JSON data file; false with an error naming the file.
bool ParseDataFile(const std::string& relativePath, Json& out, std::string& error) {
    std::string text;
    if (!ReadTextFile(AssetPath(relativePath), text)) {
        error = relativePath + ": cannot read the file";
        return false;
    }
    // Parses without exceptions first; only a failed parse is repeated with them, to obtain the
    // message.
    out = Json::parse(text, nullptr, false);
    if (out.is_discarded()) {
        // Find the line of the fault for the message.
        try {
            Json again = Json::parse(text);
            (void)again;
        } catch (const Json::exception& e) {  // also a number too big for a double
            error = relativePath + ": invalid JSON: " + e.what();
            return false;
        }
        error = relativePath + ": invalid JSON";
        return false;
    }
    // Only the outer shape is checked here. The entries themselves are checked by Builder.
    if (!out.is_object() || !out.contains("objects") || !out["objects"].is_array()) {
        error = relativePath + ": expected an object with an \"objects\" array";
        return false;
    }
    return true;
}

// Returns the parsed template, reading its file on first use only, so later edits to the file have
// no effect once it is cached. Failures are not cached, and the next call tries again.
const Json* CachedTemplate(const std::string& path, std::string& error) {
    auto& cache = TemplateCache();
    auto it = cache.find(path);
    if (it != cache.end()) return &it->second;
    Json j;
    if (!ParseDataFile(path, j, error)) return nullptr;
    // BuildTemplateInstance uses just the first entry, so a file with none or several is refused.
    if (j["objects"].size() != 1) {
        error = path + ": a template holds exactly one root object";
        return nullptr;
    }
    return &(cache[path] = std::move(j));
}

// One component whose fields are still to be read. The JSON belongs to the caller's data or the
// template cache and the context to Builder, and both must outlive ResolveFields.
struct PendingComponent {
    Component* component;
    const ComponentType* type;
    const Json* json;
    std::string objectPath;
    LoadContext* ctx;
};

// Lives for a single build and collects its contexts and queued fields. Contexts are held by
// pointer so that their addresses stay the same when the vector grows, as pending_ refers to them.
class Builder {
  public:
    Builder(World& world, std::vector<std::string>& errors) : world_(world), errors_(errors) {}
    // Errors reach the caller's list only here, so the caller must let the Builder go out of scope
    // before using that list.
    ~Builder() {
        for (auto& c : contexts_) {
            for (auto& e : c->errors) errors_.push_back(e);
            for (auto& w : c->warnings) warnings_.push_back(w);
        }
    }
    // Each file instance gets its own context, with its own ids and its own file name in messages.
    LoadContext* NewContext(const std::string& file) {
        contexts_.push_back(std::make_unique<LoadContext>());
        LoadContext* ctx = contexts_.back().get();
        ctx->world = &world_;
        ctx->file = file;
        return ctx;
    }
    GameObject* Build(const Json& o, Transform* parent, LoadContext& ctx,
                      const std::string& parentPath, int depth);
    // Runs after the whole tree exists, so a field can refer to an object that comes later in the
    // file. The queue order also matters: a template's values are read before those of the entry
    // that uses it, so the entry's values win.
    bool ResolveFields() {
        for (auto& p : pending_) {
            LoadContext& ctx = *p.ctx;
            ctx.objectPath = p.objectPath;
            ctx.component = p.type->name;
            for (auto& [key, value] : p.json->items()) {
                // AddComponents has already used these two keys.
                if (key == "type" || key == "enabled") continue;
                ctx.field = key;
                const FieldInfo* f = p.type->FindField(key);
                if (!f) {
                    ctx.Error("unknown field (" + p.type->name + " has no field " + key + ")");
                    // Goes on with the next field, so one run reports as many mistakes as
                    // possible.
                    continue;
                }
                // The result is not needed here, because a failed read has left its error in ctx
                // and HasErrors finds it.
                f->read(*p.component, value, ctx);
            }
            ctx.field.clear();
            ctx.component.clear();
        }
        return !HasErrors();
    }
    // Looks through all contexts, so an error inside a template fails the scene that uses it.
    bool HasErrors() const {
        for (auto& c : contexts_)
            if (!c->errors.empty()) return true;
        return false;
    }
    std::vector<std::string> warnings_;

  private:
    // The steps of Build, in the order they run on one object entry.
    static bool CheckEntry(const Json& o, LoadContext& ctx, int depth);
    GameObject* BuildTemplateInstance(const Json& o, Transform* parent, LoadContext& ctx,
                                      const std::string& parentPath, int depth);
    GameObject* CreateNewObject(const Json& o, Transform* parent, LoadContext& ctx);
    void ReadObjectKeys(const Json& o, GameObject& go, LoadContext& ctx);
    static void ReadPlacement(const Json& o, GameObject& go, LoadContext& ctx);
    static void CheckKnownKeys(const Json& o, LoadContext& ctx);
    void AddComponents(const Json& o, GameObject& go, LoadContext& ctx, const std::string& path);
    void BuildChildren(const Json& o, GameObject& go, LoadContext& ctx, const std::string& path,
                       int depth);
    static std::string TextKey(const Json& o, const char* key, const std::string& def,
                               LoadContext& ctx);

    World& world_;
    std::vector<std::string>& errors_;
    std::vector<std::unique_ptr<LoadContext>> contexts_;
    std::vector<PendingComponent> pending_;
};

// Builds one entry and everything below it. Null means that the entry had the wrong shape, was
// nested too deep or had a template that could not be built; other mistakes are recorded and the
// build goes on.
GameObject* Builder::Build(const Json& o, Transform* parent, LoadContext& ctx,
                           const std::string& parentPath, int depth) {
    // Stands in until the name is known, so errors from the first checks still show the parent.
    ctx.objectPath = parentPath + "/?";
    if (!CheckEntry(o, ctx, depth)) return nullptr;
    GameObject* go = o.contains("template")
                         ? BuildTemplateInstance(o, parent, ctx, parentPath, depth)
                         : CreateNewObject(o, parent, ctx);
    if (!go) return nullptr;
    // Uses the final name, after an entry has renamed its template instance.
    std::string path = parentPath + "/" + go->name();
    ctx.objectPath = path;
    ReadObjectKeys(o, *go, ctx);
    ReadPlacement(o, *go, ctx);
    CheckKnownKeys(o, ctx);
    AddComponents(o, *go, ctx, path);
    BuildChildren(o, *go, ctx, path, depth);
    return go;
}

// Reads an optional text key of an object entry; a wrong type is an error and gives `def`.
std::string Builder::TextKey(const Json& o, const char* key, const std::string& def,
                             LoadContext& ctx) {
    if (!o.contains(key)) return def;
    if (!o[key].is_string()) {
        // Set only for this message, so that it names the key, and cleared so that later errors do
        // not carry it.
        ctx.field = key;
        ctx.Error("expected a text, got " + JsonTypeName(o[key]));
        ctx.field.clear();
        return def;
    }
    return o[key].get<std::string>();
}

bool Builder::CheckEntry(const Json& o, LoadContext& ctx, int depth) {
    if (!o.is_object()) {
        ctx.Error("expected an object entry, got " + JsonTypeName(o));
        return false;
    }
    // Children and templates both add to depth, so a template that includes itself stops here
    // instead of recursing without end. Depth 64 still passes and 65 is refused.
    if (depth > 64) {
        ctx.Error("objects nested too deep (templates including themselves?)");
        return false;
    }
    return true;
}

// A template instance: the template's root, built with the template file as its context,
// renamed by the entry.
GameObject* Builder::BuildTemplateInstance(const Json& o, Transform* parent, LoadContext& ctx,
                                           const std::string& parentPath, int depth) {
    std::string path = TextKey(o, "template", "", ctx);
    std::string err;
    const Json* t = CachedTemplate(path, err);
    if (!t) {
        ctx.Error(err);
        return nullptr;
    }
    // A fresh context for each instance means that two instances of one template can hold the same
    // ids without counting as duplicates.
    LoadContext* tctx = NewContext(path);
    GameObject* go = Build((*t)["objects"][0], parent, *tctx, parentPath, depth + 1);
    if (!go) return nullptr;
    // The entry's name wins, and without one the template's own name stays. Back in Build, the
    // entry's other keys are applied on top of what the template set.
    go->SetName(TextKey(o, "name", go->name(), ctx));
    return go;
}

GameObject* Builder::CreateNewObject(const Json& o, Transform* parent, LoadContext& ctx) {
    std::string name = TextKey(o, "name", "GameObject", ctx);
    bool active = true;
    if (o.contains("active")) {
        if (o["active"].is_boolean())
            active = o["active"].get<bool>();
        else
            ctx.Error("\"active\" must be a boolean");
    }
    // The object starts under construction, so its own active flag has no effect until
    // ActivateConstructed.
    return world_.CreateUnderConstruction(name, parent, active);
}

// active, id, tag and layer.
void Builder::ReadObjectKeys(const Json& o, GameObject& go, LoadContext& ctx) {
    // For a template instance this overrides the state that the template set.
    if (o.contains("active") && o["active"].is_boolean()) go.SetActive(o["active"].get<bool>());
    if (o.contains("id")) {
        std::string id = TextKey(o, "id", "", ctx);
        // emplace keeps the first object under a repeated id and reports the second.
        if (!ctx.ids.emplace(id, &go).second) ctx.Error("duplicate id \"" + id + "\"");
    }
    if (o.contains("tag")) {
        std::string tag = TextKey(o, "tag", "Untagged", ctx);
        // Tags are checked only when the world defines more than one. A world that knows just
        // "Untagged" accepts any tag.
        if (world_.tags().size() > 1 && !world_.HasTag(tag))
            ctx.Error("unknown tag \"" + tag + "\"");
        go.SetTag(tag);
    }
    if (o.contains("layer")) {
        std::string layer = TextKey(o, "layer", "Default", ctx);
        int l = world_.NameToLayer(layer);
        if (l < 0)
            ctx.Error("unknown layer \"" + layer + "\"");
        else
            go.SetLayer(l);
    }
}

// Applies only the keys that are present and readable, so an instance keeps its template's value
// for the rest. All three are relative to the parent.
void Builder::ReadPlacement(const Json& o, GameObject& go, LoadContext& ctx) {
    Vec3 v;
    ctx.field = "position";
    if (o.contains("position") && FieldTraits<Vec3>::Read(o["position"], v, ctx))
        go.transform().SetLocalPosition(v);
    ctx.field = "rotation";
    if (o.contains("rotation") && FieldTraits<Vec3>::Read(o["rotation"], v, ctx))
        go.transform().SetLocalEulerAngles(v);
    ctx.field = "scale";
    if (o.contains("scale") && FieldTraits<Vec3>::Read(o["scale"], v, ctx))
        go.transform().SetLocalScale(v);
    ctx.field.clear();
}

// An unknown key is an error, so a misspelt "postion" fails the load instead of being ignored. The
// "comment" key is accepted and has no effect on the object.
void Builder::CheckKnownKeys(const Json& o, LoadContext& ctx) {
    for (auto& [key, value] : o.items()) {
        static const char* known[] = {"id",         "name",     "tag",      "layer",
                                      "active",     "position", "rotation", "scale",
                                      "components", "children", "template", "comment"};
        bool ok = false;
        for (const char* k : known) ok = ok || key == k;
        if (!ok) ctx.Error("unknown key \"" + key + "\"");
    }
}

// Adds each listed component (a template instance reuses the one it already has) and queues
// its fields for ResolveFields.
void Builder::AddComponents(const Json& o, GameObject& go, LoadContext& ctx,
                            const std::string& path) {
    if (!o.contains("components")) return;
    if (!o["components"].is_array()) {
        ctx.Error("\"components\" must be an array");
        return;
    }
    bool isInstance = o.contains("template");
    for (const Json& cj : o["components"]) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            ctx.Error("a component entry needs a \"type\" text");
            // Skips this entry only, and the others are still checked.
            continue;
        }
        std::string typeName = cj["type"].get<std::string>();
        const ComponentType* type = TypeRegistry::Global().Find(typeName);
        if (!type) {
            ctx.Error("unknown component \"" + typeName + "\"");
            continue;
        }
        Component* c = nullptr;
        if (typeName == "Transform") {
            // The object already has its Transform from creation, so an entry for it only supplies
            // fields.
            c = &go.transform();
        } else if (isInstance) {
            // Reuse makes the entry's fields override the template's component. A type that the
            // template lacks is added.
            c = go.GetComponentByTypeName(typeName);
            if (!c) c = type->add(go);
        } else {
            c = type->add(go);
        }
        // Has to happen before activation, which enables only components whose flag is set.
        if (cj.contains("enabled")) {
            if (cj["enabled"].is_boolean())
                c->SetEnabled(cj["enabled"].get<bool>());
            else
                ctx.Error(typeName + ".enabled must be a boolean");
        }
        // Stores the address of the JSON entry and a copy of the path, so an error found later
        // still names the right object.
        pending_.push_back({c, type, &cj, path, &ctx});
    }
}

void Builder::BuildChildren(const Json& o, GameObject& go, LoadContext& ctx,
                            const std::string& path, int depth) {
    if (!o.contains("children")) return;
    if (!o["children"].is_array()) {
        ctx.Error("\"children\" must be an array");
        return;
    }
    for (const Json& child : o["children"]) {
        // For a template instance these children are added to the ones the template already made.
        // A failed child has left its error, so the result is not needed.
        Build(child, &go.transform(), ctx, path, depth + 1);
        // Building the child changed the path in the shared context, so it is set back for the
        // next message.
        ctx.objectPath = path;
    }
}

// Builds roots; on success activates them in order. On failure removes what was built.
bool BuildAndActivate(World& world, const std::string& file, const Json& data, Transform* parent,
                      std::vector<std::string>& errors, std::vector<std::string>* warnings,
                      std::vector<GameObject*>& roots, bool activate) {
    bool ok;
    {
        Builder b(world, errors);
        LoadContext* ctx = b.NewContext(file);
        for (const Json& o : data["objects"]) {
            // With a parent, its path is put in front, so messages show the full place in the
            // world.
            GameObject* r = b.Build(o, parent, *ctx, parent ? parent->gameObject().Path() : "", 0);
            if (r) roots.push_back(r);
        }
        ok = b.ResolveFields();
        // Validators see only builds whose fields were all read. They report through the context,
        // so the error check is repeated after them.
        if (ok) {
            for (auto& v : Validators()) v(world, roots, *ctx);
            ok = !b.HasErrors();
        }
        if (warnings)
            for (auto& w : b.warnings_) warnings->push_back(w);
        // ~Builder moves every context's errors into `errors`; warnings come after for ctx.
        if (warnings)
            for (auto& w : ctx->warnings) warnings->push_back(w);
        ctx->warnings.clear();
    }
    // Also the way out for a pure check, where ok may be true. The objects never had Awake, so
    // removing them runs no OnDestroy.
    if (!ok || !activate) {
        for (GameObject* r : roots) world.DestroyImmediate(r);
        roots.clear();
        return ok;
    }
    for (GameObject* r : roots)
        if (r->IsAlive()) world.ActivateConstructed(r);
    return true;
}
}  // namespace

// Set this before the first template loads: the cache is keyed by relative path, so templates read
// from the old root would still be used.
void SetAssetRoot(std::string dir) {
    AssetRootStorage() = std::move(dir);
}
const std::string& AssetRoot() {
    return AssetRootStorage();
}
std::string AssetPath(std::string_view relative) {
    // A path that starts with a slash is taken as absolute and ignores the asset root.
    if (!relative.empty() && relative.front() == '/') return std::string(relative);
    return AssetRoot() + "/" + std::string(relative);
}

// Binary mode keeps line endings as they are in the file. If the file cannot be opened, out is
// unchanged.
bool ReadTextFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool FieldTraits<Prefab>::Read(const Json& j, Prefab& v, LoadContext& ctx) {
    if (j.is_null()) return v.path.clear(), true;
    if (!j.is_string()) return ctx.Error("expected a template path, got " + JsonTypeName(j));
    std::string err;
    // Loading the template now makes a bad path fail with the scene, and a later Instantiate finds
    // it cached. Only the file's outer shape is checked, not its components.
    if (!CachedTemplate(j.get<std::string>(), err)) return ctx.Error(err);
    v.path = j.get<std::string>();
    return true;
}

// Validators are shared by all worlds and run in the order added, on scene loads, file checks and
// Instantiate alike. There is no way here to take one out again.
void AddSceneValidator(SceneValidator validator) {
    Validators().push_back(std::move(validator));
}

namespace {
// Reads a scene or template file and builds it; `activate` false checks it and removes it again.
bool BuildFile(World& world, const std::string& relativePath, std::vector<std::string>& errors,
               std::vector<std::string>* warnings, bool activate) {
    // Must stay alive until BuildAndActivate returns, because queued components point into it.
    Json data;
    std::string err;
    if (!ParseDataFile(relativePath, data, err)) {
        errors.push_back(err);
        return false;
    }
    std::vector<GameObject*> roots;
    return BuildAndActivate(world, relativePath, data, nullptr, errors, warnings, roots, activate);
}
}  // namespace

// Adds the file's objects to the world's active scene; it does not clear what is already there.
// That is done by ApplyPendingSceneLoad before it calls the loader.
bool LoadSceneFile(World& world, const std::string& relativePath, std::vector<std::string>& errors,
                   std::vector<std::string>* warnings) {
    return BuildFile(world, relativePath, errors, warnings, true);
}

// Really builds the objects in the given world and then destroys them, so references and
// validators are tested as in a load, but no Awake runs.
bool ValidateFile(World& world, const std::string& relativePath, std::vector<std::string>& errors,
                  std::vector<std::string>* warnings) {
    return BuildFile(world, relativePath, errors, warnings, false);
}

// Builds in the current World and returns null after logging the errors if anything fails. On
// success Awake and OnEnable have already run when the caller gets the object, while Start comes
// later.
GameObject* Instantiate(const Prefab& prefab, Transform* parent) {
    World& world = World::Current();
    std::string err;
    const Json* t = CachedTemplate(prefab.path, err);
    if (!t) {
        Log::Error(prefab.path.empty() ? "Instantiate: no template given" : err);
        return nullptr;
    }
    std::vector<std::string> errors;
    std::vector<GameObject*> roots;
    if (!BuildAndActivate(world, prefab.path, *t, parent, errors, nullptr, roots, true)) {
        for (auto& e : errors) Log::Error(e);
        return nullptr;
    }
    return roots.empty() ? nullptr : roots.front();
}

GameObject* Instantiate(const Prefab& prefab, const Vec3& position, const Quat& rotation,
                        Transform* parent) {
    GameObject* go = Instantiate(prefab, parent);
    // Applied after activation, so Awake and OnEnable still see the placement from the template.
    if (go) go->transform().SetPositionAndRotation(position, rotation);
    return go;
}

// ---------------------------------------------------------------------------------------------
// Build settings

bool LoadBuildSettings(const std::string& file, BuildSettings& out, std::string& error) {
    std::string text;
    if (!ReadTextFile(AssetPath(file), text)) {
        error = file + ": cannot read the file";
        return false;
    }
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = file + ": invalid JSON";
        return false;
    }
    BuildSettings s;
    // The whole document is kept, so keys that are not turned into members here can still be read
    // from it.
    s.raw = j;
    if (!j.contains("scenes") || !j["scenes"].is_array() || j["scenes"].empty()) {
        error = file + ": \"scenes\" must be a non-empty array";
        return false;
    }
    for (const Json& sc : j["scenes"]) {
        if (!sc.is_object() || !sc.contains("name") || !sc["name"].is_string() ||
            !sc.contains("path") || !sc["path"].is_string()) {
            error = file + ": each scene needs a \"name\" and a \"path\" text";
            return false;
        }
        s.scenes.push_back({sc["name"].get<std::string>(), sc["path"].get<std::string>()});
    }
    // An absent key is fine and leaves the list empty. False means the value is not a list or
    // holds something other than text.
    auto strings = [&](const char* key, std::vector<std::string>& into) {
        if (!j.contains(key)) return true;
        if (!j[key].is_array()) return false;
        for (const Json& x : j[key]) {
            if (!x.is_string()) return false;
            into.push_back(x.get<std::string>());
        }
        return true;
    };
    // The limit matches the 32 entries of the World's layer table, which would drop further names.
    if (!strings("layers", s.layers) || s.layers.size() > 32) {
        error = file + ": \"layers\" must be a list of at most 32 names";
        return false;
    }
    if (!strings("tags", s.tags)) {
        error = file + ": \"tags\" must be a list of names";
        return false;
    }
    if (j.contains("fixedDeltaTime")) {
        const Json& step = j["fixedDeltaTime"];
        // The sign is tested after the conversion to float, since a tiny value such as 1e-60 is
        // positive as a double but becomes 0. Without the key the member keeps its default.
        if (!step.is_number() || !FloatFromNumber(step.get<double>(), s.fixedDeltaTime) ||
            !(s.fixedDeltaTime > 0)) {
            error = file + ": \"fixedDeltaTime\" must be a positive number within the float range";
            return false;
        }
    }
    if (j.contains("ignoreLayerCollisions")) {
        const Json& pairs = j["ignoreLayerCollisions"];
        bool ok = pairs.is_array();
        // If the value is not a list, the loop runs over an empty one and ok stays false.
        for (const Json& p : ok ? pairs : Json::array()) {
            // The order of the tests matters: p[0] and p[1] are touched only once p is known to be
            // a list of two. Names must appear in this file's own "layers", so "Default" is
            // refused unless it is listed there.
            ok = ok && p.is_array() && p.size() == 2 && p[0].is_string() && p[1].is_string() &&
                 std::find(s.layers.begin(), s.layers.end(), p[0].get<std::string>()) !=
                     s.layers.end() &&
                 std::find(s.layers.begin(), s.layers.end(), p[1].get<std::string>()) !=
                     s.layers.end();
        }
        if (!ok) {
            error = file +
                    ": \"ignoreLayerCollisions\" must be a list of [\"LayerA\", \"LayerB\"] pairs "
                    "of known layers";
            return false;
        }
    }
    if (j.contains("queriesHitTriggers")) {
        if (!j["queriesHitTriggers"].is_boolean()) {
            error = file + ": \"queriesHitTriggers\" must be a boolean";
            return false;
        }
        s.queriesHitTriggers = j["queriesHitTriggers"].get<bool>();
    }
    out = std::move(s);
    return true;
}

const BuildSettings& CurrentBuildSettings() {
    return CurrentSettingsStorage();
}

// Stores the settings for CurrentBuildSettings and hands them to the world. It loads no scene
// itself, so LoadScene still has to be called.
void ApplyBuildSettings(World& world, const BuildSettings& settings) {
    CurrentSettingsStorage() = settings;
    world.SetBuildList(settings.scenes);
    // Without a layer list the world keeps the names it already has.
    if (!settings.layers.empty()) world.SetLayerNames(settings.layers);
    std::vector<std::string> tags = settings.tags;
    // Makes sure that "Untagged", the default of an object's "tag" key, is a known tag.
    if (std::find(tags.begin(), tags.end(), "Untagged") == tags.end())
        tags.insert(tags.begin(), "Untagged");
    world.SetTags(tags);
    world.SetFixedDeltaTime(settings.fixedDeltaTime);
    // Called from ApplyPendingSceneLoad. The Scene argument is not needed, because the new scene
    // is already active and roots attach to it. Returning false makes the World record a failure,
    // after the single errors have been logged here.
    world.SetSceneLoader([](World& w, const SceneInfo& info, Scene&) {
        std::vector<std::string> errors, warnings;
        bool ok = LoadSceneFile(w, info.path, errors, &warnings);
        for (auto& e : errors) Log::Error(e);
        for (auto& x : warnings) Log::Warning(x);
        return ok;
    });
}

}  // namespace floe
