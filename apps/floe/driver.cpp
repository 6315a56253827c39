/*
 * Runs the game from text commands, one per line, and prints an answer to each. Run parses a line,
 * Execute passes it to Handle, and Handle finds the command in one table, checks the argument
 * count and calls the handler, whose returned string is the answer. Refusals are returned the same
 * way, as text starting with "error: ", and the run goes on after them; only `quit`, a failed
 * world or the end of the input stops it. The handlers work on the same world and on the current
 * settings store, so each command sees what earlier ones left. Game time moves when `frames` or
 * `seconds` steps it.
 */
#include "apps/floe/driver.hpp"

#include <charconv>
#include <cmath>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>

#include "engine/input/input.hpp"
#include "engine/settings/settings.hpp"
#include "game/boot.hpp"

namespace floe {

// Splits a line into a name, arguments and, from the fourth token on, the untouched remainder in
// `rest`. A blank line or a comment succeeds with an empty name, which Run skips; false means a
// quote was left open.
bool ParseCommandLine(std::string_view line, DriverCommand& out, std::string& error) {
    out = {};
    std::vector<std::string> tokens;
    std::vector<size_t> ends;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        // A # starts a comment only as the first thing on the line; later it is ordinary text.
        if (tokens.empty() && line[i] == '#') break;
        std::string tok;
        // Only the first two tokens, the command and its path, lose their quotes, so `get
        // "/Root/Big Box" Transform.position` gets the path with its space and without the quotes.
        if (line[i] == '"' && tokens.size() < 2) {
            ++i;
            size_t close = line.find('"', i);
            if (close == std::string_view::npos) {
                error = "unbalanced quotes";
                return false;
            }
            tok = std::string(line.substr(i, close - i));
            i = close + 1;
        } else {
            // Later tokens keep their quotes, while spaces inside them don't split.
            // ParseLooseValue can then tell "12", a text, from 12, a number.
            size_t start = i;
            bool inQuote = false;
            while (i < line.size() &&
                   (inQuote || !std::isspace(static_cast<unsigned char>(line[i])))) {
                if (line[i] == '"') inQuote = !inQuote;
                ++i;
            }
            if (inQuote) {
                error = "unbalanced quotes";
                return false;
            }
            tok = std::string(line.substr(start, i - start));
        }
        tokens.push_back(std::move(tok));
        ends.push_back(i);
    }
    if (tokens.empty()) return true;
    out.name = tokens[0];
    out.args.assign(tokens.begin() + 1, tokens.end());
    if (tokens.size() > 3) {
        // The end of the third token, which in `set PATH Component.field VALUE` is where the value
        // begins. Cutting from the line keeps inner spacing that the tokens have lost.
        size_t from = ends[2];
        std::string_view rest = line.substr(from);
        size_t b = rest.find_first_not_of(" \t");
        size_t e = rest.find_last_not_of(" \t\r\n");
        if (b != std::string_view::npos) out.rest = std::string(rest.substr(b, e - b + 1));
    }
    return true;
}

Json ParseLooseValue(std::string_view text) {
    // With exceptions turned off, bad JSON comes back as a discarded value instead of throwing. So
    // 12 becomes a number, true a boolean, and hello, which is not JSON, a plain string.
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return Json(std::string(text));
    return j;
}

// from_chars takes neither a sign nor leading spaces for an unsigned number and reports 4294967296
// as out of range. The check on ptr refuses trailing text: "12x" stops at the x. By then `seed`
// may already hold 12, so use it only when this returns true.
bool ParseSeed(std::string_view text, std::uint32_t& seed) {
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, seed);
    return !text.empty() && error == std::errc() && ptr == end;
}

Driver::Driver(World& world, DriverOptions options) : world_(world), options_(options) {
    // A rate of zero or less would turn any `seconds` command into no frames or a negative count,
    // so rates outside the range fall back to 60.
    if (options_.framesPerSecond <= 0 || options_.framesPerSecond > 1000)
        options_.framesPerSecond = 60;
}

void Driver::StepFrame() {
    // The order matters: input is opened first so the world's frame reads this frame's input, and
    // the flush comes last to take in the settings that the frame changed.
    Input::BeginFrame(world_);
    world_.Frame(frameSeconds());
    CurrentSettings().Flush();
}

