// The economy's scene checks: warnings for saved keys that collide, errors for data that the
// game would index with.
#include <functional>

#include "economy_fixture.hpp"
#include "game/economy/Construction.hpp"
#include "game/islands/SnowLand.hpp"

namespace floe::testing {
namespace {

// Gives each test a new world; the tests then spoil objects built in code or load scene files, and
// match the collected messages by substring.
class Validator : public EconomyTest {
  protected:
    void SetUp() override {
        EconomyTest::SetUp();
        NewWorld();
    }
    // A plain substring search, so a test names just the telling part of a message. An empty list
    // gives false.
    static bool AnyContains(const std::vector<std::string>& lines, const std::string& part) {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string out;
        for (const std::string& l : lines) out += l + "\n";
        return out;
    }
};

// Each case starts from the same valid setup and changes one thing. The validator runs before and
// after the change, so an error can only come from it.
TEST_F(Validator, RejectsDataTheGameWouldIndexWith) {
    struct Case {
        const char* name;
        std::function<void(GameObject& root)> spoil;
        const char* expected;  // part of the error line
    };
    // Relies on the root having a GameManager; the loop adds one before it calls a spoil function.
    auto tuning = [](GameObject& root) { return root.GetComponent<GameManager>(); };
    const Case cases[] = {
        {"lying box without a material",
         [](GameObject& root) {
             root.AddComponent<MaterialItem>()->materialType = GameController::MaterialTypes::None;
         },
         "Root: MaterialItem.materialType: expected a material"},
        {"island without snow", [](GameObject& root) { root.AddComponent<SnowLand>(); },
         "Root: SnowLand.snowType: expected White, Cyan or Yellow, got None"},
        {"no price per material", [&](GameObject& root) { tuning(root)->materialPrices.clear(); },
         "GameManager.materialPrices: expected at least 1 entries"},
        {"a speed short", [&](GameObject& root) { tuning(root)->barrierSpeeds.pop_back(); },
         "GameManager.barrierSpeeds: expected at least 3 entries"},
        {"speed values short",
         [&](GameObject& root) {
             // Two values against the three speedUpgradePrices set in the loop: the message asks
             // for 3, one value per price. The capacity case asks for 2 because that list has two
             // prices.
             tuning(root)->speedUpgradeValues = {1, 2};
         },
         "GameManager.speedUpgradeValues: expected at least 3 entries"},
        {"capacity values short",
         [&](GameObject& root) { tuning(root)->capacityUpgradeValues = {}; },
         "GameManager.capacityUpgradeValues: expected at least 2 entries"},
        {"grinder values short",
         [&](GameObject& root) { tuning(root)->grinderUpgradeValues = {1}; },
         "GameManager.grinderUpgradeValues: expected at least 3 entries"},
        {"negative transfer", [&](GameObject& root) { tuning(root)->moneyCountPerTransfer = -1; },
         "GameManager.moneyCountPerTransfer: expected 0 or more"},
        {"negative batch", [&](GameObject& root) { tuning(root)->boxCountPerExchange = -2; },
         "GameManager.boxCountPerExchange: expected 0 or more"},
        {"icons short",
         [&](GameObject& root) {
             // The second price is what makes one sprite too few: the message asks for 2, the new
             // number of prices.
             tuning(root)->materialPrices = {5, 6};
             root.AddComponent<UIController>()->materialsSprites = {Sprite{"box"}};
         },
         "UIController.materialsSprites: expected at least 2 entries"},
    };
    for (const Case& c : cases) {
        GameObject* root = world->CreateGameObject("Root");
        GameManager* gm = root->AddComponent<GameManager>();
        // Price and value lists have matching lengths here (3, 2 and 3). If one changes, the count
        // in the matching expected message must change too.
        gm->materialPrices = {5};
        gm->barrierSpeeds = {1, 1, 1};
        gm->speedUpgradePrices = {1, 2, 3};
        gm->speedUpgradeValues = {1, 2, 3};
        gm->capacityUpgradePrices = {1, 2};
        gm->capacityUpgradeValues = {1, 2};
        gm->grinderUpgradePrices = {1, 2, 3};
        gm->grinderUpgradeValues = {1, 2, 3};
        LoadContext clean;
        // The objects are built in code; the name is set because error lines must begin with it.
        clean.file = "scenes/base.json";
        ValidateEconomyScene(*world, {root}, clean);
        EXPECT_TRUE(clean.errors.empty()) << c.name << ": the unspoilt data passes\n"
                                          << Joined(clean.errors);

        c.spoil(*root);
        // A separate context, so this run's errors are not mixed with those of the first.
        LoadContext ctx;
        ctx.file = "scenes/base.json";
        ValidateEconomyScene(*world, {root}, ctx);
        // Fatal, because errors[0] is read next. The exact count also shows that one fault is not
        // reported twice or under a second field.
        ASSERT_EQ(ctx.errors.size(), 1u) << c.name << "\n" << Joined(ctx.errors);
        EXPECT_NE(ctx.errors[0].find(c.expected), std::string::npos)
            << c.name << ": " << ctx.errors[0];
        // With position 0, rfind can match only at the very start, so the line must open with the
        // file and the object's path.
        EXPECT_EQ(ctx.errors[0].rfind("scenes/base.json: /Root", 0), 0u) << ctx.errors[0];
        // The next case creates another object called Root, so this one has to be gone at once.
        world->DestroyImmediate(root);
    }
}

// The None that is an error on an object in the first case above must be accepted when the box
// comes from a template.
TEST_F(Validator, TemplateBoxMayLeaveItsMaterialToTheCode) {
    GameObject* box = Instantiate(Prefab{"templates/box.json"});
    ASSERT_NE(box, nullptr) << "the cargo rebuild sets the type of a cloned box";
    EXPECT_EQ(box->GetComponent<MaterialItem>()->materialType, GameController::MaterialTypes::None);
}

// The two faults sit on different objects, so finding both shows that checking goes on after the
// first.
TEST_F(Validator, BadSceneIsRefusedWithEveryFaultNamed) {
    std::vector<std::string> errors;
    EXPECT_FALSE(LoadSceneFile(*world, "scenes/bad_data.json", errors));
    EXPECT_TRUE(AnyContains(errors, "scenes/bad_data.json: /Wood/Box: MaterialItem.materialType"))
        << Joined(errors);
    EXPECT_TRUE(AnyContains(errors, "scenes/bad_data.json: /Game: GameManager.speedUpgradeValues"))
        << Joined(errors);
    EXPECT_EQ(world->FindByPath("/Game"), nullptr) << "nothing of a refused scene is left";

    // Through the game's own scene load, the run stops with the error.
    world->LoadScene("BadData");
    // LoadScene only requests the change; the load, and with it the failure, happens here.
    world->ApplyPendingSceneLoad();
    EXPECT_TRUE(world->failed());
}

TEST_F(Validator, CargoGridWithoutColumnsOrRowsIsRefused) {
    // Checked with the player's own data checks; what matters here is that the game refuses it.
    std::vector<std::string> errors;
    // One file holds both faults, so the refusal alone could come from either; the two message
    // checks show that each is caught.
    EXPECT_FALSE(LoadSceneFile(*world, "scenes/no_grid.json", errors));
    EXPECT_TRUE(AnyContains(errors, "/NoColumns: PlayerController.maxCountOfMat_x"))
        << Joined(errors);
    EXPECT_TRUE(AnyContains(errors, "/NoRows: PlayerController.maxCountOfMat_z")) << Joined(errors);
}

// Shared keys are warnings, so the load itself must still succeed.
TEST_F(Validator, WarnsWhenSavedKeysWouldBeShared) {
    std::vector<std::string> errors, warnings;
    ASSERT_TRUE(LoadSceneFile(*world, "scenes/shared_keys.json", errors, &warnings))
        << Joined(errors);
    // Keys are built from object names, not full paths, so equal names in different branches
    // clash: both Site objects get "Twin" + "constructionHaveItems". The igloo key uses the name
    // three levels up: from Worker past Igloo and South to Camp. /Lonely/Worker has just one
    // object above it, hence its own kind of warning. Adjacent string pieces join into one entry,
    // so the commas decide the count checked below.
    const char* expected[] = {
        "/Right/Twin/Site: Construction.constructionHaveItems: shares the saved key "
        "\"TwinconstructionHaveItems\" with /Left/Twin/Site",
        "/B/Coin: MoneyItem.hideOnPickUp: shares the saved key \"MoneyBoxPickStatus0\" with "
        "/A/Coin",
        "/Camp/South/Igloo/Worker: WorkerIgloo.addWorkerOnce: shares the saved key "
        "\"CampaddWorkerOnce\" with /Camp/North/Igloo/Worker",
        "/Lonely/Worker: WorkerIgloo.addWorkerOnce: the igloo's saved flag is named after the "
        "object three levels up",
        "/West/Unlock_Pier: LevelUnlock.revealCamera: shares the saved key "
        "\"Unlock_PierunlockShown\" with /East/Unlock_Pier",
    };
    for (const char* w : expected)
        EXPECT_TRUE(AnyContains(warnings, w)) << w << "\nin:\n" << Joined(warnings);
    // Matching alone would let extra warnings through. The count rules them out, including a
    // second one for the same pair seen from the other side.
    EXPECT_EQ(warnings.size(), std::size(expected)) << Joined(warnings);
}

// The counterpart to the tests above: a check that is too strict shows up here as an error or
// warning on valid data.
TEST_F(Validator, BaseFixtureIsClean) {
    std::vector<std::string> errors, warnings;
    EXPECT_TRUE(ValidateFile(*world, "scenes/base.json", errors, &warnings)) << Joined(errors);
    EXPECT_TRUE(warnings.empty()) << Joined(warnings);
}

}  // namespace
}  // namespace floe::testing
