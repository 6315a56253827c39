/*
 * Handlers that report a UIRect's screen rectangle and turn typed words into a held joystick or
 * pointer; they index their arguments directly, relying on the command table's count check.
 */
#include <cmath>

#include "apps/floe/driver.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/ui.hpp"

namespace floe {

// stick H V / touch down|up go through real touches, routed by the UI like a finger's.

std::string Driver::Rect(const DriverCommand& c) {
    GameObject* go = world_.FindByPath(c.args[0]);
    if (!go) return DriverError(c, "no object at " + c.args[0]);
    UIRect* r = go->GetComponent<UIRect>();
    if (!r) return DriverError(c, go->Path() + " has no UIRect");
    ScreenRect sr = r->screenRect();
    return Json::array({sr.min.x, sr.min.y, sr.max.x, sr.max.y}).dump();
}

std::string Driver::Stick(const DriverCommand& c) {
    char* end1 = nullptr;
    char* end2 = nullptr;
    float h = std::strtof(c.args[0].c_str(), &end1);
    float v = std::strtof(c.args[1].c_str(), &end2);
    // The end pointers refuse trailing text such as "0.5x". NaN needs the finite check, since it
    // would slip through every range comparison.
    if (*end1 || *end2 || !std::isfinite(h) || !std::isfinite(v) || h < -1 || h > 1 || v < -1 ||
        v > 1)
        return DriverError(c, "H and V must be numbers in [-1, 1]");
    std::string error;
    if (!HoldJoystick(world_, h, v, error)) return DriverError(c, error);
    return "ok";
}

std::string Driver::Touch(const DriverCommand& c) {
    if (c.args[0] != "down" && c.args[0] != "up")
        return DriverError(c, "usage: touch down | touch up");
    // Only the two accepted words get here, so anything but "down" means release.
    HoldPointer(world_, c.args[0] == "down");
    return "ok";
}

}  // namespace floe
