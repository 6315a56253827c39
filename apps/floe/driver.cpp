#include "apps/floe/driver.hpp"

#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

#include "engine/input/input.hpp"
#include "engine/settings/settings.hpp"
#include "game/boot.hpp"

namespace floe {

bool ParseCommandLine(std::string_view line, DriverCommand& out, std::string& error) {
    out = {};
    std::vector<std::string> tokens;
    std::vector<size_t> ends;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        if (tokens.empty() && line[i] == '#') break;
        std::string tok;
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
        size_t from = ends[2];
        std::string_view rest = line.substr(from);
        size_t b = rest.find_first_not_of(" \t");
        size_t e = rest.find_last_not_of(" \t\r\n");
        if (b != std::string_view::npos) out.rest = std::string(rest.substr(b, e - b + 1));
    }
    return true;
}

Json ParseLooseValue(std::string_view text) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return Json(std::string(text));
    return j;
}

Driver::Driver(World& world, DriverOptions options) : world_(world), options_(options) {
    if (options_.framesPerSecond <= 0 || options_.framesPerSecond > 1000)
        options_.framesPerSecond = 60;
}

void Driver::StepFrame() {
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
            out << "error: " << error << "\n" << std::flush;
            continue;
        }
        if (c.name.empty()) continue;
        if (!Execute(c, out)) break;
        if (world_.failed()) {
            out << "error: fatal: " << world_.failure() << "\n" << std::flush;
            CurrentSettings().Flush();
            return 1;
        }
    }
    CurrentSettings().Flush();
    return 0;
}

bool Driver::Execute(const DriverCommand& c, std::ostream& out) {
    bool keepGoing = true;
    std::string answer = Handle(c, keepGoing);
    out << answer << "\n" << std::flush;
    return keepGoing;
}

namespace {

std::string Err(const DriverCommand& c, const std::string& why) {
    return "error: " + c.name + ": " + why;
}

bool ParseNumber(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end && *end == 0 && std::isfinite(v);
}

// "Component.field" -> component and field names.
bool SplitMember(const std::string& s, std::string& comp, std::string& member) {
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
        if (field == "position") return out = Vec3Json(t.position()), true;
        if (field == "localPosition") return out = Vec3Json(t.localPosition()), true;
        if (field == "eulerAngles") return out = Vec3Json(t.eulerAngles()), true;
        if (field == "localEulerAngles") return out = Vec3Json(t.localEulerAngles()), true;
        if (field == "localScale") return out = Vec3Json(t.localScale()), true;
        if (field == "forward") return out = Vec3Json(t.forward()), true;
        if (field == "childCount") return out = t.childCount(), true;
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
        if (field == "position") return vecOf() && (t.SetPosition(vec), true);
        if (field == "localPosition") return vecOf() && (t.SetLocalPosition(vec), true);
        if (field == "eulerAngles") return vecOf() && (t.SetEulerAngles(vec), true);
        if (field == "localEulerAngles") return vecOf() && (t.SetLocalEulerAngles(vec), true);
        if (field == "localScale") return vecOf() && (t.SetLocalScale(vec), true);
    }
    if (comp == "GameObject" && field == "activeSelf") {
        if (!v.is_boolean()) return error = "expected true or false", false;
        go.SetActive(v.get<bool>());
        return true;
    }
    error = "unknown field " + comp + "." + field;
    return false;
}

}  // namespace

