// Every box in the cargo is a direct child of the player's materialsPlacePointInCargo, child i in
// slot i (CargoLayout); inCargoMaterialsList holds one entry per box and is what is saved.
#include "game/player/CargoHold.hpp"

#include <algorithm>
#include <cmath>

#include "engine/fx/fx.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/tween/tween.hpp"
#include "game/core/GameManager.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/feel/Feedback.hpp"
#include "game/player/CargoBox.hpp"
#include "game/player/CargoLayout.hpp"
#include "game/player/PlayerController.hpp"

namespace floe {

namespace {

// Written by UpdateMaterialsCount and read by LoadCargoMaterials_Save. With a different text,
// counts saved earlier would no longer be found.
const char* const kWoodCountKey = "Wood_CountInCargo";

int CountOf(const std::vector<GameController::MaterialTypes>& list,
            GameController::MaterialTypes type) {
    return static_cast<int>(std::count(list.begin(), list.end(), type));
}

// Gives null both for a null transform and for a child without a CargoBox, so callers need a
// single test.
CargoBox* BoxOf(Transform* box) {
    return box ? box->gameObject().GetComponent<CargoBox>() : nullptr;
}

// A box in the cargo neither falls nor triggers: its body and colliders go (disabled at once,
// so that no contact of this frame sees them).
void RemoveBodyAndColliders(GameObject& box) {
    std::vector<Collider*> colliders;
    box.GetComponents<Collider>(colliders);
    for (Collider* c : colliders) {
        c->SetEnabled(false);
        box.world().Destroy(c);
    }
    if (Rigidbody* body = box.GetComponent<Rigidbody>()) {
        body->SetEnabled(false);
        box.world().Destroy(body);
    }
}

// A quaternion and its negative are the same rotation, so a dot product of 1 or -1 counts as
// identity. A quarter turn has a dot of about 0.707 and fails; a turn below roughly 0.16 degrees
// passes and is left as it is.
bool IsIdentity(const Quat& q) {
    return std::abs(std::abs(glm::dot(q, Quat(1, 0, 0, 0))) - 1.f) < 1e-6f;
}

}  // namespace

// Two limits apply: the fixed kMaxCargoBoxes, and the limit of the GameManager, which may be
// lower. Without a GameManager the fixed one alone decides.
bool CargoHold::IsCargoFull() const {
    if (player_.materialsCountInCargo >= kMaxCargoBoxes) return true;
    if (!GameManager::instance) return false;
    return player_.materialsCountInCargo >= GameManager::instance->CargoLimit();
}

// Slots follow the child index, so when child 3 of 6 has left, the former children 4 and 5 are now
// 3 and 4 and move down one slot on the next call. Boxes with a running tween are passed over in
// both modes.
void CargoHold::SetUpBoxesInCargo(bool withTweening) {
    if (!player_.materialsPlacePointInCargo) return;
    Transform& cargo = *player_.materialsPlacePointInCargo;
    const PlayerController& p = player_;
    const float transferSeconds =
        GameManager::instance ? GameManager::instance->materialBoxTransferTime : 0.f;
    for (int i = 0; i < cargo.childCount(); ++i) {
        Transform& box = *cargo.GetChild(i);
        if (Tween::IsTweening(box)) continue;  // still arriving
        Vec3 slot = CargoSlotPosition(i, p.maxCountOfMat_x, p.maxCountOfMat_z, p.distanceEachBox,
                                      p.distance_Y);
        if (withTweening) {
            // The comparisons spare boxes that already rest in place. A needless tween would also
            // make the next call take such a box for one still arriving and skip it.
            if (!ApproxEqual(box.localPosition(), slot)) {
                float power =
                    CargoJumpPower(p.materialsCountInCargo, p.maxCountOfMat_x, p.maxCountOfMat_z);
                Tween::JumpLocal(box, slot, power, 1, transferSeconds);
            }
            if (!IsIdentity(box.localRotation())) Tween::RotateLocal(box, {0, 0, 0}, p.receiveTime);
            if (!ApproxEqual(box.localScale(), p.scaleValue))
                Tween::Scale(box, p.scaleValue, p.receiveTime);
        } else {
            box.SetLocalPosition(slot);
            box.SetLocalRotation(Quat(1, 0, 0, 0));
            box.SetLocalScale(p.scaleValue);
        }
    }
}

// Returns true only if the box was taken. A box already picked up is refused silently, a full
// cargo with an alert; in both cases count, list and box stay untouched.
bool CargoHold::AddBoxIntoCargo(CargoBox& materialItem) {
    if (!player_.materialsPlacePointInCargo || materialItem.BoxPickedUp()) return false;
    if (IsCargoFull()) {
        Feedback::Emit(&Feedback::OnAlert);
        ShowCargoAlertbox();
        return false;
    }
    // Must come before SetParent, because the shown number is the children present plus one. With
    // 4 wood boxes aboard it shows 5; called after the parenting it would show 6.
    UpdateMaterialsCount(1, materialItem.BoxMaterial());

    GameObject& box = materialItem.gameObject();
    RemoveBodyAndColliders(box);
    materialItem.MarkBoxPickedUp();
    // Whatever moved the item while it lay there must not pull it out of its slot.
    Tween::Kill(box.transform());
    box.transform().SetParent(player_.materialsPlacePointInCargo.Get(), true);

    if (GameController::instance && GameController::instance->materialPickUpWaterParticle) {
        // The splash appears above the box's x and z but at the fixed height 0.3, whatever height
        // the box has, and is removed after a second.
        Vec3 p = box.transform().position();
        if (GameObject* splash = Instantiate(GameController::instance->materialPickUpWaterParticle,
                                             Vec3(p.x, 0.3f, p.z), Quat(1, 0, 0, 0)))
            player_.world().Destroy(splash, 1.f);
    }
    if (player_.materialPickUpOnShipParticle) player_.materialPickUpOnShipParticle->Play();
    Feedback::Emit(&Feedback::OnBoxPicked);
    // Needs the box to be a child already, since that gives it a slot. The count is raised by now
    // too, so the jump power is worked out for the stack including this box.
    SetUpBoxesInCargo(true);
    return true;
}

// Searches from the last child down, so the newest matching box goes first and the slots below it
// stay filled. Nothing is drawn at random: randomBox means that the material does not matter. With
// no match, a line is logged and the cargo stays as it was.
void CargoHold::RemoveBoxFromCargo(Ref<Transform> desPoint, bool randomBox,
                                   MaterialTypes materialType) {
    if (!player_.materialsPlacePointInCargo) return;
    Transform& cargo = *player_.materialsPlacePointInCargo;
    if (cargo.childCount() == 0) return;

    CargoBox* chosen = nullptr;
    for (int i = cargo.childCount() - 1; i >= 0 && !chosen; --i) {
        CargoBox* item = BoxOf(cargo.GetChild(i));
        if (item && (randomBox || item->BoxMaterial() == materialType)) chosen = item;
    }
    if (!chosen) {
        Log::Info("[DEVELOPER ALERT] - Can not find target material item");
        return;
    }
    // Called while the box is still a child, the mirror of AddBoxIntoCargo: with 5 boxes of this
    // material present, 5 - 1 = 4 is shown.
    UpdateMaterialsCount(-1, chosen->BoxMaterial());

    World& world = player_.world();
    Transform& box = chosen->transform();
    // The landing in its slot may still run; left alone it would keep steering the box.
    Tween::Kill(box);
    box.SetParent(nullptr, true);
    if (desPoint) {
        const GameManager* gm = GameManager::instance.Get();
        float seconds = gm ? gm->materialBoxTransferTime : 0.f;
        float basePower = gm ? gm->materialTransferJumpPower : 0.f;
        int hops = gm ? gm->materialTransferJumpCount : 1;
        // A base power of 3 gives a jump between 2 and 4.5, so boxes handed over one after another
        // fly different arcs.
        float power = Random::Range(basePower / 1.5f, basePower * 1.5f);
        Tween::Jump(box, desPoint->position(), power, hops, seconds);
        Vec3 spin(static_cast<float>(Random::Range(0, 360)),
                  static_cast<float>(Random::Range(0, 360)),
                  static_cast<float>(Random::Range(0, 360)));
        Tween::Rotate(box, spin, seconds);
        Tween::Scale(box, {1, 1, 1}, seconds);
        // The extra half second lets the jump, spin and scale tweens finish before their target is
        // destroyed.
        world.Destroy(&box.gameObject(), seconds + 0.5f);
    } else {
        // Out of the cargo at once, so that a later count in this frame no longer sees it.
        box.gameObject().SetActive(false);
        world.Destroy(&box.gameObject());
    }
}

void CargoHold::UpdateMaterialsCount(int value, MaterialTypes materialType) {
    // Kept to what a cargo can hold, so that a bad call can neither wrap the count nor grow the
    // list past any stack anyone carried.
    const int count = std::clamp(player_.materialsCountInCargo, 0, kMaxCargoBoxes);
    // With 3 boxes aboard, -5 becomes -3; in a full cargo, +1 becomes 0. From here on the count,
    // the shown number and the list all work with the clamped value.
    value = std::clamp(value, -count, kMaxCargoBoxes - count);
    player_.materialsCountInCargo = count + value;

    // Relies on the callers' order: the box in question is not yet attached when adding and not
    // yet detached when removing, so the sign turns the present number into the coming one.
    int n = 0;
    if (player_.materialsPlacePointInCargo)
        for (Transform* child : player_.materialsPlacePointInCargo->children())
            if (CargoBox* item = BoxOf(child); item && item->BoxMaterial() == materialType) ++n;
    int sign = (value > 0) - (value < 0);
    player_.ShowCount(n + sign, false, materialType);

    std::vector<MaterialTypes>& list = player_.inCargoMaterialsList;
    if (value < 0) {
        for (int k = 0; k < -value; ++k) {
            // Takes the earliest entry of the material although the box that leaves may be the
            // last child. The list keeps how many boxes there are of each material, not which slot
            // holds which.
            auto it = std::find(list.begin(), list.end(), materialType);
            if (it == list.end()) break;
            list.erase(it);
        }
    } else {
        list.insert(list.end(), static_cast<size_t>(value), materialType);
    }
    // Counted after the list has changed, so the save matches the new cargo and not the old one.
    SaveSystemManager::SaveField(kWoodCountKey, CountOf(list, MaterialTypes::Wood));
}

// Rebuilds list, count and boxes from the saved number of wood boxes. If nothing was saved, the
// wood entries the list already holds give the number.
void CargoHold::LoadCargoMaterials_Save() {
    std::vector<MaterialTypes>& list = player_.inCargoMaterialsList;
    // A count beyond kMaxCargoBoxes is damaged data, not a stack anyone carried: it is cut down.
    const int count = SaveSystemManager::LoadBounded(
        kWoodCountKey, CountOf(list, MaterialTypes::Wood), 0, kMaxCargoBoxes);
    // The scene's entries are the default of the load, not an addition to it: adding them
    // would grow the stack on every start.
    list.assign(static_cast<size_t>(count), MaterialTypes::Wood);
    player_.materialsCountInCargo = count;

    const Prefab prefab =
        GameController::instance ? GameController::instance->materialPrefab : Prefab{};
    // List and count are set by now, so a missing prefab or place point costs only the visible
    // boxes, not the saved cargo.
    if (player_.materialsPlacePointInCargo && prefab) {
        for (MaterialTypes entry : list) {
            GameObject* box = Instantiate(prefab, player_.materialsPlacePointInCargo.Get());
            if (!box) break;
            if (CargoBox* item = box->GetComponent<CargoBox>()) {
                item->SetUpMaterialItem(entry);
                // Gives loaded boxes the same state as collected ones: marked as taken and, below,
                // without body or colliders.
                item->MarkBoxPickedUp();
            }
            RemoveBodyAndColliders(*box);
        }
    }
    player_.ShowCount(count, false, MaterialTypes::Wood);
    player_.StartRoutine(SetUpBoxesAtEndOfFrameRoutine());
}

Routine CargoHold::SetUpBoxesAtEndOfFrameRoutine() {
    co_await WaitForEndOfFrame{};
    // No tweens here: loaded boxes are put straight into their slots.
    SetUpBoxesInCargo(false);
}

void CargoHold::ShowCargoAlertbox() {
    PlayerController& p = player_;
    // An alert already on screen is left to finish, so touching more boxes with a full cargo does
    // not restart the flashing.
    if (!p.alertBox || p.alertBox->activeInHierarchy()) return;
    p.alertBox->SetActive(true);
    if (p.alertBoxCubeParent) {
        Vec3 s = p.alertBoxCubeParent->localScale();
        // Stretches the frame to the height of the stack: a layer span of 3 with distance_Y 0.5
        // gives 1.5. Width and depth stay as they are.
        float height =
            p.distance_Y * static_cast<float>(CargoLayerSpan(p.materialsCountInCargo,
                                                             p.maxCountOfMat_x, p.maxCountOfMat_z));
        p.alertBoxCubeParent->SetLocalScale({s.x, height, s.z});
    }
    alertFlashCoroutine_ = p.StartRoutine(AlertFlashRoutine());
}

// Each flash fades to the end colour and back, half of alertFlashTime each way. Three flashes of
// 0.4 seconds plus the closing second keep the box visible for about 2.2 seconds.
Routine CargoHold::AlertFlashRoutine() {
    PlayerController& p = player_;
    const float half = p.alertFlashTime * 0.5f;
    for (int k = 0; k < p.alertFlashCount; ++k) {
        if (MeshRenderer* cube = p.alertBoxCube.Get()) {
            // Ends a fade that may still be running, so that two tweens do not write the same
            // colour.
            Tween::Kill(*cube);
            cube->color = p.alertBoxStartColor.ToColor();
            Tween::ColorTo(*cube, p.alertBoxEndColor.ToColor(), half);
        }
        co_await WaitForSeconds(half);
        // Looked up again, because the cube may have gone during the wait.
        if (MeshRenderer* cube = p.alertBoxCube.Get()) {
            Tween::Kill(*cube);
            Tween::ColorTo(*cube, p.alertBoxStartColor.ToColor(), half);
        }
        co_await WaitForSeconds(half);
    }
    co_await WaitForSeconds(1.0);
    if (p.alertBox) p.alertBox->SetActive(false);
    // An empty handle tells CancelAlert that there is nothing left to stop.
    alertFlashCoroutine_.Clear();
}

// A stopped routine does not reach its own last steps, so hiding the box and clearing the handle
// are done here. With no alert running it does nothing.
void CargoHold::CancelAlert() {
    if (!alertFlashCoroutine_) return;
    player_.StopRoutine(alertFlashCoroutine_);
    alertFlashCoroutine_.Clear();
    if (player_.alertBox) player_.alertBox->SetActive(false);
}

}  // namespace floe
