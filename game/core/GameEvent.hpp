#pragma once
// An event that a game folder raises for the folders above it, which it may not include: the
// flow tells the HUD the level number, the tutorial tells the player where its arrow points.
// Each listener belongs to a component and is dropped once that component is destroyed, so an
// event never calls into a dead object (as a singleton's instance reads empty then).
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/core.hpp"

namespace floe {

template <class... A>
class GameEvent {
  public:
    // `call` runs on every Raise while `listener` lives.
    void Listen(Component& listener, std::function<void(A...)> call) {
        listeners_.push_back({Ref<Component>(&listener), std::move(call)});
    }
    // Calls the live listeners in the order they listened. A listener that listens or dies
    // during the call takes effect from the next Raise.
    void Raise(A... args) {
        std::erase_if(listeners_, [](const Listener& l) { return !l.owner; });
        const std::vector<Listener> now = listeners_;
        for (const Listener& l : now)
            if (l.owner) l.call(args...);
    }
    // Forgets every listener (between worlds in one process).
    void Clear() { listeners_.clear(); }

  private:
    struct Listener {
        Ref<Component> owner;
        std::function<void(A...)> call;
    };
    std::vector<Listener> listeners_;
};

}  // namespace floe
