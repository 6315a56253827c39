/*
 * Makes the island components known to the type registry and checks loaded scenes for the links
 * those components depend on. RegisterIslandsComponents also adds ValidateIslandsScene as a scene
 * validator. The validator gathers the components of each kind with All, tests their references
 * and children, and reports through a Checker, which tells the LoadContext where each problem
 * lies.
 */
#include "game/islands/islands.hpp"

#include <string>
#include <vector>

#include "engine/voxel/voxel.hpp"
#include "game/islands/LevelBuilding.hpp"
#include "game/islands/LevelController.hpp"
#include "game/islands/LevelPart.hpp"
#include "game/islands/SnowBlock.hpp"
#include "game/islands/SnowLand.hpp"
#include "game/islands/SnowLandHelper.hpp"
#include "game/islands/VoxelModifierShipPart.hpp"

namespace floe {

void RegisterIslandsComponents(TypeRegistry& r) {
    r.Add<VoxelModifierShipPart>();
    r.Add<SnowLand>();
    r.Add<SnowLandHelper>();
    r.Add<LevelPart>();
    r.Add<LevelBuilding>();
    r.Add<SnowBlock>();
    r.Add<LevelController>();
    // Lives for the whole process, not per registry: a second call registers the types again but
    // does not add the validator twice.
    static bool validatorAdded = false;
    if (!validatorAdded) {
        validatorAdded = true;
        AddSceneValidator(ValidateIslandsScene);
    }
}

void ResetIslandsStatics() {}

namespace {

// Points the shared LoadContext at the component and field at fault before each message. The
// destructor puts back the location found at construction, so messages reported after the check
// are not blamed on the last component it looked at. The context is held by reference and must
// outlive the checker.
class Checker {
  public:
    explicit Checker(LoadContext& ctx)
        : ctx_(ctx), objectPath_(ctx.objectPath), component_(ctx.component), field_(ctx.field) {}
    ~Checker() {
        ctx_.objectPath = objectPath_;
        ctx_.component = component_;
        ctx_.field = field_;
    }
    // A copy would write the saved location back a second time, at the moment it happened to be
    // destroyed.
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    void Error(const Component& c, const char* field, const std::string& what) {
        At(c, field);
        ctx_.Error(what);
    }
    void Warning(const Component& c, const char* field, const std::string& what) {
        At(c, field);
        ctx_.Warning(what);
    }

  private:
    // Has to run before the report, because the message itself holds only the text and not the
    // place.
    void At(const Component& c, const char* field) {
        ctx_.objectPath = c.gameObject().Path();
        ctx_.component = c.TypeName();
        ctx_.field = field;
    }
    LoadContext& ctx_;
    std::string objectPath_, component_, field_;
};

// Gathers the matches under all roots into one list, root after root; null roots are skipped.
template <class T>
std::vector<T*> All(const std::vector<GameObject*>& roots) {
    std::vector<T*> out;
    for (GameObject* root : roots)
        if (root) root->GetComponentsInChildren<T>(out, true);
    return out;
}

// Every child of `parent` carries a T; names the first that does not.
template <class T>
void EachChildCarries(Checker& check, const Component& c, const char* field,
                      const Transform& parent) {
    for (Transform* child : parent.children())
        if (!child->gameObject().GetComponent<T>()) {
            check.Error(c, field,
                        "expected every child to carry a " + std::string(T::kTypeName) + ", " +
                            child->gameObject().Path() + " has none");
            // Stops at the first child without a T, so one wrongly filled parent gives one
            // message, not one per child. A parent without children passes.
            return;
        }
}

}  // namespace

void ValidateIslandsScene(World&, const std::vector<GameObject*>& roots, LoadContext& ctx) {
    Checker check(ctx);
    for (SnowLand* land : All<SnowLand>(roots)) {
        if (land->snowType == GameController::SnowType::None)
            check.Error(*land, "snowType",
                        "expected White, Cyan or Yellow (None has no cutting speed), got None");
        Transform& t = land->transform();
        // The same lookup as in SnowLand::SetUpIsland, which passes over a missing child in
        // silence. The chain below reports one problem at a time: the helper is looked for only
        // once the volume is there. Without the helper the cutter could carve the volume but would
        // find no island, so it would set no speed and reserve no slot.
        GameObject* volume = t.childCount() > 0 ? &t.GetChild(0)->gameObject() : nullptr;
        if (!volume || !volume->GetComponent<VoxelVolume>())
            check.Error(*land, "", "expected its child 0 to carry the island's VoxelVolume");
        else if (!volume->GetComponent<SnowLandHelper>())
            check.Error(*land, "",
                        "expected its volume " + volume->Path() + " to carry a SnowLandHelper");
        // The empty parent is ruled out before GetChild(0) is called, here as in SetUpIsland.
        if (!land->thingsParent)
            check.Error(*land, "thingsParent", "expected the island's shore objects, got none");
        else if (land->thingsParent->childCount() == 0 ||
                 !land->thingsParent->GetChild(0)->gameObject().GetComponent<LevelBuilding>())
            check.Error(*land, "thingsParent",
                        "expected its child 0 to carry the island's LevelBuilding");
    }
    for (LevelBuilding* b : All<LevelBuilding>(roots)) {
        // An error, since the cutter reserves no slot while blockParent is unset. The two objects
        // below only change what is seen when the building is finished, so their absence is a
        // warning.
        if (!b->blockParent)
            check.Error(*b, "blockParent", "expected the parent of the block slots, got none");
        if (!b->construction)
            check.Warning(*b, "construction",
                          "no building under construction to hide when finished");
        if (!b->built) check.Warning(*b, "built", "no finished building to show when finished");
    }
    // Parts and levels follow one pattern: a missing parent is reported by itself, and the
    // children are looked at only when there is a parent to walk.
    for (LevelPart* part : All<LevelPart>(roots)) {
        if (!part->islandsParent)
            check.Error(*part, "islandsParent",
                        "expected the parent of the part's islands, got none");
        else
            EachChildCarries<SnowLand>(check, *part, "islandsParent", *part->islandsParent);
    }
    for (LevelController* lc : All<LevelController>(roots)) {
        if (!lc->levelPartsParent)
            check.Error(*lc, "levelPartsParent",
                        "expected the parent of the level's parts, got none");
        else
            EachChildCarries<LevelPart>(check, *lc, "levelPartsParent", *lc->levelPartsParent);
        if (!lc->port)
            check.Warning(*lc, "port", "no port: the ship is not brought in at the start");
    }
    // Both references are errors because UpdateThings returns before carving if either is missing.
    for (VoxelModifierShipPart* cutter : All<VoxelModifierShipPart>(roots)) {
        if (!cutter->modifier)
            check.Error(*cutter, "modifier", "expected the carving VoxelModifier, got none");
        if (!cutter->targetPoint)
            check.Error(*cutter, "targetPoint", "expected the point to carve at, got none");
    }
}

}  // namespace floe
