// What the game's scenes must hold for the first loop to be playable and for the levels to grow:
// the tutorial's points where their events happen, one affordable site at a time in the base,
// and levels that get bigger and harder while the tutorial level's wood fits the first cargo.
#include <map>
#include <set>
#include <vector>

#include "engine/render/render.hpp"
#include "game/core/GameController.hpp"
#include "game/core/GameManager.hpp"
#include "game/economy/Construction.hpp"
#include "game/economy/MaterialItem.hpp"
#include "game/economy/MoneyItem.hpp"
#include "game/economy/WorkerIgloo.hpp"
#include "game/islands/LevelBuilding.hpp"
#include "game/islands/LevelController.hpp"
#include "game/islands/SnowLand.hpp"
#include "game/travel/BaseController.hpp"
#include "game/travel/Port.hpp"
#include "game/tutorial/TutorialPoint.hpp"
#include "tests/assets/assets_fixture.hpp"

namespace floe::assets_test {
namespace {

// Loads the game's scenes one after another in a booted world and inspects their objects. What the
// tests compare is gathered from the loaded scene, so pointers from InScene must not be kept
// across the next LoadAndSettle.
class WorldLayoutTest : public AssetsTest {
  protected:
    // Two frames run so that the scene's objects can start before they are inspected. A failed
    // ASSERT here leaves this helper but not the calling test, which goes on with the failure
    // recorded.
    void LoadAndSettle(const std::string& scene) {
        world.LoadScene(scene);
        Frames(2);
        ASSERT_EQ(world.activeScene().name(), scene);
    }
    // Components of the loaded scene (the persistent root excluded), inactive ones included.
    template <class T>
    std::vector<T*> InScene(bool includeInactive = true) {
        // One list is passed to each root in turn and gathers the matches of them all, so the
        // search call has to append to it.
        std::vector<T*> out;
        for (GameObject* root : world.activeScene().roots())
            root->GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }
    // Inactive children count too, because a tutorial view is normally hidden until its step comes
    // and must still have something to show.
    static bool ShowsSomething(GameObject& go) {
        return go.GetComponentInChildren<MeshRenderer>(true) ||
               go.GetComponentInChildren<SpriteRenderer>(true) ||
               go.GetComponentInChildren<Text>(true);
    }
};

// Walks the build list, notes in which scenes each step index turns up, then compares that with
// the expected table, so missing, misplaced, duplicate and extra points all fail.
TEST_F(WorldLayoutTest, EveryTutorialStepHasOneVisiblePointWhereItsEventHappens) {
    BootIntoBase();
    const std::map<int, std::string> expected = {{0, "S_Base"},  {1, "S_Base"},  {2, "S_Base"},
                                                 {3, "Level_0"}, {4, "Level_0"}, {5, "Level_0"},
                                                 {6, "S_Base"},  {7, "S_Base"}};
    std::map<int, std::vector<std::string>> found;
    for (const SceneInfo& scene : CurrentBuildSettings().scenes) {
        if (scene.name == "S_Splash") continue;
        LoadAndSettle(scene.name);
        // Inactive points are left out, so a step whose point is switched off in the scene counts
        // as missing. Its view may be inactive; that is checked separately.
        for (TutorialPoint* point : InScene<TutorialPoint>(false)) {
            // Scene names go into a list rather than a set so that duplicates show: two points for
            // step 1 in the base give two "S_Base" entries, which differ from the single one
            // expected.
            found[point->tutorialPointIndex].push_back(scene.name);
            ASSERT_TRUE(point->tutorialView)
                << scene.name << ": step " << point->tutorialPointIndex << " has no view";
            EXPECT_TRUE(ShowsSomething(*point->tutorialView))
                << scene.name << ": the view of step " << point->tutorialPointIndex
                << " shows nothing";
            // A fresh store: only step 0's view is shown, by the base's start.
            bool shouldShow = point->tutorialPointIndex == 0 && scene.name == "S_Base";
            EXPECT_EQ(point->tutorialView->activeSelf(), shouldShow)
                << scene.name << ": the view of step " << point->tutorialPointIndex;
        }
    }
    // Indexing with a missing step inserts an empty list, which fails this comparison. After the
    // loop the map therefore holds all expected steps, and the size check below can differ only
    // through extra ones, such as nine entries against eight.
    for (const auto& [step, scene] : expected)
        EXPECT_EQ(found[step], std::vector<std::string>{scene}) << "step " << step;
    EXPECT_EQ(found.size(), expected.size()) << "no points for steps the game never reports";
}

// Checks the opening state of the base on a fresh store: what is active, what the coins on the
// ground can pay for, and what stays closed until the first site is built.
TEST_F(WorldLayoutTest, TheBaseOffersOneAffordableSiteAtATime) {
    BootIntoBase();
    // Sites shown at the start: a new player can only pay into the trading post, so the first
    // coins cannot be sunk into a site that leaves the port closed for good.
    std::vector<Construction*> shown = InScene<Construction>(false);
    // An ASSERT, since the checks below read shown[0].
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0]->isExchangeBuilding);

    int oneTimeMoney = 0;
    // Each coin that disappears when picked up counts as 1. Coins that stay are left out of the
    // sum, so a price of 20 needs at least 20 one-time coins.
    for (MoneyItem* money : InScene<MoneyItem>(false)) oneTimeMoney += money->hideOnPickUp ? 1 : 0;
    EXPECT_GE(oneTimeMoney, shown[0]->constructionPrice)
        << "the base's coins pay for the trading post";

