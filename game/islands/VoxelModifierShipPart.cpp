/*
 * Drives carving from a routine and turns its progress into boat speed, particles and snow blocks.
 * UpdateThings carves, finds the island through the modifier's reference volume and its
 * SnowLandHelper, and compares the island's meshDestroyPercent with the building's next threshold.
 * When that is reached, OnCutIslandPart reserves a slot and ThrowBlocksRoutine sends the blocks
 * there. Update and the unload watcher both end in ClearCuttingState, which resets the shared
 * speed and particles.
 */
#include "game/islands/VoxelModifierShipPart.hpp"

#include "engine/fx/fx.hpp"
#include "engine/input/input.hpp"
#include "engine/voxel/voxel.hpp"
#include "game/core/GameManager.hpp"
#include "game/feel/Feedback.hpp"
#include "game/islands/LevelBuilding.hpp"
#include "game/islands/SnowBlock.hpp"
#include "game/islands/SnowLand.hpp"
#include "game/islands/SnowLandHelper.hpp"
#include "game/player/PlayerController.hpp"

namespace floe {

namespace {

ParticleSystem* CuttingParticle() {
    return PlayerController::instance ? PlayerController::instance->snowCuttingParticle.Get()
                                      : nullptr;
}

// A level unloading takes its islands with it: no cutter may stay "cutting" an island that is
// gone, even one whose object is inactive during the journey.
class CutterUnloadWatcher final : public WorldSystem {
  public:
    void OnSceneUnloading(World& world, Scene& scene) override {
        if (scene.isPersistent()) return;
        for (VoxelModifierShipPart* cutter : world.FindObjectsOfType<VoxelModifierShipPart>(true))
            cutter->ClearCuttingState();
    }
};

}  // namespace

void VoxelModifierShipPart::Describe(TypeBuilder<VoxelModifierShipPart>& t) {
    t.Field("modifier", &VoxelModifierShipPart::modifier)
        .Field("targetPoint", &VoxelModifierShipPart::targetPoint)
        .Field("modifierGizmoColor", &VoxelModifierShipPart::modifierGizmoColor)
        .Field("updateCoroutine", &VoxelModifierShipPart::updateCoroutine);
    t.Method("OnCutIslandPart", &VoxelModifierShipPart::OnCutIslandPart);
}

// Rounding down keeps the last threshold within reach: 7 slots give a step of 14 and the last slot
// falls due at 98 percent. With 150 slots the integer division gives 0, so the real 0.667 is used
// and the last slot falls due at about 100.
float VoxelModifierShipPart::BlockThresholdStep(int slotCount) {
    if (slotCount <= 0) return 0.f;
    int step = 100 / slotCount;
    return step >= 1 ? static_cast<float>(step) : 100.f / static_cast<float>(slotCount);
}

void VoxelModifierShipPart::Awake() {
    world().System<CutterUnloadWatcher>();
}

void VoxelModifierShipPart::OnEnable() {
    // Without this stop, a second loop would run beside the first after re-enabling and carve
    // twice as often.
    if (updateCoroutine) StopRoutine(updateCoroutine);
    updateCoroutine = StartRoutine(UpdateRoutine());
}

Routine VoxelModifierShipPart::UpdateRoutine() {
    // Delays the first carve to the second end of frame after the start. Inside the loop, the two
    // waits around UpdateThings leave one frame without a carve between two carves.
    co_await WaitForEndOfFrame{};
    for (;;) {
        co_await WaitForEndOfFrame{};
        UpdateThings();
        co_await WaitForEndOfFrame{};
    }
}

// Returns null as soon as one link is absent: the modifier, its volume, the helper or the helper's
// owner. Callers treat that as no island under the cutter.
SnowLand* VoxelModifierShipPart::ReferenceIsland() const {
    VoxelModifier* m = modifier.Get();
    VoxelVolume* volume = m ? m->ReferenceVolume() : nullptr;
    if (!volume) return nullptr;
    SnowLandHelper* helper = volume->gameObject().GetComponent<SnowLandHelper>();
    return helper ? helper->ownerIsland.Get() : nullptr;
}

void VoxelModifierShipPart::UpdateThings() {
    VoxelModifier* m = modifier.Get();
    if (!m || !Input::GetPointerHeld()) return;
    if (!targetPoint) return;
    // Turned before the carve, which is handed a position and no rotation. Pitch and roll of the
    // target point are dropped, so a rocking boat does not tilt the cut.
    m->SetEulerAngles({0, targetPoint->eulerAngles().y, 0});
    m->Carve(targetPoint->position());
    // Asked after Carve, because the reference volume tells what that carve reached.
    if (!m->ReferenceVolume()) return;
    SnowLand* island = ReferenceIsland();
    if (!island) return;
    Feedback::Emit(&Feedback::OnCarving, true);

    GameManager* gm = GameManager::instance.Get();
    // Type value 1 reads entry 0 of barrierSpeeds and value 3 reads entry 2. A value of 0 gives
    // -1; that, or an index past the end of the list, leaves the speed as it was.
    int speedIndex = static_cast<int>(island->snowType) - 1;
    if (gm && speedIndex >= 0 && speedIndex < static_cast<int>(gm->barrierSpeeds.size()))
        gm->activeBarrierSpeed = gm->barrierSpeeds[static_cast<size_t>(speedIndex)];

    // At most one slot per carving step: a measure that jumps past several thresholds reserves
    // them on the following steps.
    if (LevelBuilding* building = island->levelBuilding.Get()) {
        if (building->blockParent) {
            // With 8 slots the step is 12: the first slot waits for 12 percent, the eighth for 96.
            // Without slots the step is 0 and the test below can pass, but OnCutIslandPart then
            // finds no slot to reserve.
            float step = BlockThresholdStep(building->SlotCount());
            if (island->meshDestroyPercent >=
                static_cast<float>(building->nextBlockIndex + 1) * step)
                OnCutIslandPart(island->snowType);
        }
    }

    if (ParticleSystem* particle = CuttingParticle())
        if (!particle->IsPlaying()) particle->Play();
}

void VoxelModifierShipPart::Update() {
    VoxelModifier* m = modifier.Get();
    if (m && m->ReferenceVolume()) return;
    ClearCuttingState();
}

void VoxelModifierShipPart::ClearCuttingState() {
    if (GameManager* gm = GameManager::instance.Get())
        if (gm->activeBarrierSpeed != 0) gm->activeBarrierSpeed = 0;
    if (ParticleSystem* particle = CuttingParticle())
        if (particle->IsPlaying()) particle->Stop();
}

void VoxelModifierShipPart::OnCutIslandPart(SnowType _snowType) {
    SnowLand* island = ReferenceIsland();
    LevelBuilding* building = island ? island->levelBuilding.Get() : nullptr;
    if (!building || building->buildingCompleted) return;
    if (building->nextBlockIndex < building->SlotCount()) {
        // Advanced before the routine starts, because the routine takes its slot as nextBlockIndex
        // - 1.
        building->nextBlockIndex += 1;
        StartRoutine(ThrowBlocksRoutine(_snowType));
    }
}

Routine VoxelModifierShipPart::ThrowBlocksRoutine(SnowType _snowType) {
    SnowLand* island = ReferenceIsland();
    Ref<LevelBuilding> lvlBuilding(island ? island->levelBuilding.Get() : nullptr);
    if (!lvlBuilding) co_return;
    // Read once, before the first wait: another slot may be reserved while these three blocks are
    // still being thrown, and they must keep their own.
    int nxtIndex = lvlBuilding->nextBlockIndex - 1;
    for (int i = 0; i < 3;) {
        // The level (and the building with it) may have unloaded during the wait.
        if (!lvlBuilding) co_return;
        GameController* gc = GameController::instance.Get();
        Transform* spawn = PlayerController::instance
                               ? PlayerController::instance->snowBlockSpawnPoint.Get()
                               : nullptr;
        if (gc && gc->snowBlockPrefab && spawn) {
            if (GameObject* clone = Instantiate(gc->snowBlockPrefab, spawn)) {
                Transform& t = clone->transform();
                t.SetLocalPosition({0, 0, 0});
                t.SetLocalScale({0, 0, 0});
                t.SetLocalEulerAngles({0, 0, 0});
                if (SnowBlock* block = clone->GetComponent<SnowBlock>()) {
                    block->SetUpSnowBlock(static_cast<int>(_snowType) + 1);
                    // All three blocks head for the same slot; the first alone passes true.
                    block->GoToBuilding(lvlBuilding, nxtIndex, i == 0);
                }
            }
        }
        // Blocks leave at about 0, 0.3 and 0.6 seconds. The counter advances even if no block
        // could be created, so the routine always ends.
        co_await WaitForSeconds(0.3);
        ++i;
    }
}

}  // namespace floe
