#include <cmath>

#include "apps/floe/driver.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/ui.hpp"

namespace floe {

// stick H V / touch down|up go through real touches, routed by the UI like a finger's.
std::string Driver::HandleInput(const DriverCommand& c) {
    const auto& a = c.args;
    if (c.name == "rect") {
        if (a.size() != 1) return "error: rect: usage: rect PATH";
        GameObject* go = world_.FindByPath(a[0]);
        if (!go) return "error: rect: no object at " + a[0];
        UIRect* r = go->GetComponent<UIRect>();
        if (!r) return "error: rect: " + go->Path() + " has no UIRect";
        ScreenRect sr = r->screenRect();
        return Json::array({sr.min.x, sr.min.y, sr.max.x, sr.max.y}).dump();
    }
    if (c.name == "stick") {
        char* end1 = nullptr;
        char* end2 = nullptr;
        if (a.size() != 2) return "error: stick: usage: stick H V";
        float h = std::strtof(a[0].c_str(), &end1);
        float v = std::strtof(a[1].c_str(), &end2);
        if (*end1 || *end2 || !std::isfinite(h) || !std::isfinite(v) || h < -1 || h > 1 || v < -1 ||
            v > 1)
            return "error: stick: H and V must be numbers in [-1, 1]";
        std::string error;
        if (!HoldJoystick(world_, h, v, error)) return "error: stick: " + error;
        return "ok";
    }
    if (a.size() != 1 || (a[0] != "down" && a[0] != "up"))
        return "error: touch: usage: touch down | touch up";
    HoldPointer(world_, a[0] == "down");
    return "ok";
}

}  // namespace floe
