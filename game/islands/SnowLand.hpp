#pragma once
// A snow island: a voxel volume that the cutter carves away. Every frame it measures how much of
// its surface is gone; past GameManager.percentOfIslandDrown it completes once: its volume sinks
// and is deactivated, and every open slot of its shore building is filled.
//
// Scene structure:
//   island (SnowLand)
//   ├─ child 0: the voxel volume (VoxelVolume, VoxelStoredShape, SnowLandHelper)
//   └─ child 1: VoxelBorderRemoval
//   thingsParent ── child 0: the shore LevelBuilding
#include "engine/data/data.hpp"
#include "game/core/GameController.hpp"

namespace floe {

class VoxelVolume;
class VoxelStoredShape;
class VoxelBorderRemoval;
class LevelBuilding;

class SnowLand : public Component {
  public:
    FLOE_COMPONENT(SnowLand)
    using SnowType = GameController::SnowType;

    // White, Cyan or Yellow: chooses the boat's cutting speed and the snow block mesh.
    SnowType snowType = SnowType::None;
    // Set once, when the island completes; from then on it neither measures nor completes.
    bool completed = false;
    // Taken from child 0 in SetUpIsland.
    Ref<VoxelVolume> voxelGen;
    Ref<VoxelStoredShape> voxelSaveSystem;
    // Taken from child 1 in SetUpIsland.
    Ref<VoxelBorderRemoval> borderVoxelRemoval;
    // Parent of the island's shore objects; its child 0 carries the building.
    Ref<Transform> thingsParent;
    // The building this island's snow blocks fill (child 0 of thingsParent).
    Ref<LevelBuilding> levelBuilding;
    // Largest surface size seen, in triangle-index entries (three per triangle); 0 until measured.
    int originalTrianglesCount = 0;
    // Surface size at the last measure, same unit.
    int currentTrianglesCount = 0;
    // Percent of the surface carved away: 0 untouched, 100 nothing left (briefly below 0 while
    // the volume is still being built).
    float meshDestroyPercent = 0;

    void Start() override;
    void Update() override;
    // Looks up the volume, its stored shape, the border removal and the building, and puts the
    // island at local height 0.
    void SetUpIsland();
    // Completes once: sinks the volume to local height -5 over 2 s (then deactivates it) and
    // fills every open slot of the building.
    void CompleteIsland();

    // Sum of the index-list lengths of the volume's mesh pieces; 0 without a volume.
    int CountTriangleIndices() const;

    static void Describe(TypeBuilder<SnowLand>& t);
};

}  // namespace floe
