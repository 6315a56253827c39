/*
 * Hands the player's trigger handlers the colliders of objects in the Contacts scene and checks
 * who reacts: cargo, wallet, port, construction or building trigger. Most tests call
 * OnTriggerEnter and OnTriggerExit directly, so they need no overlap and decide the order of
 * contacts themselves; one moves the player and lets the physics step find the contacts. Expected
 * totals count from the scene's start of 5 money and an empty cargo.
 */
#include "engine/physics/physics.hpp"
#include "engine/tween/tween.hpp"
#include "game/economy/BuildingTrigger.hpp"
#include "game/economy/Construction.hpp"
#include "game/economy/MaterialItem.hpp"
#include "game/economy/MoneyItem.hpp"
#include "game/travel/Port.hpp"
#include "tests/game_player/player_fixture.hpp"

using namespace floe;
using namespace floe::playertest;

namespace {

// Counts the building trigger's hook calls.
class HookProbe : public Component {
  public:
    FLOE_COMPONENT(HookProbe)
    int near = 0;
    int leave = 0;
    void Near() { ++near; }
    void Leave() { ++leave; }
    // Registers both methods by name, so the strings must stay equal to the names by which they
    // are looked up.
    static void Describe(TypeBuilder<HookProbe>& t) {
        t.Method("Near", &HookProbe::Near).Method("Leave", &HookProbe::Leave);
    }
};

class DispatchTest : public PlayerWorldTest {
  protected:
    void SetUp() override {
        PlayerWorldTest::SetUp();
        // Must come before Load, because the scene holds a HookProbe that can be created only from
        // a known type.
        TypeRegistry::Global().Add<HookProbe>();
        Load("Contacts");
        Frames();
        probe = Find("/Probe")->GetComponent<HookProbe>();
    }
    // The path must name an object with a collider; neither lookup is checked.
    Collider& ColliderOf(const std::string& path) { return *Find(path)->GetComponent<Collider>(); }
    void Enter(const std::string& path) { player->OnTriggerEnter(ColliderOf(path)); }
    void Exit(const std::string& path) { player->OnTriggerExit(ColliderOf(path)); }
    // How full the quay's boarding circle is.
    float QuayFill() { return Find("/Quay/Fill")->GetComponent<UIImage>()->fillAmount; }

    HookProbe* probe = nullptr;
};

TEST_F(DispatchTest, MaterialGoesIntoTheCargoAndNothingHappensOnExit) {
    MaterialItem* box = Find("/Box")->GetComponent<MaterialItem>();
    Enter("/Box");
    EXPECT_TRUE(box->pickedUp);
    EXPECT_EQ(box->transform().parent(), &player->materialsPlacePointInCargo->transform());
    EXPECT_EQ(player->materialsCountInCargo, 1);
    EXPECT_FALSE(box->GetComponent<Collider>()->enabled());  // out of every contact at once
    Frames();
    EXPECT_EQ(box->GetComponent<Collider>(), nullptr);  // and gone by the end of the frame
    box->GoToCargo();                                   // already taken
    EXPECT_EQ(player->materialsCountInCargo, 1);
}

TEST_F(DispatchTest, MoneyGoesIntoTheWallet) {
    Collider& coin = ColliderOf("/Coin");
    player->OnTriggerEnter(coin);
    EXPECT_EQ(player->moneyCount, 6);
}

TEST_F(DispatchTest, PortFillsWhileThePlayerStandsOnIt) {
    Enter("/Quay");
    Seconds(0.2f);
    const float standing = QuayFill();
    EXPECT_GT(standing, 0.f);
    Exit("/Quay");
    Frames();
    EXPECT_LT(QuayFill(), standing);
    // The circle drains over time after the exit: a little lower after one frame, empty within 0.4
    // s more.
    Seconds(0.4f);
    EXPECT_EQ(QuayFill(), 0.f);
}

TEST_F(DispatchTest, ConstructionScalesItsBoardAndTakesPayment) {
    Transform& board = Find("/SiteA/Site/Board")->transform();
    Enter("/SiteA/Site");
    EXPECT_TRUE(Tween::IsTweening(board));
    EXPECT_TRUE(player->StartBuildingConstructionCoroutine);
    EXPECT_EQ(player->moneyCount, 4);  // the first transfer comes with the contact
    Seconds(0.3f);
    EXPECT_TRUE(ApproxEqual(board.localScale(), {1.2f, 1.2f, 1.2f}));
    Exit("/SiteA/Site");
    EXPECT_FALSE(player->StartBuildingConstructionCoroutine);
    Seconds(0.3f);
    EXPECT_TRUE(ApproxEqual(board.localScale(), {1, 1, 1}));
    // Time for further payments if the exit had not stopped them. The total is still 4: 5 at the
    // start less the one paid on contact.
    Seconds(2);
    EXPECT_EQ(player->moneyCount, 4);
}

TEST_F(DispatchTest, BuildingTriggerPreparesWhileThePlayerStays) {
    Enter("/Gate");
    Seconds(0.6f);
    EXPECT_EQ(probe->near, 1);
    Exit("/Gate");
    EXPECT_EQ(probe->leave, 1);
}

TEST_F(DispatchTest, ATagWithoutItsComponentIsIgnored) {
    // These paths carry no working component, so neither the enter nor the exit may change any of
    // the starting values.
    for (const char* path : {"/BareMaterial", "/BareMoney", "/BarePort", "/BareConstruction",
                             "/BareTrigger", "/Untagged"}) {
        SCOPED_TRACE(path);
        Enter(path);
        Frames();
        Exit(path);
        Frames();
        EXPECT_EQ(player->moneyCount, 5);
        EXPECT_EQ(player->materialsCountInCargo, 0);
        EXPECT_FALSE(player->StartBuildingConstructionCoroutine);
        EXPECT_EQ(probe->near + probe->leave, 0);
    }
}

TEST_F(DispatchTest, MaterialAndMoneyExitsDoNothing) {
    Exit("/Box");
    Exit("/Coin");
    EXPECT_EQ(player->materialsCountInCargo, 0);
    EXPECT_EQ(player->moneyCount, 5);
    EXPECT_FALSE(Find("/Box")->GetComponent<MaterialItem>()->pickedUp);
}

TEST_F(DispatchTest, ARealContactThroughThePhysicsStep) {
    // Moving the player is not a contact by itself; the frames after it let the physics step
    // notice the overlap.
    player->transform().SetPosition({20, 0, 0});
    Frames(3);
    EXPECT_EQ(player->moneyCount, 6);
    player->transform().SetPosition({30, 0, 0});
    Frames(3);
    const float standing = QuayFill();
    EXPECT_GT(standing, 0.f);
    player->transform().SetPosition({0, 0, -30});
    Frames(3);
    // Only compared with the earlier fill, since 3 frames (0.05 s) are too short to rely on an
    // empty circle.
    EXPECT_LT(QuayFill(), standing);
}

TEST_F(DispatchTest, BoardingTheShipEndsARunningPayIn) {
    Enter("/SiteA/Site");
    ASSERT_TRUE(player->StartBuildingConstructionCoroutine);
    // No exit is sent here, so deactivation alone has to clear the flag.
    player->gameObject().SetActive(false);
    EXPECT_FALSE(player->StartBuildingConstructionCoroutine);
    player->gameObject().SetActive(true);
    Enter("/SiteA/Site");  // a new stay starts a new pay-in
    EXPECT_TRUE(player->StartBuildingConstructionCoroutine);
    // Each of the two stays paid once on contact: 5, then 4, then 3.
    EXPECT_EQ(player->moneyCount, 3);
}

}  // namespace