int Driver::Run(std::istream& in, std::ostream& out) {
    std::string line;
    while (std::getline(in, line)) {
        DriverCommand c;
        std::string error;
        if (!ParseCommandLine(line, c, error)) {
            // A line that can't be parsed is answered and skipped; the commands after it still
            // run.
            out << "error: " << error << "\n" << std::flush;
            continue;
        }
        if (c.name.empty()) continue;
        if (!Execute(c, out)) break;
    }
    // Commands such as `store set` change settings without stepping a frame, so a last flush is
    // needed here. The exit code reflects only a failed world: commands answered with an error
    // still leave it at 0.
    CurrentSettings().Flush();
    return world_.failed() ? 1 : 0;
}

// Returns whether the run should go on. The answer is printed even for the command that ends it.
bool Driver::Execute(const DriverCommand& c, std::ostream& out) {
    std::string answer = Handle(c);
    // A fatal data error during the command is its answer: one line, and the run ends.
    if (world_.failed()) answer = DriverError(c, "fatal: " + world_.failure());
    // Flushed at once, so a program that drives this through a pipe can wait for each answer
    // before it sends the next command.
    out << answer << "\n" << std::flush;
    return !quit_ && !world_.failed();
}

std::string DriverError(const DriverCommand& c, const std::string& why) {
    return "error: " + c.name + ": " + why;
}

namespace {

const auto& Err = DriverError;

bool ParseNumber(const std::string& s, double& v) {
    // strtod would read an empty text as 0 with nothing left over, which the test below would
    // accept.
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    // The whole text must be used and the result finite, so "3m", "nan" and "1e999" are all
    // refused. `v` is written even then.
    return end && *end == 0 && std::isfinite(v);
}

// A coordinate: a number that a float holds (beyond its range it would become infinity).
bool ParseCoordinate(const std::string& s, float& v) {
    double d = 0;
    return ParseNumber(s, d) && FloatFromNumber(d, v);
}

// "Component.field" -> component and field names.
bool SplitMember(const std::string& s, std::string& comp, std::string& member) {
    // Splits at the first dot, so "A.b.c" gives "A" and "b.c". A missing dot, or one at either
    // end, is refused.
    size_t dot = s.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == s.size()) return false;
    comp = s.substr(0, dot);
    member = s.substr(dot + 1);
    return true;
}

Json Vec3Json(const Vec3& v) {
    return Json::array({v.x, v.y, v.z});
}

// Placement and activity are not component fields; the driver reads them directly.
bool ReadBuiltin(GameObject& go, const std::string& comp, const std::string& field, Json& out) {
    Transform& t = go.transform();
    if (comp == "Transform") {
        // The comma expression assigns the value first and then yields true as the return value.
        if (field == "position") return out = Vec3Json(t.position()), true;
        if (field == "localPosition") return out = Vec3Json(t.localPosition()), true;
        if (field == "eulerAngles") return out = Vec3Json(t.eulerAngles()), true;
        if (field == "localEulerAngles") return out = Vec3Json(t.localEulerAngles()), true;
        if (field == "localScale") return out = Vec3Json(t.localScale()), true;
        if (field == "forward") return out = Vec3Json(t.forward()), true;
        if (field == "childCount") return out = t.childCount(), true;
        // A root object has no parent and reads as null.
        if (field == "parent")
            return out = t.parent() ? Json(t.parent()->gameObject().Path()) : Json(nullptr), true;
    }
    if (comp == "GameObject") {
        if (field == "activeSelf") return out = go.activeSelf(), true;
        if (field == "activeInHierarchy") return out = go.activeInHierarchy(), true;
        if (field == "name") return out = go.name(), true;
        if (field == "tag") return out = go.tag(), true;
        if (field == "layer") return out = go.layer(), true;
    }
    return false;
}

