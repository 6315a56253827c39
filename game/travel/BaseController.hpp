#pragma once
// The base scene's controller: brings the ship in when the player arrives on board, resets the
// level progress bar and number, and shows the active tutorial point.
#include "engine/data/data.hpp"

namespace floe {

class Port;

class BaseController : public Component {
  public:
    FLOE_COMPONENT(BaseController)
    static inline Ref<BaseController> instance;
    Ref<Port> port;
    void Awake() override { instance = Ref<BaseController>(this); }
    void Start() override;
    static void Describe(TypeBuilder<BaseController>& t);
};

}  // namespace floe
