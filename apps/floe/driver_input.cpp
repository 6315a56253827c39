#include "apps/floe/driver.hpp"

namespace floe {

std::string Driver::HandleInput(const DriverCommand& c) {
    return "error: " + c.name + ": input injection is not available in this build";
}

}  // namespace floe
