/*
 * Runs the player's cargo in a loaded scene and checks that the records of it agree: the boxes
 * under the cargo point, the count, the material list, the saved setting and the displayed
 * counter. Begin loads the scene and runs its first frame, in which a saved cargo is rebuilt;
 * boxes are then added, refused or removed through the player's own calls. Expected places come
 * from CargoSlotPosition with the player's current grid. Flights and the full-cargo alert take
 * time, so the tests advance frames between an action and its outcome.
 */
#include <algorithm>
#include <climits>

#include "engine/render/render.hpp"
#include "engine/tween/tween.hpp"
#include "game/core/GameManager.hpp"
#include "game/economy/MaterialItem.hpp"
#include "game/player/CargoLayout.hpp"
#include "tests/game_player/player_fixture.hpp"

using namespace floe;
using namespace floe::playertest;
using MaterialTypes = GameController::MaterialTypes;

namespace {

class CargoTest : public PlayerWorldTest {
  protected:
    // A run of the player scene, past its first frame.
    void Begin(int savedWood = -1) {
        // The default of -1 leaves the setting as it is rather than clearing it. The value has to
        // be stored before the first frame, which reads it.
        if (savedWood >= 0) CurrentSettings().SetInt("Wood_CountInCargo", savedWood);
        Load();
        Frames();
        // Fetched again on every call, because a test may begin several runs and must not keep the
        // cargo point of the previous one.
        cargo = &player->materialsPlacePointInCargo->transform();
    }
    // A wood box lying at a world point.
    MaterialItem* Lying(Vec3 worldPosition) {
        // The quaternion is the identity (w first), so the box starts unrotated.
        GameObject* go = Instantiate(Prefab{"templates/box.json"}, worldPosition, Quat(1, 0, 0, 0));
        MaterialItem* item = go->GetComponent<MaterialItem>();
        item->materialType = MaterialTypes::Wood;
        return item;
    }
    // Lying at the height of slot `index` relative to the cargo point, so that its local height
    // in flight is the slot's plus the hop alone.
    MaterialItem* LyingLevelWithSlot(int index) {
        // The offset of (3, 0, 4) has no height. For slot 6 of a 2 x 3 grid with layers of 0.25,
        // the box lies at local y 0.25, exactly where it will land.
        Vec3 slot = CargoSlotPosition(index, player->maxCountOfMat_x, player->maxCountOfMat_z,
                                      player->distanceEachBox, player->distance_Y);
        return Lying(cargo->TransformPoint(slot + Vec3(3, 0, 4)));
    }
    // Uses the grid as it is at the time of the call, so a test that changes the grid must do so
    // before asking for a slot.
    Vec3 Slot(int index) const {
        return CargoSlotPosition(index, player->maxCountOfMat_x, player->maxCountOfMat_z,
                                 player->distanceEachBox, player->distance_Y);
    }
    // Gives -1 when nothing was saved, which keeps that case apart from a saved count of 0.
    int SavedWood() const { return CurrentSettings().GetInt("Wood_CountInCargo").value_or(-1); }
    void FillTo(int n) {
        // Boxes already held count towards `n`: from 3 held, FillTo(6) adds three. A refused box
        // leaves the function through the assertion; without that the count would never reach `n`
        // and the loop would not end.
        while (player->materialsCountInCargo < n)
            ASSERT_TRUE(player->AddBoxIntoCargo(*Lying({2, 0, 2})));
        // Longer than a landing takes, so no box is still in flight when the caller goes on.
        Seconds(1);
    }

