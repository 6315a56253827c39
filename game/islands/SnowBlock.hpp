#pragma once
// One flying snow block: it grows at the boat, jumps to its shore building and, when it is the
// real block of its throw, shows its slot on landing.
#include "engine/data/data.hpp"

namespace floe {

class LevelBuilding;

class SnowBlock : public Component {
  public:
    FLOE_COMPONENT(SnowBlock)

    // Its children are the block's mesh variants, all hidden in the template (White, Cyan and
    // Yellow at children 2, 3 and 4).
    Ref<Transform> meshesParent;

    // Shows the mesh variant at child meshIndex of meshesParent; an index with no child does
    // nothing.
    void SetUpSnowBlock(int meshIndex);
    // Sends the block to its slot `blockIndex` of the building: grow, then punch and jump; the
    // real block fills the slot on landing. A block whose building is gone lands nowhere: it
    // vanishes without touching anything.
    void GoToBuilding(Ref<LevelBuilding> levelBuilding, int blockIndex, bool isRealBlock);

    static void Describe(TypeBuilder<SnowBlock>& t);

  private:
    void Jump();
    void Land();
    Ref<LevelBuilding> levelBuilding;
    int blockIndex = 0;
    bool isRealBlock = false;
};

}  // namespace floe