// Accepts fewer fields than ReadBuiltin: forward, childCount, parent, name, tag and layer can be
// read but not written, and end in the unknown field error.
bool WriteBuiltin(GameObject& go, const std::string& comp, const std::string& field, const Json& v,
                  std::string& error) {
    LoadContext ctx;
    ctx.world = &go.world();
    Transform& t = go.transform();
    Vec3 vec;
    if (comp == "Transform") {
        auto vecOf = [&]() {
            if (FieldTraits<Vec3>::Read(v, vec, ctx)) return true;
            error = ctx.errors.empty() ? "bad vector" : ctx.errors.front();
            return false;
        };
        // The setter runs only once vecOf has read a whole vector, so a bad value leaves the
        // transform as it was.
        if (field == "position") return vecOf() && (t.SetPosition(vec), true);
        if (field == "localPosition") return vecOf() && (t.SetLocalPosition(vec), true);
        if (field == "eulerAngles") return vecOf() && (t.SetEulerAngles(vec), true);
        if (field == "localEulerAngles") return vecOf() && (t.SetLocalEulerAngles(vec), true);
        if (field == "localScale") return vecOf() && (t.SetLocalScale(vec), true);
    }
    if (comp == "GameObject" && field == "activeSelf") {
        // Only JSON true or false will do; 1 or "true" in quotes is refused.
        if (!v.is_boolean()) return error = "expected true or false", false;
        go.SetActive(v.get<bool>());
        return true;
    }
    error = "unknown field " + comp + "." + field;
    return false;
}

}  // namespace

// The one list of commands, used both to dispatch and to print help. Each row holds the name, the
// least and the greatest number of arguments (-1 for no upper limit), the usage, the help text and
// the handler. `frames` and `seconds` share a handler that tells them apart by name.
const std::vector<Driver::Command>& Driver::Commands() {
    static const std::vector<Command> commands = {
        {"save", 1, 1, "save PATH | save memory",
         "choose the settings store (SQLite file, or in memory)", &Driver::Save},
        {"store", 1, -1, "store clear | store dump | store set KEY int|float|text VALUE",
         "erase, list or write the settings store", &Driver::Store},
        {"seed", 1, 1, "seed N", "seed the random numbers (N a whole number, 0 to 4294967295)",
         &Driver::Seed},
        {"boot", 0, 0, "boot", "start from the first scene of the build list", &Driver::Boot},
        {"load", 1, 1, "load SCENE", "load a scene by name", &Driver::Load},
        {"scene", 0, 0, "scene", "{\"name\": ..., \"buildIndex\": ...} of the loaded scene",
         &Driver::SceneInfo},
        {"frames", 1, 1, "frames N", "advance the virtual clock by N frames", &Driver::Advance},
        {"seconds", 1, 1, "seconds S", "advance the virtual clock by S seconds", &Driver::Advance},
        {"stick", 2, 2, "stick H V",
         "hold the on-screen joystick at H, V in [-1, 1] (0 0 releases)", &Driver::Stick},
        {"touch", 1, 1, "touch down | touch up", "hold or release a finger away from the UI",
         &Driver::Touch},
        {"goto", 4, 4, "goto PATH X Y Z", "place an object (path /Root/Child, first match)",
         &Driver::Goto},
        {"get", 2, 2, "get PATH Component.field",
         "print a field (Transform.position, GameObject.activeSelf too)", &Driver::Get},
        {"set", 3, -1, "set PATH Component.field VALUE",
         "write a field (VALUE as JSON, or plain text)", &Driver::Set},
        {"call", 2, -1, "call PATH Component.Method ARGS", "call a declared operation",
         &Driver::Call},
        {"find", 1, 1, "find Component", "list active objects that carry it", &Driver::Find},
        {"rect", 1, 1, "rect PATH",
         "screen rectangle [minX, minY, maxX, maxY] of a UI element, pixels", &Driver::Rect},
        {"screen", 2, 2, "screen W H", "set the screen's size in pixels (headless only)",
         &Driver::Screen},
        {"safe-area", 4, 4, "safe-area T R B L",
         "notch and home-bar insets in pixels; the HUD lays out inside them", &Driver::SafeArea},
        {"labels", 0, 0, "labels",
         "every label drawn now: path, text, screen rectangle, line height, world or HUD",
         &Driver::Labels},
        {"log", 0, 0, "log", "print and clear the log lines captured since the last `log`",
         &Driver::LogLines},
        {"screenshot", 1, 1, "screenshot FILE.png", "(with a GPU context) save the current frame",
         &Driver::Screenshot},
        {"help", 0, 0, "help", "these lines", &Driver::Help},
        {"quit", 0, 0, "quit", "end the run", &Driver::Quit},
    };
    return commands;
}

