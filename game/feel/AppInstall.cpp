/*
 * Holds the host's two install functions and calls them only while both are set.
 */
#include "game/feel/AppInstall.hpp"

#include <utility>

namespace floe {

namespace {
std::function<bool()> g_offered;
std::function<bool()> g_prompt;
}  // namespace

void AppInstall::SetHost(std::function<bool()> offered, std::function<bool()> prompt) {
    g_offered = std::move(offered);
    g_prompt = std::move(prompt);
}

bool AppInstall::IsOffered() {
    // Calling an empty std::function throws, so both are tested first.
    return g_offered && g_prompt && g_offered();
}

bool AppInstall::Prompt() {
    return IsOffered() && g_prompt();
}

}  // namespace floe