    Transform* cargo = nullptr;
};

TEST_F(CargoTest, RebuiltCargoSnapsIntoItsSlotsWithoutAnimationAndShowsItsCount) {
    Begin(5);
    // Fatal, since the loop fetches children 0 to 4.
    ASSERT_EQ(cargo->childCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        Transform& box = *cargo->GetChild(i);
        EXPECT_FALSE(Tween::IsTweening(box));
        EXPECT_TRUE(ApproxEqual(box.localPosition(), Slot(i)));
        EXPECT_TRUE(ApproxEqual(box.localScale(), player->scaleValue));
        EXPECT_TRUE(ApproxEqual(box.localEulerAngles(), {0, 0, 0}));
        MaterialItem* item = box.gameObject().GetComponent<MaterialItem>();
        EXPECT_EQ(item->materialType, MaterialTypes::Wood);
        EXPECT_TRUE(item->pickedUp);
        EXPECT_TRUE(box.Find("Meshes/WoodLook")->gameObject().activeSelf());
    }
    EXPECT_EQ(player->materialsCountInCargo, 5);
    EXPECT_EQ(player->inCargoMaterialsList, std::vector<MaterialTypes>(5, MaterialTypes::Wood));
    EXPECT_EQ(Counter("Wood"), 5);
}

TEST_F(CargoTest, SavedCountReplacesTheSceneEntriesInsteadOfAddingToThem) {
    struct Case {
        int saved;  // -1: nothing saved
        int sceneEntries;
        int expected;
        bool logged;
    } cases[] = {
        {-1, 0, 0, false},     {-1, 2, 2, false}, {3, 2, 3, false},
        {0, 2, 0, false},      {-3, 0, 0, true},  // damaged values are clamped, once logged
        {5000, 0, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.saved << " over " << c.sceneEntries);
        // Without this the cases with nothing saved would read the value left by an earlier case.
        CurrentSettings().Clear();
        if (c.saved != -1) CurrentSettings().SetInt("Wood_CountInCargo", c.saved);
        Load();
        // Has to happen between Load and the first frame: the scene's entries must be in place
        // when the saved count is applied to them.
        player->inCargoMaterialsList.assign(static_cast<size_t>(c.sceneEntries),
                                            MaterialTypes::Wood);
        // Drops the lines captured so far, so that only those of the first frame are searched.
        Log::TakeCaptured();
        Frames();
        cargo = &player->materialsPlacePointInCargo->transform();
        EXPECT_EQ(cargo->childCount(), c.expected);
        EXPECT_EQ(player->materialsCountInCargo, c.expected);
        EXPECT_EQ(static_cast<int>(player->inCargoMaterialsList.size()), c.expected);
        // The counter helper reports -1 for a material whose count is 0, not 0.
        EXPECT_EQ(Counter("Wood"), c.expected > 0 ? c.expected : -1);
        // Searching backwards from position 0 can match only at the start of a line, so this is a
        // prefix test.
        bool logged = false;
        for (auto& line : Log::TakeCaptured())
            logged |= line.text.rfind("Wood_CountInCargo ", 0) == 0;
        EXPECT_EQ(logged, c.logged);
    }
}

TEST_F(CargoTest, APickedUpBoxIsCountedSavedAndJumpsIntoTheNextSlot) {
    Begin();
    MaterialItem* item = Lying({4, 0, 3});
    ASSERT_TRUE(player->AddBoxIntoCargo(*item));
    EXPECT_TRUE(item->pickedUp);
    EXPECT_EQ(item->transform().parent(), cargo);
    EXPECT_EQ(player->materialsCountInCargo, 1);
    EXPECT_EQ(SavedWood(), 1);
    EXPECT_EQ(Counter("Wood"), 1);
    EXPECT_TRUE(ApproxEqual(item->transform().position(), {4, 0, 3}));  // starts where it lay
    EXPECT_TRUE(Tween::IsTweening(item->transform()));
    // The flight lasts up to 0.5 s; the extra 0.1 s keeps the check clear of the landing frame.
    Seconds(0.6f);
    EXPECT_FALSE(Tween::IsTweening(item->transform()));
    EXPECT_TRUE(ApproxEqual(item->transform().localPosition(), Slot(0)));
    EXPECT_TRUE(ApproxEqual(item->transform().localScale(), player->scaleValue));

    // Touching it again changes nothing.
    EXPECT_FALSE(player->AddBoxIntoCargo(*item));
    EXPECT_EQ(player->materialsCountInCargo, 1);
}

TEST_F(CargoTest, TenBoxesInThreeByThreeJumpHigherOnceALayerIsFull) {
    Begin();
    // Set before the first box is placed, because both the starting height and the expected slot
    // are computed from the grid.
    player->maxCountOfMat_x = 3;
    player->maxCountOfMat_z = 3;
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        MaterialItem* item = LyingLevelWithSlot(i);
        ASSERT_TRUE(player->AddBoxIntoCargo(*item));
        float peak = -1e9f;
        // 36 frames are 0.6 s, enough for the whole flight, so the next box starts with this one
        // at rest.
        for (int f = 0; f < 36; ++f) {
            Frames();
            peak = std::max(peak, item->transform().localPosition().y - Slot(i).y);
        }
        // Box i flies while i + 1 boxes are held: i = 7 makes 8 of 9 and hops 0.5, i = 8 fills the
        // layer and hops 1.0. The tolerance is there because the peak is sampled once per frame.
        EXPECT_NEAR(peak, i < 8 ? 0.5f : 1.0f, 0.01f);
        EXPECT_TRUE(ApproxEqual(item->transform().localPosition(), Slot(i)));
    }
    // Index 9 is one past the nine slots of the first layer, so it lands in column 0, row 0, one
    // layer up.
    EXPECT_EQ(cargo->GetChild(9)->localPosition(), Vec3(0, player->distance_Y, 0));
}