std::vector<std::string> Driver::HelpLines() {
    std::vector<std::string> lines;
    for (const Command& command : Commands())
        lines.push_back(std::string(command.usage) + ": " + command.help);
    return lines;
}

std::string Driver::Handle(const DriverCommand& c) {
    for (const Command& command : Commands()) {
        if (c.name != command.name) continue;
        const int count = static_cast<int>(c.args.size());
        // Handlers index args up to their minimum without checking, relying on this test. Lowering
        // a minArgs in the table therefore means adding a check to the handler. `goto /A 1 2` has
        // 3 arguments where 4 are needed, so it gets the usage line.
        if (count < command.minArgs || (command.maxArgs >= 0 && count > command.maxArgs))
            return Err(c, std::string("usage: ") + command.usage);
        return (this->*command.handle)(c);
    }
    return Err(c, "unknown command (help lists them)");
}

std::string Driver::Quit(const DriverCommand&) {
    // Only sets the flag; Execute still prints this answer and then tells Run to stop.
    quit_ = true;
    return "ok";
}

std::string Driver::Help(const DriverCommand&) {
    return Json(HelpLines()).dump();
}

std::string Driver::Save(const DriverCommand& c) {
    const std::string& where = c.args[0];
    // Pending writes must reach the store in use before another one takes its place.
    CurrentSettings().Flush();
    if (where == "memory") {
        SetCurrentSettings(std::make_unique<MemorySettingsStore>());
        return "ok";
    }
#ifdef FLOE_WEB
    return Err(c, "files are not available in the browser");
#else
    std::string problem;
    auto store = std::make_unique<SqliteSettingsStore>(std::filesystem::path(where),
                                                       [&problem](const std::string& line) {
                                                           Log::Error(line);
                                                           if (problem.empty()) problem = line;
                                                       });
    // A store that would keep this run's progress in memory only is no store to choose.
    if (!store->IsPersistent()) {
        // The store's line says what is wrong up to its first ';', then what it does instead.
        if (problem.rfind("settings: ", 0) == 0) problem.erase(0, 10);
        // For example, "settings: cannot open x; using memory" is cut to "cannot open x". Without
        // a ';' the whole line stays.
        problem = problem.substr(0, problem.find(';'));
        return Err(
            c, (problem.empty() ? "cannot open " + where : problem) + "; the current store stays");
    }
    // The switch comes after the check above, so a path that can't be opened leaves the current
    // store in place.
    SetCurrentSettings(std::move(store));
    return "ok";
#endif
}

std::string Driver::Store(const DriverCommand& c) {
    const auto& a = c.args;
    if (a[0] == "clear" && a.size() == 1) {
        CurrentSettings().Clear();
        return "ok";
    }
    if (a[0] == "dump" && a.size() == 1) return DumpSettingsJson(CurrentSettings());
    if (a[0] == "set" && a.size() >= 4) {
        // The value is the rest of the line, so a text may hold spaces.
        std::string value = a[3];
        // `rest` can't serve here, because for this command it starts at the type, not at the
        // value. Joining the tokens turns a run of spaces into one, except inside quotes, where
        // the token was kept whole.
        for (size_t i = 4; i < a.size(); ++i) value += " " + a[i];
        // Takes off one outer pair of quotes, so `store set k text "a  b"` stores a  b with both
        // spaces.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        std::string why = SetSettingFromText(CurrentSettings(), a[1], a[2], value);
        return why.empty() ? "ok" : Err(c, why);
    }
    return Err(c, "usage: store clear | store dump | store set KEY int|float|text VALUE");
}

std::string Driver::Seed(const DriverCommand& c) {
    std::uint32_t seed = 0;
    if (!ParseSeed(c.args[0], seed))
        return Err(c, "expected a whole number from 0 to 4294967295, got " + c.args[0]);
    Random::Seed(seed);
    return "ok";
}

