#pragma once
// The cutter on the player's boat. While the primary pointer is held it carves the island under
// its target point at the end of every second frame, sets the boat's cutting speed for that
// island's snow, keeps the cutting particles playing and, each time the island passes the next
// block threshold, reserves the next slot of its shore building and throws three snow blocks.
// When a carve reaches no island, the next frame step clears the cutting state.
#include "engine/data/data.hpp"
#include "game/core/GameController.hpp"

namespace floe {

class VoxelModifier;
class SnowLand;
class LevelBuilding;

class VoxelModifierShipPart : public Component {
  public:
    FLOE_COMPONENT(VoxelModifierShipPart)
    using SnowType = GameController::SnowType;

    // The carving tool; its shape, size, depth, mode and layers are scene data.
    Ref<VoxelModifier> modifier;
    // Its world position is the carve position; its world yaw turns the modifier.
    Ref<Transform> targetPoint;
    // Colour of the modifier's outline in an editor view (the running game draws nothing).
    Color32 modifierGizmoColor;

    // Joins the scene-unload watch that clears the cutting state of every cutter.
    void Awake() override;
    // Restarts the carving routine (exactly one runs per cutter).
    void OnEnable() override;
    // Clears the cutting state when the last carve reached no voxel volume.
    void Update() override;
    // Reserves the next block slot of the current island's building and throws three blocks at
    // it; nothing when the building is finished or every slot is reserved.
    void OnCutIslandPart(SnowType _snowType);

    // Percent at which slot k + 1 of a building with `slotCount` slots is reserved is
    // (k + 1) * BlockThresholdStep(slotCount): the integer 100 / N, or the real 100 / N with
    // more than 100 slots (so the step never reaches 0); 0 without slots.
    static float BlockThresholdStep(int slotCount);

    // Clears the cutting speed and stops the cutting particles.
    void ClearCuttingState();

    static void Describe(TypeBuilder<VoxelModifierShipPart>& t);

  private:
    Routine UpdateRoutine();
    void UpdateThings();
    Routine ThrowBlocksRoutine(SnowType _snowType);
    // The island the modifier's reference volume belongs to, or nullptr.
    SnowLand* ReferenceIsland() const;

    RoutineHandle updateCoroutine;
};

}  // namespace floe