TEST_F(CargoTest, ABoxStillArrivingKeepsItsOwnFlight) {
    Begin();
    MaterialItem* first = Lying({4, 0, 3});
    MaterialItem* second = Lying({-4, 0, 3});
    player->AddBoxIntoCargo(*first);
    Frames(10);
    Vec3 firstMidway = first->transform().localPosition();
    player->AddBoxIntoCargo(*second);
    // No frame has run since the position was read, so it must match exactly. A layout that moved
    // all boxes again would show here.
    EXPECT_EQ(first->transform().localPosition(), firstMidway);  // not restarted or snapped
    Frames(20);  // 0.5 s after the first pickup: the first has landed, the second not yet
    EXPECT_FALSE(Tween::IsTweening(first->transform()));
    EXPECT_TRUE(ApproxEqual(first->transform().localPosition(), Slot(0)));
    EXPECT_TRUE(Tween::IsTweening(second->transform()));
    // 32 frames after the second pickup, about 0.53 s, so that flight is over too.
    Frames(12);
    EXPECT_TRUE(ApproxEqual(second->transform().localPosition(), Slot(1)));
}

TEST_F(CargoTest, AFullCargoLeavesTheBoxLyingAndShowsTheAlertOnce) {
    Begin();
    GameManager::instance->cargoCapacity = 3;
    FillTo(3);
    GameObject* alert = Find("/World/Player/Alert");
    // Reaching the capacity exactly is not enough for the alert; it takes a box that finds no
    // room.
    ASSERT_FALSE(alert->activeSelf());

    MaterialItem* extra = Lying({4, 0, 3});
    EXPECT_FALSE(player->AddBoxIntoCargo(*extra));
    EXPECT_FALSE(extra->pickedUp);
    EXPECT_EQ(extra->transform().parent(), nullptr);
    EXPECT_EQ(player->materialsCountInCargo, 3);
    EXPECT_EQ(SavedWood(), 3);
    EXPECT_EQ(Counter("Wood"), 3);
    EXPECT_TRUE(alert->activeSelf());
    // Stretched to the stack: one layer of 2 x 3 at 0.25 each; the other axes are kept.
    EXPECT_TRUE(ApproxEqual(Find("/World/Player/Alert/Body")->transform().localScale(),
                            {1.2f, 0.25f, 1.5f}));

    // Two flashes of 0.4 s then 1 s: hidden 1.8 s after it showed, even if touched again.
    Seconds(1.0f);
    EXPECT_FALSE(player->AddBoxIntoCargo(*extra));
    Seconds(0.7f);
    EXPECT_TRUE(alert->activeSelf());
    // Now 1.9 s after the first touch. Had the touch at 1.0 s restarted the alert, it would have
    // stayed up until 2.8 s.
    Seconds(0.2f);
    EXPECT_FALSE(alert->activeSelf());
    EXPECT_FALSE(player->AddBoxIntoCargo(*extra));
    EXPECT_TRUE(alert->activeSelf());

    // A capacity level makes room.
    GameManager::instance->capacityUpgradeValues = {2};
    GameManager::instance->capacityUpgradeIndex = 0;
    EXPECT_TRUE(player->AddBoxIntoCargo(*extra));
    EXPECT_EQ(player->materialsCountInCargo, 4);
}