std::string Driver::Boot(const DriverCommand& c) {
    std::string error;
    if (!BootGame(world_, error)) return Err(c, error);
    // Set only after a successful boot; Load reads it to decide whether the world still has to be
    // prepared.
    booted_ = true;
    return "ok";
}

std::string Driver::Load(const DriverCommand& c) {
    // Lets a scene be loaded without `boot`. Only `boot` sets booted_, so each load before it
    // prepares the world again.
    if (!booted_) {
        std::string error;
        if (!PrepareWorld(world_, error)) return Err(c, error);
    }
    if (!world_.LoadScene(c.args[0])) return Err(c, "no scene named " + c.args[0]);
    // Carries out the requested load now instead of leaving it for a later frame, so the next
    // command already finds the new scene.
    world_.ApplyPendingSceneLoad();
    return "ok";
}

std::string Driver::SceneInfo(const DriverCommand&) {
    Scene& s = world_.activeScene();
    return Json{{"name", s.name()}, {"buildIndex", s.buildIndex()}}.dump();
}

std::string Driver::Advance(const DriverCommand& c) {
    const bool byFrames = c.name == "frames";
    double v = 0;
    // The limit applies to the number as typed. Even 10000000 seconds at 1000 frames per second is
    // 10^10 frames, which a long long holds.
    if (!ParseNumber(c.args[0], v) || v < 0 || v > 1e7)
        return Err(c, std::string("usage: ") + (byFrames ? "frames N" : "seconds S") +
                          ", a number from 0 to 10000000");
    long long frames =
        byFrames ? static_cast<long long>(v) : std::llround(v * options_.framesPerSecond);
    // Stops as soon as the world fails; Execute then replaces the "ok" below with the fatal error.
    for (long long i = 0; i < frames && !world_.failed(); ++i) StepFrame();
    return "ok";
}

std::string Driver::Goto(const DriverCommand& c) {
    const auto& a = c.args;
    Vec3 p;
    // All three coordinates are checked before the object is looked up or moved, so a bad one
    // never leaves it half placed.
    if (!ParseCoordinate(a[1], p.x) || !ParseCoordinate(a[2], p.y) || !ParseCoordinate(a[3], p.z))
        return Err(c, "usage: goto PATH X Y Z, with X Y Z finite numbers within the float range");
    GameObject* go = world_.FindByPath(a[0]);
    if (!go) return Err(c, "no object at " + a[0]);
    go->transform().SetPosition(p);
    return "ok";
}

std::string Driver::Find(const DriverCommand& c) {
    const std::string& type = c.args[0];
    // A misspelt type is an error, while a known type that nothing carries gives an empty list.
    // Transform is let through by name without a registry lookup.
    if (!TypeRegistry::Global().Find(type) && type != "Transform")
        return Err(c, "unknown component " + type);
    Json list = Json::array();
    world_.ForEachRoot([&](GameObject* root) {
        // A std::function, because the visitor has to call itself by name for the children.
        std::function<void(GameObject*)> visit = [&](GameObject* go) {
            // Returning here skips the whole subtree, since nothing below an inactive object is
            // active in the hierarchy.
            if (!go->activeInHierarchy()) return;
            // A disabled component counts as absent, though its object's children are still
            // visited.
            if (Component* comp = go->GetComponentByTypeName(type); comp && comp->enabled())
                list.push_back(go->Path());
            for (Transform* ch : go->transform().children()) visit(&ch->gameObject());
        };
        visit(root);
    });
    return list.dump();
}

namespace {

// The object and the "Component.member" that get, set and call name; empty with `error` set.
struct MemberTarget {
    GameObject* object = nullptr;
    std::string component, member;
};

// Callers test only `object`, so every failure must leave it null with `error` filled in.
MemberTarget FindMember(World& world, const DriverCommand& c, std::string& error) {
    MemberTarget t;
    t.object = world.FindByPath(c.args[0]);
    if (!t.object) {
        error = "no object at " + c.args[0];
    } else if (!SplitMember(c.args[1], t.component, t.member)) {
        error = "expected Component.member, got " + c.args[1];
        // The object was found, but the member name is malformed; clearing the pointer makes this
        // count as a failure too.
        t.object = nullptr;
    }
    return t;
}

}  // namespace

