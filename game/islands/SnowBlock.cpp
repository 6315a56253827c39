#include "game/islands/SnowBlock.hpp"

#include "engine/tween/tween.hpp"
#include "game/core/GameManager.hpp"
#include "game/islands/LevelBuilding.hpp"

namespace floe {

void SnowBlock::Describe(TypeBuilder<SnowBlock>& t) {
    t.Field("meshesParent", &SnowBlock::meshesParent)
        .Field("levelBuilding", &SnowBlock::levelBuilding)
        .Field("blockIndex", &SnowBlock::blockIndex)
        .Field("isRealBlock", &SnowBlock::isRealBlock);
    t.Method("SetUpSnowBlock", &SnowBlock::SetUpSnowBlock)
        .Method("GoToBuilding", &SnowBlock::GoToBuilding);
}

void SnowBlock::SetUpSnowBlock(int meshIndex) {
    if (!meshesParent || meshIndex < 0 || meshIndex >= meshesParent->childCount()) return;
    meshesParent->GetChild(meshIndex)->gameObject().SetActive(true);
}

void SnowBlock::GoToBuilding(Ref<LevelBuilding> _levelBuilding, int _blockIndex,
                             bool _isRealBlock) {
    levelBuilding = _levelBuilding;
    blockIndex = _blockIndex;
    isRealBlock = _isRealBlock;
    if (levelBuilding) levelBuilding->canReceiveBlock = false;
    // From here on the block no longer follows the boat; as a root of the level scene it is
    // destroyed with the level if it is still flying when the level unloads.
    transform().SetParent(nullptr, true);
    Tween::Scale(transform(), {1, 1, 1}, 0.35f).SetEase(Ease::Linear).OnComplete([this] {
        Jump();
    });
}

void SnowBlock::Jump() {
    LevelBuilding* b = levelBuilding.Get();
    if (!b) {
        world().Destroy(&gameObject());
        return;
    }
    // The block flies to its own slot, so none ever aims at the world origin once the last slot
    // is reserved.
    Vec3 target = b->GetNextBlockPostition();
    b->SlotPosition(blockIndex, target);
    GameManager* gm = GameManager::instance.Get();
    float power = gm ? gm->snowBlockTransferJumpPower : 0.f;
    int hops = gm ? gm->snowBlockTransferJumpCount : 1;
    float seconds = gm ? gm->snowBlockBoxTransferTime : 0.f;
    Tween::PunchScale(transform(), {0.3f, 0.3f, 0.3f}, 0.3f, 10, 1);
    Tween::Jump(transform(), target, power, hops, seconds).OnComplete([this] { Land(); });
}

void SnowBlock::Land() {
    if (isRealBlock && levelBuilding) levelBuilding->AddSnowBlockToConstruction(blockIndex);
    world().Destroy(&gameObject());
}

}  // namespace floe
