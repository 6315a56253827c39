#pragma once
// Says when the cargo is full: "MAX" floats over the stack while no box fits, and a refused box
// shakes the stack with a tick. Lives on the player; reads the cargo, changes none of it.
#include "engine/data/data.hpp"

namespace floe {

class Text;

class CargoCue : public Component {
  public:
    FLOE_COMPONENT(CargoCue)

    // The label over the stack, shown while the cargo is full.
    Ref<Text> maxLabel;
    // Height of the label above the top box (scene units).
    float labelAboveTopBox = 0.8f;
    // Shaken when a box is refused (the cargo's origin, so the whole stack moves).
    Ref<Transform> shakeTarget;
    Vec3 shakePunch{0.25f, 0, 0.25f};
    float shakeSeconds = 0.4f;

    // Ticks and shakes at once; the player's refused box calls it through the alert.
    void BoxRefused();

    void Start() override;
    void Update() override;
    static void Describe(TypeBuilder<CargoCue>& t);

  private:
    bool alertWasShown_ = false;
    bool wasFull_ = false;
    Vec3 restLocalPosition_{0, 0, 0};
};

}  // namespace floe
