/*
 * Measures how much of an island's snow surface has been carved away and finishes the island when
 * enough is gone. Start resolves the volume and the building through SetUpIsland; after that,
 * Update judges the percentage stored by the frame before, then counts again and stores a new one.
 * CompleteIsland sinks the volume and fills the slots still open. The cutter shares this state: it
 * reads meshDestroyPercent and advances the same nextBlockIndex that completion moves to the end.
 */
#include "game/islands/SnowLand.hpp"

#include "engine/tween/tween.hpp"
#include "engine/voxel/voxel.hpp"
#include "game/core/GameManager.hpp"
#include "game/feel/Feedback.hpp"
#include "game/islands/LevelBuilding.hpp"

namespace floe {

void SnowLand::Describe(TypeBuilder<SnowLand>& t) {
    t.Field("snowType", &SnowLand::snowType)
        .Field("completed", &SnowLand::completed)
        .Field("voxelGen", &SnowLand::voxelGen)
        .Field("voxelSaveSystem", &SnowLand::voxelSaveSystem)
        .Field("borderVoxelRemoval", &SnowLand::borderVoxelRemoval)
        .Field("thingsParent", &SnowLand::thingsParent)
        .Field("levelBuilding", &SnowLand::levelBuilding)
        .Field("originalTrianglesCount", &SnowLand::originalTrianglesCount)
        .Field("currentTrianglesCount", &SnowLand::currentTrianglesCount)
        .Field("meshDestroyPercent", &SnowLand::meshDestroyPercent);
    t.Method("SetUpIsland", &SnowLand::SetUpIsland)
        .Method("CompleteIsland", &SnowLand::CompleteIsland);
}

void SnowLand::Start() {
    SetUpIsland();
}

void SnowLand::SetUpIsland() {
    Transform& self = transform();
    // A missing child is tolerated: the references it would have supplied keep the values they
    // had.
    if (self.childCount() > 0) {
        GameObject& volumeObj = self.GetChild(0)->gameObject();
        voxelGen = Ref<VoxelVolume>(volumeObj.GetComponent<VoxelVolume>());
        voxelSaveSystem = Ref<VoxelStoredShape>(volumeObj.GetComponent<VoxelStoredShape>());
    }
    if (self.childCount() > 1)
        borderVoxelRemoval = Ref<VoxelBorderRemoval>(
            self.GetChild(1)->gameObject().GetComponent<VoxelBorderRemoval>());
    if (thingsParent && thingsParent->childCount() > 0)
        levelBuilding = Ref<LevelBuilding>(
            thingsParent->GetChild(0)->gameObject().GetComponent<LevelBuilding>());
    Vec3 p = self.localPosition();
    self.SetLocalPosition({p.x, 0, p.z});
}

int SnowLand::CountTriangleIndices() const {
    VoxelVolume* volume = voxelGen.Get();
    if (!volume) return 0;
    size_t total = 0;
    for (const VoxelMeshPiece& piece : volume->Pieces()) total += piece.mesh.indices.size();
    return static_cast<int>(total);
}

void SnowLand::Update() {
    if (completed) return;
    // The measure of the previous frame decides, so completion comes one frame after the pass.
    if (GameManager::instance && meshDestroyPercent > GameManager::instance->percentOfIslandDrown)
        CompleteIsland();
    // Stays 0 while the volume has no triangles yet, so the count is tried again next frame and
    // the division below is not reached.
    if (originalTrianglesCount == 0) originalTrianglesCount = CountTriangleIndices();
    // While the volume is still being built its surface grows; the reference follows it.
    if (originalTrianglesCount < currentTrianglesCount)
        originalTrianglesCount = currentTrianglesCount;
    if (originalTrianglesCount <= 0) return;
    int c = CountTriangleIndices();
    currentTrianglesCount = c;
    // With a reference of 6000 entries and 1500 left this gives 100 - 25 = 75. A volume grown from
    // 6000 to 6600 gives -10 until the next frame raises the reference.
    meshDestroyPercent =
        100.f - static_cast<float>(c) / static_cast<float>(originalTrianglesCount) * 100.f;
}

void SnowLand::CompleteIsland() {
    if (completed) return;
    // Set before the event goes out, so a listener that calls CompleteIsland again returns at
    // once.
    completed = true;
    Feedback::Emit(&Feedback::OnIslandCompleted);
    if (VoxelVolume* volume = voxelGen.Get()) {
        Transform& vt = volume->transform();
        Vec3 p = vt.localPosition();
        // The callback runs two seconds later, when the object may be gone; hence a Ref that is
        // tested, not a plain pointer.
        Ref<GameObject> volumeObj(&volume->gameObject());
        Tween::MoveLocal(vt, {p.x, -5, p.z}, 2.f).OnComplete([volumeObj] {
            if (volumeObj) volumeObj->SetActive(false);
        });
    }
    if (LevelBuilding* b = levelBuilding.Get()) {
        int slots = b->SlotCount();
        // Slots below nextBlockIndex already belong to blocks the cutter has thrown. With 10 slots
        // and nextBlockIndex 7, this fills 7, 8 and 9.
        for (int index = b->nextBlockIndex; index < slots; ++index)
            b->AddSnowBlockToConstruction(index);
        // Every slot is now taken, so the cutter reserves nothing more.
        if (b->nextBlockIndex < slots) b->nextBlockIndex = slots;
    }
}

}  // namespace floe
