/*
 * Registers the economy's components and checks loaded scenes for data that would spoil saving,
 * pricing or icon lookup. The validator flattens the object trees into one list, sends each
 * component through a chain of type tests, then compares two tables that may live on different
 * objects. Findings go to the LoadContext: shared save keys and igloos without enough ancestors
 * are warnings, unusable values are errors. Each message is raised while a scoped At points the
 * context at the field concerned, so the caller finds its own position unchanged afterwards.
 */
#include "game/economy/economy.hpp"

#include <map>

#include "game/core/GameController.hpp"
#include "game/core/GameManager.hpp"
#include "game/economy/BuildingTrigger.hpp"
#include "game/economy/Construction.hpp"
#include "game/economy/ExchangeBuilding.hpp"
#include "game/economy/LevelUnlock.hpp"
#include "game/economy/MaterialItem.hpp"
#include "game/economy/MoneyItem.hpp"
#include "game/economy/PriceBox.hpp"
#include "game/economy/UpgradeBtn.hpp"
#include "game/economy/UpgradeBuilding.hpp"
#include "game/economy/UpgradePanel.hpp"
#include "game/economy/WorkerIgloo.hpp"
#include "game/ui/UIController.hpp"

namespace floe {

void RegisterEconomyComponents(TypeRegistry& registry) {
    registry.Add<MaterialItem>();
    registry.Add<MoneyItem>();
    registry.Add<Construction>();
    registry.Add<ExchangeBuilding>();
    registry.Add<PriceBox>();
    registry.Add<BuildingTrigger>();
    registry.Add<UpgradeBuilding>();
    registry.Add<UpgradePanel>();
    registry.Add<UpgradeBtn>();
    registry.Add<WorkerIgloo>();
    registry.Add<LevelUnlock>();
    // The flag outlives the call, so a second registry gets the component types without the
    // validator being added again.
    static bool validatorAdded = false;
    if (!validatorAdded) {
        validatorAdded = true;
        AddSceneValidator(ValidateEconomyScene);
    }
}

void ResetEconomyStatics() {
    LevelUnlock::ResetStatics();
    UpgradeBtn::notEnoughCoins.Clear();
}

namespace {

// Points the context at one field of one component for the message, and back afterwards.
class At {
  public:
    // The initializer list copies the three context fields before the body overwrites them. An At
    // must be a named local: a temporary would end with its own statement and restore the context
    // before the message is written.
    At(LoadContext& ctx, const Component& c, std::string field)
        : ctx_(ctx), objectPath_(ctx.objectPath), component_(ctx.component), field_(ctx.field) {
        ctx.objectPath = c.gameObject().Path();
        ctx.component = c.TypeName();
        ctx.field = std::move(field);
    }
    ~At() {
        ctx_.objectPath = std::move(objectPath_);
        ctx_.component = std::move(component_);
        ctx_.field = std::move(field_);
    }
    // A copy would restore the context a second time, at the end of its own life, possibly over a
    // newer position.
    At(const At&) = delete;
    At& operator=(const At&) = delete;

  private:
    LoadContext& ctx_;
    std::string objectPath_, component_, field_;
};

// A field of a component of another subsystem, read through its description (null if absent).
Json ReadField(const Component& c, const char* field) {
    // Going through the description spares this code the other component's header. A missing
    // description and an unknown field name end in the same empty result.
    const ComponentType* type = TypeOf(c);
    const FieldInfo* info = type ? type->FindField(field) : nullptr;
    return info ? info->write(c) : Json();
}

// Matches None whether the description wrote the enum as a name or as the number 0.
bool IsNoneMember(const Json& value) {
    return value == "None" || value == 0;
}

// Parents come before their children and siblings keep their order. That order decides which of
// two components sharing a key counts as the first and which one gets the warning.
void Walk(GameObject& object, std::vector<GameObject*>& out) {
    out.push_back(&object);
    for (Transform* child : object.transform().children()) Walk(child->gameObject(), out);
}

// Remembers which component first claimed a saved key and warns on the second claim.
class KeyClaims {
  public:
    KeyClaims(LoadContext& ctx, std::string what) : ctx_(ctx), what_(std::move(what)) {}
    void Claim(const Component& c, const std::string& key, const char* field) {
        // An existing entry is left alone by emplace, so when A, B and C claim one key, the
        // warnings on B and C both name A.
        auto [it, fresh] = first_.emplace(key, c.gameObject().Path());
        if (fresh) return;
        At at(ctx_, c, field);
        ctx_.Warning("shares the saved key \"" + key + "\" with " + it->second + ": the two " +
                     what_ +
                     " keep one saved state between them (give them distinct names or places)");
    }