TEST_F(CargoTest, TheAlertIsAsTallAsTheLayersTheStackReaches) {
    struct Case {
        int boxes;     // in a 2 x 3 grid of 0.25 high layers
        float height;  // one layer more than the full layers held
    };
    // The height is (full layers + 1) x 0.25: 3 boxes fill none and give 0.25, 6 fill one and give
    // 0.5, 13 fill two and give 0.75.
    for (Case c : {Case{3, 0.25f}, Case{6, 0.5f}, Case{13, 0.75f}}) {
        SCOPED_TRACE(c.boxes);
        Begin();
        GameManager::instance->cargoCapacity = c.boxes;
        FillTo(c.boxes);
        EXPECT_FALSE(player->AddBoxIntoCargo(*Lying({4, 0, 3})));
        EXPECT_TRUE(ApproxEqual(Find("/World/Player/Alert/Body")->transform().localScale(),
                                {1.2f, c.height, 1.5f}));
    }
}

TEST_F(CargoTest, CountChangesStayWithinWhatACargoCanHold) {
    struct Case {
        int saved;
        int change;
        int count;
    };
    // 2 + INT_MAX does not fit in an int, yet the result must be the upper limit of 1000 and not a
    // wrapped negative. 2 - 5 would be -3 and stops at 0.
    for (Case c : {Case{2, INT_MAX, 1000}, Case{2, INT_MIN, 0}, Case{2, -5, 0}, Case{3, 2, 5}}) {
        SCOPED_TRACE(std::to_string(c.saved) + " + " + std::to_string(c.change));
        Begin(c.saved);
        // The argument is a difference, not the new count. List and saved value have to follow the
        // clamped result, not the requested change.
        player->UpdateMaterialsCount(c.change, MaterialTypes::Wood);
        EXPECT_EQ(player->materialsCountInCargo, c.count);
        EXPECT_EQ(player->inCargoMaterialsList.size(), static_cast<size_t>(c.count));
        EXPECT_EQ(SavedWood(), c.count);
    }
}

TEST_F(CargoTest, TheAlertFlashesBetweenItsColours) {
    // One saved box and a capacity of 1 make the cargo full from the start, so the first touch
    // raises the alert.
    Begin(1);
    GameManager::instance->cargoCapacity = 1;
    player->AddBoxIntoCargo(*Lying({4, 0, 3}));
    MeshRenderer* cube = Find("/World/Player/Alert/Body/Cube")->GetComponent<MeshRenderer>();
    // Red and white differ in green and blue only. Green therefore shows how far the flash has
    // got, from 0 to 1 and back, while red stays at 1.
    Color start = Color32{255, 0, 0, 255}.ToColor();
    Color end = Color32{255, 255, 255, 255}.ToColor();
    EXPECT_EQ(cube->color, start);
    // 11 frames are 0.183 s and the 12 after them end at 0.383 s, each one frame short of a
    // turning point.
    Frames(11);  // just before half a flash (0.2 s): nearly at the end colour
    EXPECT_NEAR(cube->color.g, end.g, 0.05f);
    Frames(12);  // just before the full flash: back at the start colour
    EXPECT_NEAR(cube->color.g, start.g, 0.05f);
    EXPECT_EQ(cube->color.r, 1.f);
}

TEST_F(CargoTest, AnAlertCutShortByDeactivationDoesNotStayUp) {
    Begin(1);
    GameManager::instance->cargoCapacity = 1;
    player->AddBoxIntoCargo(*Lying({4, 0, 3}));
    GameObject* alert = Find("/World/Player/Alert");
    ASSERT_TRUE(alert->activeSelf());
    // Off and on again with no frame between, so the alert's own timer cannot be what hides it.
    player->gameObject().SetActive(false);  // boarding the ship
    player->gameObject().SetActive(true);
    EXPECT_FALSE(alert->activeSelf());
    // The alert must be able to start anew: if the interrupted one still counted as running, this
    // touch would show nothing.
    player->AddBoxIntoCargo(*Lying({4, 0, 3}));
    EXPECT_TRUE(alert->activeSelf());
    Seconds(2);
    EXPECT_FALSE(alert->activeSelf());
}

