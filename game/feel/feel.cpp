/*
 * Hooks the feel components into the type registry and resets the state they keep in statics
 * between worlds.
 */
#include "game/feel/feel.hpp"

#include "game/feel/Feedback.hpp"
#include "game/feel/GamePause.hpp"
#include "game/feel/SettingsPanel.hpp"

namespace floe {

void RegisterFeelComponents(TypeRegistry& registry) {
    registry.Add<Feedback>();
    registry.Add<SettingsPanel>();
}

void ResetFeelStatics() {
    Feedback::instance.Reset();
    GamePause::Reset();
}

}  // namespace floe
