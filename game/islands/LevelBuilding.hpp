#pragma once
// A shore building that an island's snow blocks fill slot by slot; when its last slot is shown it
// pops up finished and shows its reward materials.
#include "engine/data/data.hpp"

namespace floe {

class LevelBuilding : public Component {
  public:
    FLOE_COMPONENT(LevelBuilding)

    // The building under construction, shown while blocks stack up.
    Ref<GameObject> construction;
    // The finished building, hidden until the last slot is filled.
    Ref<GameObject> built;
    // Its children are the block slots in slot order (hidden until filled); their count is N.
    Ref<Transform> blockParent;
    // Slots reserved so far, which is also the index of the next slot to reserve.
    int nextBlockIndex = 0;
    // Set when the last slot has been filled; a finished building ignores further blocks.
    bool buildingCompleted = false;
    // True after Start and after each filled slot, false while a block is on its way.
    bool canReceiveBlock = false;
    // Optional parent of the reward materials, shown once the finished building has popped up.
    Ref<GameObject> rewardMaterialsParentObj;

    void Start() override;
    // Shows slot `index` with a punch and finishes the building when it is the last slot. Does
    // nothing on a finished building or for an index that names no slot.
    void AddSnowBlockToConstruction(int index);
    // World position of the slot at nextBlockIndex, or the zero vector once every slot is taken.
    Vec3 GetNextBlockPostition() const;
    // World position of slot `index`; false (and `out` untouched) when there is no such slot.
    bool SlotPosition(int index, Vec3& out) const;
    // Number of slots (children of blockParent); 0 without a block parent.
    int SlotCount() const;

    static void Describe(TypeBuilder<LevelBuilding>& t);

  private:
    void CheckOnFinish(int index);
    void ShowBuilt();
    void ShowRewards();
};

}  // namespace floe