    ASSERT_TRUE(BaseController::instance && BaseController::instance->port);
    Collider* trigger = BaseController::instance->port->GetComponent<Collider>();
    ASSERT_TRUE(trigger);
    EXPECT_FALSE(trigger->enabled()) << "the base port opens with the trading post";

    // Every site's building and everything it unlocks exist, and each igloo has a helper to show.
    std::vector<Construction*> all = InScene<Construction>(true);
    // Hidden sites are included, because they are shown later in the game and must be complete by
    // then.
    for (Construction* site : all) {
        EXPECT_TRUE(site->builtObject) << site->gameObject().Path();
        EXPECT_GT(site->constructionPrice, 0) << site->gameObject().Path();
    }
    // An upper bound: spare helpers are fine, but an igloo beyond the length of the list would
    // have none.
    EXPECT_LE(InScene<WorkerIgloo>(true).size(), PlayerController::instance->helpersList.size());
}

// Measures each level from its loaded scene, keeps plain totals, and compares neighbours after the
// loop, when the scenes themselves are gone.
TEST_F(WorldLayoutTest, LevelsGrowHarderAndTheTutorialLevelsWoodFitsTheFirstCargo) {
    BootIntoBase();
    ASSERT_TRUE(GameManager::instance);
    const GameManager& gm = *GameManager::instance;
    ASSERT_LT(gm.percentOfIslandDrown, 100.f) << "islands would never complete";
    ASSERT_GT(gm.percentOfIslandDrown, 0.f);

    // Totals over all islands of one level; the set keeps each snow type once, however many
    // islands use it.
    struct Level {
        int islands = 0;
        int area = 0;  // columns of snow seen from above, in samples
        int wood = 0;
        std::set<GameController::SnowType> snow;
    };
    std::vector<Level> levels;
    // The last index is included, so a last index of 11 gives the twelve levels that the check
    // below asks for as a minimum.
    for (int i = 0; i <= GameController::instance->lastLevelIndex; ++i) {
        std::string name = GameController::instance->levelSceneNamePrefix + std::to_string(i);
        LoadAndSettle(name);
        ASSERT_EQ(InScene<LevelController>().size(), 1u) << name;
        Level level;
        for (SnowLand* land : InScene<SnowLand>()) {
            ++level.islands;
            level.snow.insert(land->snowType);
            ASSERT_TRUE(land->voxelGen && land->voxelSaveSystem)
                << name << ": " << land->gameObject().Path();
            const VoxelGrid& grid = land->voxelGen->grid();
            glm::ivec3 n = grid.SampleCounts();
            for (int z = 0; z < n.z; ++z)
                for (int x = 0; x < n.x; ++x)
                    for (int y = 0; y < n.y; ++y)
                        if (grid.Sample({x, y, z}) < 0) {
                            // A sample below zero is snow. The break leaves the column at its
                            // first such sample, so depth does not matter: a column reading 1,
                            // -0.2, -0.6 adds 1 to the area, not 2.
                            ++level.area;
                            break;
                        }
            // The samples alone do not prove that anything is drawn; this checks that a mesh was
            // built from them.
            EXPECT_GT(land->voxelGen->TriangleIndexCount(), 0u)
                << name << ": an island without snow";
            ASSERT_TRUE(land->levelBuilding && land->levelBuilding->blockParent) << name;
            EXPECT_GT(land->levelBuilding->blockParent->childCount(), 0) << name;
            std::vector<MaterialItem*> rewards;
            ASSERT_TRUE(land->levelBuilding->rewardMaterialsParentObj) << name;
            land->levelBuilding->rewardMaterialsParentObj->GetComponentsInChildren<MaterialItem>(
                rewards, true);
            EXPECT_FALSE(rewards.empty()) << name << ": a building without rewards";
            // Counts the reward items under the building, inactive ones included, without reading
            // their materialType.
            level.wood += static_cast<int>(rewards.size());
        }
        ASSERT_GT(level.islands, 0) << name;
        levels.push_back(level);
    }
    // Also guards the uses of levels[0] and levels.back() below.
    ASSERT_GE(levels.size(), 12u);
    using S = GameController::SnowType;
    EXPECT_EQ(levels[0].snow, std::set<S>{S::White}) << "the tutorial level is the easy snow only";
    EXPECT_LE(levels[0].wood, gm.cargoCapacity)
        << "all the tutorial level's wood fits the first cargo";
    // Islands and wood may stay level from one scene to the next, but the area must strictly grow:
    // areas of 400 and 400 fail, while 3 islands followed by 3 pass.
    for (size_t i = 1; i < levels.size(); ++i) {
        EXPECT_GE(levels[i].islands, levels[i - 1].islands) << "level " << i;
        EXPECT_GT(levels[i].area, levels[i - 1].area) << "level " << i;
        EXPECT_GE(levels[i].wood, levels[i - 1].wood) << "level " << i;
    }
    EXPECT_TRUE(levels.back().snow.count(S::Yellow)) << "the last level has the hardest snow";
    EXPECT_GT(levels.back().wood, gm.cargoCapacity) << "capacity upgrades are worth buying";
}

}  // namespace
}  // namespace floe::assets_test
