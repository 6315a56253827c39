#pragma once
// A world on the core fixture build list (splash with the persistent root, a bare base and five
// bare levels).
#include "game/core/SaveSystemManager.hpp"
#include "tests/game_fixture/game_fixture.hpp"

namespace floe::core_test {

// Counts creation and enable steps, so a test can tell whether an object ever woke up.
class CreationProbe : public Component {
  public:
    FLOE_COMPONENT(CreationProbe)
    static inline int awakes = 0;
    static inline int enables = 0;
    void Awake() override { ++awakes; }
    void OnEnable() override { ++enables; }
    static void Describe(TypeBuilder<CreationProbe>&) {}
};

class CoreTest : public gametest::GameFixture {
  protected:
    CoreTest() : GameFixture("game_core") {}
    void SetUp() override {
        GameFixture::SetUp();
        TypeRegistry::Global().Add<CreationProbe>();
        CreationProbe::awakes = CreationProbe::enables = 0;
        NewWorld();
    }
};

}  // namespace floe::core_test
