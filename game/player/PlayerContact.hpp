#pragma once
// Something the player runs into: a pickup, a port, a construction site, a building trigger. The
// player's trigger enter and exit go to the first component of the other object that names the
// object's tag as its own; a tagged object without such a component is ignored. The player knows
// the interface, not the subsystems above it that implement it.
namespace floe {

class PlayerController;

class PlayerContact {
  public:
    // The tag the object carries for this kind of contact ("Material", "Port", ...).
    virtual const char* ContactTag() const = 0;
    virtual void OnPlayerEnter(PlayerController& player) = 0;
    virtual void OnPlayerExit(PlayerController&) {}

  protected:
    ~PlayerContact() = default;
};

}  // namespace floe