std::string Driver::Get(const DriverCommand& c) {
    std::string error;
    MemberTarget t = FindMember(world_, c, error);
    if (!t.object) return Err(c, error);
    Json v;
    // Built-in names come first; anything else is looked up among the object's components and
    // their declared fields.
    if (ReadBuiltin(*t.object, t.component, t.member, v)) return v.dump();
    Component* target = t.object->GetComponentByTypeName(t.component);
    if (!target) return Err(c, t.object->Path() + " has no " + t.component);
    const FieldInfo* f = FindField(*target, t.member);
    if (!f) return Err(c, t.component + " has no field " + t.member);
    // `write` and `read` are named from the field's side: `write` turns the field into JSON here,
    // and `read` in Set stores JSON into it.
    return f->write(*target).dump();
}

std::string Driver::Set(const DriverCommand& c) {
    std::string error;
    MemberTarget t = FindMember(world_, c, error);
    if (!t.object) return Err(c, error);
    // The raw remainder keeps a value such as [1, 2, 3] in one piece; as tokens it would be split
    // at the spaces, and args[2] would hold only "[1,".
    Json value = ParseLooseValue(c.rest.empty() ? c.args[2] : c.rest);
    // Unlike in Get, these two names never fall through to the component lookup, so an unknown
    // field of theirs is reported by WriteBuiltin.
    if (t.component == "Transform" || t.component == "GameObject") {
        if (!WriteBuiltin(*t.object, t.component, t.member, value, error)) return Err(c, error);
        return "ok";
    }
    Component* target = t.object->GetComponentByTypeName(t.component);
    if (!target) return Err(c, t.object->Path() + " has no " + t.component);
    const FieldInfo* f = FindField(*target, t.member);
    if (!f) return Err(c, t.component + " has no field " + t.member);
    // The context tells the field's reader which world the value belongs to and collects its
    // errors; the first of them becomes the answer.
    LoadContext ctx;
    ctx.world = &world_;
    ctx.file = "driver";
    ctx.component = t.component;
    ctx.field = t.member;
    if (!f->read(*target, value, ctx))
        return Err(c, ctx.errors.empty() ? "bad value" : ctx.errors.front());
    return "ok";
}

std::string Driver::Call(const DriverCommand& c) {
    std::string error;
    MemberTarget t = FindMember(world_, c, error);
    if (!t.object) return Err(c, error);
    Component* target = t.object->GetComponentByTypeName(t.component);
    if (!target) return Err(c, t.object->Path() + " has no " + t.component);
    const ComponentType* type = TypeOf(*target);
    // Only operations declared for the component's type can be called; a component without a
    // registered type has none.
    const MethodInfo* m = type ? type->FindMethod(t.member) : nullptr;
    if (!m) return Err(c, t.component + " has no callable operation " + t.member);
    std::vector<Json> args;
    // Each token is one argument, parsed by itself. "a b" in quotes and [1,2] are single
    // arguments, but [1, 2] with a space would arrive as two.
    for (size_t i = 2; i < c.args.size(); ++i) args.push_back(ParseLooseValue(c.args[i]));
    if (!m->call(*target, args, error)) return Err(c, error);
    return "ok";
}

std::string Driver::LogLines(const DriverCommand&) {
    Json lines = Json::array();
    // Taking the lines also empties the capture, so each line is reported once.
    for (auto& l : Log::TakeCaptured())
        lines.push_back({{"level", l.level == Log::Level::Error     ? "error"
                                   : l.level == Log::Level::Warning ? "warning"
                                                                    : "info"},
                         {"text", l.text}});
    return lines.dump();
}

std::string Driver::Screenshot(const DriverCommand& c) {
    // `screenshot` is a callback that may be left unset; without it the command is refused here
    // instead of calling an empty function.
    if (!screenshot)
        return Err(c, "no GPU context in this run (use the desktop build under a display)");
    std::string error;
    if (!screenshot(c.args[0], error)) return Err(c, error);
    return "ok";
}

}  // namespace floe
