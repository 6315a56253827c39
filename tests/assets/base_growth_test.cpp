// The base grows with the levels: each part opens at its level with a site priced above the one
// before, the camera brings it into view once the player is ashore, and only the first time.
#include <cmath>
#include <map>

#include "game/core/GameController.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/economy/Construction.hpp"
#include "game/economy/LevelUnlock.hpp"
#include "game/travel/VirtualCameraController.hpp"
#include "game/ui/InGamePanel.hpp"
#include "game/ui/UIController.hpp"
#include "tests/assets/assets_fixture.hpp"

namespace floe::assets_test {
namespace {

class BaseGrowthTest : public AssetsTest {
  protected:
    void LoadBase(int levelIndex, bool arriveByShip) {
        GameController::instance->levelIndex = levelIndex;
        PlayerController& player = *PlayerController::instance;
        if (arriveByShip) {
            // As after a level: the port of the level hid the player and boarded it.
            player.onShip = true;
            player.gameObject().SetActive(false);
        }
        world.LoadScene("S_Base");
        Frames(2);
        ASSERT_EQ(world.activeScene().name(), "S_Base");
    }
    std::vector<LevelUnlock*> Unlocks() { return world.FindObjectsOfType<LevelUnlock>(true); }
    static bool Shown(const LevelUnlock& unlock) {
        for (const Ref<GameObject>& object : unlock.unlockObjects)
            if (!object || !object->activeSelf()) return false;
        return !unlock.unlockObjects.empty();
    }
    static Construction* SiteOf(const LevelUnlock& unlock) {
        return unlock.unlockObjects.empty() || !unlock.unlockObjects[0]
                   ? nullptr
                   : unlock.unlockObjects[0]->GetComponentInChildren<Construction>(true);
    }
    bool StickShown() const {
        InGamePanel* panel = UIController::instance->inGamePanel.Get();
        return panel->joystick && panel->joystick->gameObject().activeInHierarchy();
    }
    GameObject* LiveCamera() const {
        return Camera::main() ? Camera::main()->liveVirtualCamera.Get() : nullptr;
    }
};

TEST_F(BaseGrowthTest, EachPartOpensWithItsLevelAndCostsMoreThanTheOneBefore) {
    BootIntoBase();
    // Every part, nested ones too, seen with every site paid so that nested parts can stand.
    FinishTheWholeBase(0.05f);
    std::map<std::string, int> opensAt;
    std::vector<std::pair<int, int>> prices;  // (level, price) of each part's site
    for (LevelUnlock* unlock : Unlocks()) {
        opensAt[unlock->gameObject().Path()] = unlock->unlockAtLevelIndex;
        Construction* site = SiteOf(*unlock);
        ASSERT_TRUE(site) << unlock->gameObject().Path() << " opens no construction site";
        prices.emplace_back(unlock->unlockAtLevelIndex, site->constructionPrice);
        // The reveal camera frames the site on a portrait phone (9:16, the camera's lens).
        ASSERT_TRUE(unlock->revealCamera) << unlock->gameObject().Path();
        Transform& cam = unlock->revealCamera->transform();
        Vec3 to = site->transform().position() - cam.position();
        float ahead = glm::dot(to, cam.forward());
        float up = std::abs(glm::dot(to, cam.up())) / ahead;
        float across = std::abs(glm::dot(to, cam.right())) / ahead;
        float halfFov = glm::radians(Camera::main()->fieldOfView * 0.5f);
        EXPECT_GT(ahead, 0) << unlock->gameObject().Path();
        EXPECT_LT(up, std::tan(halfFov) * 0.8f) << unlock->gameObject().Path();
        EXPECT_LT(across, std::tan(halfFov) * 9 / 16 * 0.8f) << unlock->gameObject().Path();
    }
    ASSERT_GE(opensAt.size(), 8u);
    std::sort(prices.begin(), prices.end());
    for (size_t i = 1; i < prices.size(); ++i)
        EXPECT_GT(prices[i].second, prices[i - 1].second)
            << "the part opening at level " << prices[i].first;

    // Level by level, a part shows exactly from its level on (its ground built).
    for (int level = 0; level <= 12; ++level) {
        LoadBase(level, false);
        for (LevelUnlock* unlock : Unlocks())
            EXPECT_EQ(Shown(*unlock), level >= unlock->unlockAtLevelIndex)
                << unlock->gameObject().Path() << " with " << level << " levels completed";
    }
}

TEST_F(BaseGrowthTest, TheCameraShowsANewPartOnceThePlayerIsAshoreAndOnlyTheFirstTime) {
    BootIntoBase();
    LoadBase(0, false);
    LevelUnlock* first = nullptr;
    for (LevelUnlock* unlock : Unlocks())
        if (!first || unlock->unlockAtLevelIndex < first->unlockAtLevelIndex) first = unlock;
    ASSERT_TRUE(first && first->revealCamera);
    const int level = first->unlockAtLevelIndex;
    GameObject* revealCam = &first->revealCamera->gameObject();
    std::string path = first->gameObject().Path();

    LoadBase(level, true);
    // The ship comes in first: the part stands, but the camera stays on the ship.
    first = static_cast<LevelUnlock*>(world.FindByPath(path)->GetComponent<LevelUnlock>());
    revealCam = &first->revealCamera->gameObject();
    EXPECT_TRUE(Shown(*first));
    Seconds(1);
    EXPECT_NE(LiveCamera(), revealCam);
    // Once ashore the camera glides over to the new part, the stick hidden meanwhile.
    double ashoreAt = -1, revealAt = -1, backAt = -1;
    for (int i = 0; i < 60 * 12 && backAt < 0; ++i) {
        Frames(1);
        bool ashore = !PlayerController::instance->onShip;
        if (ashore && ashoreAt < 0) ashoreAt = world.time();
        if (LiveCamera() == revealCam && revealAt < 0) {
            revealAt = world.time();
            EXPECT_FALSE(StickShown());
        }
        if (revealAt >= 0 && LiveCamera() != revealCam) backAt = world.time();
    }
    ASSERT_GE(ashoreAt, 0);
    ASSERT_GE(revealAt, ashoreAt) << "the reveal waits for the player to be ashore";
    ASSERT_GT(backAt, revealAt);
    EXPECT_NEAR(backAt - revealAt, first->revealSeconds, 0.1);
    // Parts opening with the same level follow one another; then the stick is back.
    int sameLevel = 0;
    for (LevelUnlock* unlock : Unlocks()) sameLevel += unlock->unlockAtLevelIndex == level;
    for (int i = 0; i < 60 * 4 * sameLevel && LevelUnlock::Revealing(); ++i) Frames(1);
    EXPECT_FALSE(LevelUnlock::Revealing());
    EXPECT_TRUE(StickShown());
    Frames(1);
    EXPECT_EQ(LiveCamera(), &VirtualCameraController::instance->activeCam->gameObject())
        << "the player's camera is live again";

    // The next return shows the part without the camera trip.
    LoadBase(level, true);
    first = static_cast<LevelUnlock*>(world.FindByPath(path)->GetComponent<LevelUnlock>());
    revealCam = &first->revealCamera->gameObject();
    bool revealed = false;
    for (int i = 0; i < 60 * 10; ++i) {
        Frames(1);
        revealed = revealed || LiveCamera() == revealCam;
    }
    EXPECT_FALSE(revealed);
    EXPECT_TRUE(Shown(*first));
}

}  // namespace
}  // namespace floe::assets_test