std::string Driver::Handle(const DriverCommand& c, bool& keepGoing) {
    const auto& a = c.args;
    if (c.name == "quit") {
        keepGoing = false;
        return "ok";
    }
    if (c.name == "save") {
        if (a.size() != 1) return Err(c, "usage: save PATH | save memory");
        CurrentSettings().Flush();
        if (a[0] == "memory") {
            SetCurrentSettings(std::make_unique<MemorySettingsStore>());
        } else {
#ifdef FLOE_WEB
            return Err(c, "files are not available in the browser");
#else
            SetCurrentSettings(std::make_unique<SqliteSettingsStore>(
                std::filesystem::path(a[0]), [](const std::string& line) { Log::Error(line); }));
#endif
        }
        return "ok";
    }
    if (c.name == "store") {
        if (a.empty())
            return Err(c, "usage: store clear | store dump | store set KEY int|float|text VALUE");
        if (a[0] == "clear" && a.size() == 1) {
            CurrentSettings().Clear();
            return "ok";
        }
        if (a[0] == "dump" && a.size() == 1) return DumpSettingsJson(CurrentSettings());
        if (a[0] == "set" && a.size() >= 4) {
            // The value is the rest of the line, so a text may hold spaces.
            std::string value = a[3];
            for (size_t i = 4; i < a.size(); ++i) value += " " + a[i];
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            std::string why = SetSettingFromText(CurrentSettings(), a[1], a[2], value);
            return why.empty() ? "ok" : Err(c, why);
        }
        return Err(c, "usage: store clear | store dump | store set KEY int|float|text VALUE");
    }
    if (c.name == "boot") {
        if (!a.empty()) return Err(c, "takes no arguments");
        std::string error;
        if (!BootGame(world_, error)) return Err(c, error);
        booted_ = true;
        return "ok";
    }
    if (c.name == "load") {
        if (a.size() != 1) return Err(c, "usage: load SCENE");
        if (!booted_) {
            std::string error;
            if (!PrepareWorld(world_, error)) return Err(c, error);
        }
        if (!world_.LoadScene(a[0])) return Err(c, "no scene named " + a[0]);
        world_.ApplyPendingSceneLoad();
        if (world_.failed()) return Err(c, world_.failure());
        return "ok";
    }
    if (c.name == "scene") {
        Scene& s = world_.activeScene();
        return Json{{"name", s.name()}, {"buildIndex", s.buildIndex()}}.dump();
    }
    if (c.name == "frames" || c.name == "seconds") {
        double v = 0;
        if (a.size() != 1 || !ParseNumber(a[0], v) || v < 0 || v > 1e7)
            return Err(c, "usage: " + c.name + (c.name == "frames" ? " N" : " S"));
        long long frames = c.name == "frames" ? static_cast<long long>(v)
                                              : std::llround(v * options_.framesPerSecond);
        for (long long i = 0; i < frames && !world_.failed(); ++i) StepFrame();
        return "ok";
    }
    if (c.name == "goto") {
        double x, y, z;
        if (a.size() != 4 || !ParseNumber(a[1], x) || !ParseNumber(a[2], y) ||
            !ParseNumber(a[3], z))
            return Err(c, "usage: goto PATH X Y Z");
        GameObject* go = world_.FindByPath(a[0]);
        if (!go) return Err(c, "no object at " + a[0]);
        go->transform().SetPosition({x, y, z});
        return "ok";
    }
    if (c.name == "find") {
        if (a.size() != 1) return Err(c, "usage: find Component");
        if (!TypeRegistry::Global().Find(a[0]) && a[0] != "Transform")
            return Err(c, "unknown component " + a[0]);
        Json list = Json::array();
        world_.ForEachRoot([&](GameObject* root) {
            std::function<void(GameObject*)> visit = [&](GameObject* go) {
                if (!go->activeInHierarchy()) return;
                if (Component* comp = go->GetComponentByTypeName(a[0]); comp && comp->enabled())
                    list.push_back(go->Path());
                for (Transform* ch : go->transform().children()) visit(&ch->gameObject());
            };
            visit(root);
        });
        return list.dump();
    }
    if (c.name == "get" || c.name == "set" || c.name == "call") {
        if (a.size() < 2) return Err(c, "usage: " + c.name + " PATH Component.member ...");
        GameObject* go = world_.FindByPath(a[0]);
        if (!go) return Err(c, "no object at " + a[0]);
        std::string comp, member;
        if (!SplitMember(a[1], comp, member))
            return Err(c, "expected Component.member, got " + a[1]);
        if (c.name == "get") {
            if (a.size() != 2) return Err(c, "usage: get PATH Component.field");
            Json v;
            if (ReadBuiltin(*go, comp, member, v)) return v.dump();
            Component* target = go->GetComponentByTypeName(comp);
            if (!target) return Err(c, go->Path() + " has no " + comp);
            const FieldInfo* f = FindField(*target, member);
            if (!f) return Err(c, comp + " has no field " + member);
            return f->write(*target).dump();
        }
        if (c.name == "set") {
            if (a.size() < 3) return Err(c, "usage: set PATH Component.field VALUE");
            std::string valueText = c.rest.empty() ? a[2] : c.rest;
            Json value = ParseLooseValue(valueText);
            if (comp == "Transform" || comp == "GameObject") {
                std::string error;
                if (!WriteBuiltin(*go, comp, member, value, error)) return Err(c, error);
                return "ok";
            }
            Component* target = go->GetComponentByTypeName(comp);
            if (!target) return Err(c, go->Path() + " has no " + comp);
            const FieldInfo* f = FindField(*target, member);
            if (!f) return Err(c, comp + " has no field " + member);
            LoadContext ctx;
            ctx.world = &world_;
            ctx.file = "driver";
            ctx.component = comp;
            ctx.field = member;
            if (!f->read(*target, value, ctx))
                return Err(c, ctx.errors.empty() ? "bad value" : ctx.errors.front());
            return "ok";
        }
        Component* target = go->GetComponentByTypeName(comp);
        if (!target) return Err(c, go->Path() + " has no " + comp);
        const ComponentType* type = TypeOf(*target);
        const MethodInfo* m = type ? type->FindMethod(member) : nullptr;
        if (!m) return Err(c, comp + " has no callable operation " + member);
        std::vector<Json> args;
        for (size_t i = 2; i < a.size(); ++i) args.push_back(ParseLooseValue(a[i]));
        std::string error;
        if (!m->call(*target, args, error)) return Err(c, error);
        return "ok";
    }
    if (c.name == "log") {
        Json lines = Json::array();
        for (auto& l : Log::TakeCaptured())
            lines.push_back({{"level", l.level == Log::Level::Error     ? "error"
                                       : l.level == Log::Level::Warning ? "warning"
                                                                        : "info"},
                             {"text", l.text}});
        return lines.dump();
    }
    if (c.name == "screenshot") {
        if (a.size() != 1) return Err(c, "usage: screenshot FILE.png");
        if (!screenshot)
            return Err(c, "no GPU context in this run (use the desktop build under a display)");
        std::string error;
        if (!screenshot(a[0], error)) return Err(c, error);
        return "ok";
    }
    if (c.name == "stick" || c.name == "touch" || c.name == "rect") {
        return HandleInput(c);
    }
    if (c.name == "screen" || c.name == "safe-area" || c.name == "labels") return HandleScreen(c);
    return Err(c, "unknown command");
}

}  // namespace floe