  private:
    LoadContext& ctx_;
    std::string what_;
    std::map<std::string, std::string> first_;
};

// Takes the first match in walk order; later ones are ignored, and null means there is none.
template <class T>
T* FindIn(const std::vector<GameObject*>& objects) {
    for (GameObject* go : objects)
        if (T* c = go->GetComponent<T>()) return c;
    return nullptr;
}

void CheckArrayLength(LoadContext& ctx, const Component& c, const char* field, size_t have,
                      size_t need, const std::string& why) {
    // Only a shortfall is an error: with a need of 3, lengths 3 and 4 pass and 2 is reported. A
    // need of 0 accepts an empty array.
    if (have >= need) return;
    At at(ctx, c, field);
    ctx.Error("expected at least " + std::to_string(need) + " entries (" + why + "), got " +
              std::to_string(have));
}

void CheckTuning(LoadContext& ctx, const GameManager& gm) {
    // None has no table entry, hence the minus one: an enum of None and three more members needs
    // three entries.
    constexpr size_t kMaterialKinds = EnumNames<GameController::MaterialTypes>::entries.size() - 1;
    constexpr size_t kSnowKinds = EnumNames<GameController::SnowType>::entries.size() - 1;
    CheckArrayLength(ctx, gm, "materialPrices", gm.materialPrices.size(), kMaterialKinds,
                     "one price per material type other than None");
    CheckArrayLength(ctx, gm, "barrierSpeeds", gm.barrierSpeeds.size(), kSnowKinds,
                     "one speed per snow type other than None");
    // Upgrade values are measured against their own price list, so a price added without its value
    // is caught, while surplus values pass.
    CheckArrayLength(ctx, gm, "speedUpgradeValues", gm.speedUpgradeValues.size(),
                     gm.speedUpgradePrices.size(), "one value per entry of speedUpgradePrices");
    CheckArrayLength(ctx, gm, "capacityUpgradeValues", gm.capacityUpgradeValues.size(),
                     gm.capacityUpgradePrices.size(),
                     "one value per entry of capacityUpgradePrices");
    CheckArrayLength(ctx, gm, "grinderUpgradeValues", gm.grinderUpgradeValues.size(),
                     gm.grinderUpgradePrices.size(), "one value per entry of grinderUpgradePrices");
    // A negative step would pay the wallet from the site, or sell boxes back into the cargo.
    if (gm.moneyCountPerTransfer < 0) {
        At at(ctx, gm, "moneyCountPerTransfer");
        ctx.Error("expected 0 or more, got " + std::to_string(gm.moneyCountPerTransfer));
    }
    if (gm.boxCountPerExchange < 0) {
        At at(ctx, gm, "boxCountPerExchange");
        ctx.Error("expected 0 or more, got " + std::to_string(gm.boxCountPerExchange));
    }
}

}  // namespace

void ValidateEconomyScene(World& world, const std::vector<GameObject*>& roots, LoadContext& ctx) {
    std::vector<GameObject*> objects;
    for (GameObject* root : roots)
        if (root) Walk(*root, objects);

    // Boxes lying in a scene must say what they hold; templates are set up in code.
    bool isSceneFile = false;
    // Only a file whose path equals an entry of the build list counts as a scene; for others the
    // None material check on boxes is skipped.
    for (const SceneInfo& scene : world.buildList())
        isSceneFile = isSceneFile || scene.path == ctx.file;

    // Keys are compared within one kind only, so each kind has its own register, and the text
    // names that kind in the warning.
    KeyClaims moneyKeys(ctx, "one-time money items");
    KeyClaims siteKeys(ctx, "construction sites");
    KeyClaims iglooKeys(ctx, "worker igloos");
    KeyClaims unlockKeys(ctx, "level unlocks");
    for (GameObject* go : objects) {
        for (const auto& component : go->components()) {
            const Component& c = *component;
            if (auto* money = dynamic_cast<const MoneyItem*>(&c)) {
                // Items that do not hide on pick-up claim no key. The key is built from the
                // sibling index, so two such items at index 2 under different parents collide.
                if (money->hideOnPickUp)
                    moneyKeys.Claim(c, MoneyItem::PickStatusKey(go->transform().GetSiblingIndex()),
                                    "hideOnPickUp");
            } else if (auto* site = dynamic_cast<const Construction*>(&c)) {
                siteKeys.Claim(c, site->SaveKey(), "constructionHaveItems");
            } else if (auto* igloo = dynamic_cast<const WorkerIgloo*>(&c)) {
                // Climbs like WorkerIgloo::SaveKey but stops at the topmost object to count the
                // levels. An igloo with two ancestors ends at depth 2 and is warned about, whereas
                // SaveKey runs past the root and uses an empty name.
                Transform* t = &go->transform();
                int depth = 0;
                for (; depth < 3 && t->parent(); ++depth) t = t->parent();
                if (depth < 3) {
                    At at(ctx, c, "addWorkerOnce");
                    ctx.Warning(
                        "the igloo's saved flag is named after the object three levels up, but it "
                        "has only " +
                        std::to_string(depth) + " ancestor(s)");
                }
                // Claimed even after the depth warning: igloos with too few ancestors all get the
                // bare key "addWorkerOnce", so two of them also collide.
                iglooKeys.Claim(c, igloo->SaveKey(), "addWorkerOnce");
            } else if (auto* unlock = dynamic_cast<const LevelUnlock*>(&c)) {
                unlockKeys.Claim(c, unlock->SaveKey(), "revealCamera");
            } else if (auto* box = dynamic_cast<const MaterialItem*>(&c)) {
                if (isSceneFile && !box->pickedUp &&
                    box->materialType == GameController::MaterialTypes::None) {
                    At at(ctx, c, "materialType");
                    ctx.Error(
                        "expected a material (Wood), got None: the box would enter the cargo "
                        "without a price");
                }
            } else if (auto* gm = dynamic_cast<const GameManager*>(&c)) {
                CheckTuning(ctx, *gm);
            } else if (std::string_view(c.TypeName()) == "SnowLand") {
                // The type and the field are found by name here, so both strings must follow any
                // renaming of the component or its member.
                if (IsNoneMember(ReadField(c, "snowType"))) {
                    At at(ctx, c, "snowType");
                    ctx.Error("expected White, Cyan or Yellow, got None");
                }
            }
        }
    }

    // Icons are looked up by the price table's index; the two may come from different scenes.
    const UIController* ui = FindIn<UIController>(objects);
    const GameManager* gm = FindIn<GameManager>(objects);
    // A file that brings only one of the two is compared with the live instance of the other. If
    // that partner does not exist yet, nothing is compared now; the load that brings it can make
    // the comparison.
    if (ui || gm) {
        if (!ui) ui = UIController::instance.Get();
        if (!gm) gm = GameManager::instance.Get();
        if (ui && gm)
            CheckArrayLength(ctx, *ui, "materialsSprites", ui->materialsSprites.size(),
                             gm->materialPrices.size(),
                             "one icon per entry of GameManager.materialPrices");
    }
}

}  // namespace floe
