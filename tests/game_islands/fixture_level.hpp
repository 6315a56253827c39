#pragma once
// The fixture level (fixtures/scenes/level.json): one Cyan island of real voxel snow (a thin slab
// about 8 m across, centred on its object), its shore building of 10 slots, the player's boat with
// the cutter (a sphere of 1.5 m swept 4 m down) and the game singletons. The boat is steered by
// placing the player; the finger is the driver's pointer touch.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/fx/fx.hpp"
#include "engine/input/input.hpp"
#include "engine/settings/settings.hpp"
#include "engine/voxel/voxel.hpp"
#include "game/core/GameController.hpp"
#include "game/core/GameManager.hpp"
#include "game/islands/LevelBuilding.hpp"
#include "game/islands/LevelController.hpp"
#include "game/islands/SnowBlock.hpp"
#include "game/islands/SnowLand.hpp"
#include "game/islands/SnowLandHelper.hpp"
#include "game/islands/VoxelModifierShipPart.hpp"
#include "game/islands/islands.hpp"
#include "game/player/PlayerController.hpp"
#include "tests/game_fixture/game_fixture.hpp"

namespace floe::islands_test {

class FixtureLevelTest : public gametest::GameFixture {
  protected:
    static constexpr float kDt = 1.f / 60;

    FixtureLevelTest() : GameFixture("game_islands") {}
    void SetUp() override {
        GameFixture::SetUp();
        NewWorld();
        ASSERT_NO_FATAL_FAILURE(LoadScene("Level"));

        gm = GameManager::instance.Get();
        gc = GameController::instance.Get();
        player = &world->FindByPath("/Player")->transform();
        cutter = world->FindByPath("/Player/Cutter")->GetComponent<VoxelModifierShipPart>();
        modifier = world->FindByPath("/Player/Cutter")->GetComponent<VoxelModifier>();
        particle = world->FindByPath("/Player/CuttingParticle")->GetComponent<ParticleSystem>();
        island = world->FindByPath("/Level/Parts/Part0/Islands/Island")->GetComponent<SnowLand>();
        volume = world->FindByPath("/Level/Parts/Part0/Islands/Island/Volume")
                     ->GetComponent<VoxelVolume>();
        building = world->FindByPath("/Level/Shore/Building")->GetComponent<LevelBuilding>();
        level = world->FindByPath("/Level")->GetComponent<LevelController>();
        bar = &world->FindByPath("/UI/Panel/Filler")->transform();
        ASSERT_TRUE(gm && gc && cutter && modifier && particle && island && volume && building &&
                    level);
    }
    void Frame() { Frames(1, kDt); }
    void Touch(bool down) {
        Input::InjectTouch(kDriverPointerTouchId, down ? TouchPhase::Began : TouchPhase::Ended,
                           {540, 1400});
    }

    // World point on the water plane above grid column (gx, gz) of the island's volume.
    Vec3 GridPoint(float gx, float gz) const {
        Vec4 p = volume->GridToWorld() * Vec4(gx, 0, gz, 1);
        return {p.x, 0, p.z};
    }
    Vec3 IslandCentre() const {
        glm::ivec3 n = volume->grid().SampleCounts();
        return GridPoint(float(n.x - 1) / 2, float(n.z - 1) / 2);
    }
    // Puts the boat so that the cutter's target is above `waterPoint`.
    void SteerTo(Vec3 waterPoint) { player->SetPosition(waterPoint); }
    // Boat path that sweeps the island in rows, 1.15 grid units (0.575 m) per frame.
    Vec3 SweepPoint(int frame) const {
        glm::ivec3 n = volume->grid().SampleCounts();
        float half = float(n.x - 1) / 2;
        constexpr int kPerRow = 14;
        int row = (frame / kPerRow) % 6, col = frame % kPerRow;
        if (row % 2) col = kPerRow - 1 - col;
        return GridPoint(half - 7.5f + 1.15f * float(col), half - 7.5f + 3.f * float(row));
    }
    // Point on a ring of 2.5 m around the island's centre, 0.575 m of arc per frame.
    Vec3 RingPoint(int frame) const {
        float a = 0.575f / 2.5f * float(frame);
        return IslandCentre() + Vec3(2.5f * std::cos(a), 0, 2.5f * std::sin(a));
    }
    // Changes whenever any sample of the island changes (digging only raises samples).
    long long SnowSum() const {
        long long s = 0;
        for (std::int8_t v : volume->grid().Samples()) s += v;
        return s;
    }
    int SnowBlocksAlive() const {
        return static_cast<int>(world->FindObjectsOfType<SnowBlock>(true).size());
    }
    bool SlotShown(int i) const {
        return building->blockParent->GetChild(i)->gameObject().activeSelf();
    }
    float CyanSpeed() const {
        return gm->barrierSpeeds[size_t(GameController::SnowType::Cyan) - 1];
    }

    GameManager* gm = nullptr;
    GameController* gc = nullptr;
    Transform* player = nullptr;
    VoxelModifierShipPart* cutter = nullptr;
    VoxelModifier* modifier = nullptr;
    ParticleSystem* particle = nullptr;
    SnowLand* island = nullptr;
    VoxelVolume* volume = nullptr;
    LevelBuilding* building = nullptr;
    LevelController* level = nullptr;
    Transform* bar = nullptr;
};

}  // namespace floe::islands_test