TEST_F(CargoTest, RemovingWithoutADestinationTakesTheBoxOutAtOnce) {
    Begin(5);
    // Two removals in one frame take two different boxes and save the right count.
    Transform* top = cargo->GetChild(4);
    // With true the last box is taken although the type is None. RemovingWhatIsNotThere covers
    // false, where the material decides.
    player->RemoveBoxFromCargo(nullptr, true, MaterialTypes::None);
    // The box must leave the cargo point at once, not when it is destroyed. Otherwise the second
    // removal in this frame would find the same box again.
    EXPECT_NE(top->parent(), cargo);
    EXPECT_FALSE(top->gameObject().activeSelf());
    player->RemoveBoxFromCargo(nullptr, true, MaterialTypes::None);
    EXPECT_EQ(cargo->childCount(), 3);
    EXPECT_EQ(player->materialsCountInCargo, 3);
    EXPECT_EQ(SavedWood(), 3);
    EXPECT_EQ(Counter("Wood"), 3);
    // Taken before the frame that destroys the box. The reference then tests false, whereas `top`
    // must no longer be used.
    Ref<GameObject> gone(&top->gameObject());
    Frames();
    EXPECT_FALSE(gone);
    // The rest stays where it was: removing the top leaves no gap.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ApproxEqual(cargo->GetChild(i)->localPosition(), Slot(i)));
}

TEST_F(CargoTest, ABoxLeavingMidLandingFliesToTheDestination) {
    Begin();
    GameObject* dest = world->CreateGameObject("Receive");
    dest->transform().SetPosition({10, 0, 10});
    MaterialItem* item = Lying({4, 0, 3});
    player->AddBoxIntoCargo(*item);
    // 5 frames are about 0.08 s of a landing of up to 0.5 s, so the landing still moves the box
    // when it is sent away.
    Frames(5);  // still landing
    player->RemoveBoxFromCargo(Ref<Transform>(&dest->transform()), true, MaterialTypes::None);
    EXPECT_EQ(item->transform().parent(), nullptr);
    EXPECT_EQ(player->materialsCountInCargo, 0);
    EXPECT_EQ(Counter("Wood"), -1);
    Ref<GameObject> box(&item->gameObject());
    Seconds(0.55f);
    ASSERT_TRUE(box);
    EXPECT_TRUE(ApproxEqual(box->transform().position(), {10, 0, 10}));
    // The scale it was given for the cargo must be undone on the way out.
    EXPECT_TRUE(ApproxEqual(box->transform().localScale(), {1, 1, 1}));
    // 1.05 s after leaving, which covers the flight, finished by 0.55 s, and the 0.5 s that follow
    // it.
    Seconds(0.5f);  // destroyed transfer time + 0.5 s after leaving
    EXPECT_FALSE(box);
}

TEST_F(CargoTest, RemovingWhatIsNotThere) {
    Begin();
    player->RemoveBoxFromCargo(nullptr, true, MaterialTypes::Wood);  // empty: nothing, no log
    EXPECT_TRUE(Log::TakeCaptured().empty());
    Begin(2);
    // No box has the material None, so the request must fail without touching the boxes, the count
    // or the saved value.
    player->RemoveBoxFromCargo(nullptr, false, MaterialTypes::None);
    EXPECT_TRUE(LogHas("[DEVELOPER ALERT] - Can not find target material item"));
    EXPECT_EQ(cargo->childCount(), 2);
    EXPECT_EQ(player->materialsCountInCargo, 2);
    EXPECT_EQ(SavedWood(), 2);
    player->RemoveBoxFromCargo(nullptr, false, MaterialTypes::Wood);
    EXPECT_EQ(cargo->childCount(), 1);
    EXPECT_EQ(SavedWood(), 1);
}

}  // namespace

namespace {

TEST_F(CargoTest, AGridWithoutColumnsOrABoxWithoutAMaterialIsRejected) {
    Load("Other");
    std::vector<std::string> errors;
    EXPECT_FALSE(ValidateFile(*world, "scenes/bad_cargo.json", errors));
    std::string all;
    // Joined into one text, so the checks do not depend on the order of the messages. Both faults
    // must be reported in a single pass.
    for (auto& e : errors) all += e + "\n";
    EXPECT_NE(all.find("scenes/bad_cargo.json: /Player: PlayerController.maxCountOfMat_x: expected "
                       "a count of at least 1, got 0"),
              std::string::npos)
        << all;
    EXPECT_NE(
        all.find("PlayerController.inCargoMaterialsList: expected material types other than None"),
        std::string::npos)
        << all;
    // The other grid count is valid in this scene and must not be blamed along with its neighbour.
    EXPECT_EQ(all.find("maxCountOfMat_z"), std::string::npos) << all;
}

}  // namespace
