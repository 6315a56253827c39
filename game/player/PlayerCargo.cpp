// The cargo hold of PlayerController: boxes stacked in a grid at materialsPlacePointInCargo.
#include <algorithm>
#include <cmath>

#include "engine/fx/fx.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/tween/tween.hpp"
#include "game/core/GameManager.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/economy/MaterialItem.hpp"
#include "game/feel/Feedback.hpp"
#include "game/player/CargoLayout.hpp"
#include "game/player/PlayerController.hpp"

namespace floe {

namespace {

// A count beyond this is damaged data, not a stack anyone carried: the cargo never holds more,
// whatever its limit, and a saved count beyond it is cut down.
constexpr int kMaxCargoBoxes = 1000;

// The save key is read by the load and written by each count change; both must use the same one,
// or the cargo comes back with its default count.
const char* const kWoodCountKey = "Wood_CountInCargo";

int CountOf(const std::vector<GameController::MaterialTypes>& list,
            GameController::MaterialTypes type) {
    return static_cast<int>(std::count(list.begin(), list.end(), type));
}

// Null for a null box and for a child without a MaterialItem, so callers can pass over other
// objects placed under the cargo point.
MaterialItem* ItemOf(Transform* box) {
    return box ? box->gameObject().GetComponent<MaterialItem>() : nullptr;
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

// A quaternion and its negative are the same rotation, hence the absolute value of the dot
// product. The tolerance lets through turns of up to about 0.16 degrees.
bool IsIdentity(const Quat& q) {
    return std::abs(std::abs(glm::dot(q, Quat(1, 0, 0, 0))) - 1.f) < 1e-6f;
}

}  // namespace

bool PlayerController::IsCargoFull() const {
    // The hard cap comes before the GameManager check, so it holds without a GameManager and also
    // when CargoLimit() is larger.
    if (materialsCountInCargo >= kMaxCargoBoxes) return true;
    if (!GameManager::instance) return false;
    return materialsCountInCargo >= GameManager::instance->CargoLimit();
}

// A box's slot is its child index. When a box leaves from the middle, the later children move down
// one index and the next call sends them to their new slots.
void PlayerController::SetUpBoxesInCargo(bool withTweening) {
    if (!materialsPlacePointInCargo) return;
    Transform& cargo = *materialsPlacePointInCargo;
    const float transferSeconds =
        GameManager::instance ? GameManager::instance->materialBoxTransferTime : 0.f;
    for (int i = 0; i < cargo.childCount(); ++i) {
        Transform& box = *cargo.GetChild(i);
        // A second jump laid over the first would have two tweens steering the same position.
        if (Tween::IsTweening(box)) continue;  // still arriving
        Vec3 slot =
            CargoSlotPosition(i, maxCountOfMat_x, maxCountOfMat_z, distanceEachBox, distance_Y);
        if (withTweening) {
            // Only boxes out of place get a tween; without these checks the whole stack would hop
            // each time one box is added.
            if (!ApproxEqual(box.localPosition(), slot)) {
                // The count already includes a box just added: with layers of 6, the sixth box
                // arrives with power 1.0, not 0.5.
                float power =
                    CargoJumpPower(materialsCountInCargo, maxCountOfMat_x, maxCountOfMat_z);
                Tween::JumpLocal(box, slot, power, 1, transferSeconds);
            }
            if (!IsIdentity(box.localRotation())) Tween::RotateLocal(box, {0, 0, 0}, receiveTime);
            if (!ApproxEqual(box.localScale(), scaleValue))
                Tween::Scale(box, scaleValue, receiveTime);
        } else {
            box.SetLocalPosition(slot);
            box.SetLocalRotation(Quat(1, 0, 0, 0));
            box.SetLocalScale(scaleValue);
        }
    }
}

// Refuses a box that is already picked up, so a second touch cannot count it twice. From there the
// order matters: count, strip the physics, stop old tweens, attach, lay out.
bool PlayerController::AddBoxIntoCargo(MaterialItem& materialItem) {
    if (!materialsPlacePointInCargo || materialItem.pickedUp) return false;
    if (IsCargoFull()) {
        Feedback::Emit(&Feedback::OnAlert);
        ShowCargoAlertbox();
        return false;
    }
    // Must run before the box becomes a child, because the HUD number is the attached boxes plus
    // one for this one. With 4 wood boxes attached it shows 5; after SetParent it would show 6.
    UpdateMaterialsCount(1, materialItem.materialType);

    GameObject& box = materialItem.gameObject();
    RemoveBodyAndColliders(box);
    materialItem.pickedUp = true;
    // Whatever moved the item while it lay there must not pull it out of its slot.
    Tween::Kill(box.transform());
    box.transform().SetParent(materialsPlacePointInCargo.Get(), true);

    if (GameController::instance && GameController::instance->materialPickUpWaterParticle) {
        Vec3 p = box.transform().position();
        // The splash takes the box's x and z but a fixed height of 0.3, whatever height the box
        // lay at.
        if (GameObject* splash = Instantiate(GameController::instance->materialPickUpWaterParticle,
                                             Vec3(p.x, 0.3f, p.z), Quat(1, 0, 0, 0)))
            world().Destroy(splash, 1.f);
    }
    if (materialPickUpOnShipParticle) materialPickUpOnShipParticle->Play();
    Feedback::Emit(&Feedback::OnBoxPicked);
    // The new box has no tween left after the Kill above, so this call is what sends it flying
    // into its slot.
    SetUpBoxesInCargo(true);
    return true;
}

void PlayerController::RemoveBoxFromCargo(Ref<Transform> desPoint, bool randomBox,
                                          MaterialTypes materialType) {
    if (!materialsPlacePointInCargo) return;
    Transform& cargo = *materialsPlacePointInCargo;
    if (cargo.childCount() == 0) return;

    MaterialItem* chosen = nullptr;
    // Searches from the last child down, so with randomBox the end of the stack goes and leaves no
    // gap. randomBox accepts any type; it does not draw by chance.
    for (int i = cargo.childCount() - 1; i >= 0 && !chosen; --i) {
        MaterialItem* item = ItemOf(cargo.GetChild(i));
        if (item && (randomBox || item->materialType == materialType)) chosen = item;
    }
    if (!chosen) {
        Log::Info("[DEVELOPER ALERT] - Can not find target material item");
        return;
    }
    // Must run while the box is still a child: with 5 attached it shows 4, after the detach it
    // would show 3. The chosen box's own type is passed, since with randomBox the parameter may
    // name another.
    UpdateMaterialsCount(-1, chosen->materialType);

    Transform& box = chosen->transform();
    // The landing in its slot may still run; left alone it would keep steering the box.
    Tween::Kill(box);
    // Detached now rather than when destroyed, so another removal in the same frame picks a
    // different box.
    box.SetParent(nullptr, true);
    if (desPoint) {
        const GameManager* gm = GameManager::instance.Get();
        float seconds = gm ? gm->materialBoxTransferTime : 0.f;
        float basePower = gm ? gm->materialTransferJumpPower : 0.f;
        int hops = gm ? gm->materialTransferJumpCount : 1;
        // A base power of 3 gives a jump between 2 and 4.5, so boxes sent one after another do not
        // all fly the same arc.
        float power = Random::Range(basePower / 1.5f, basePower * 1.5f);
        Tween::Jump(box, desPoint->position(), power, hops, seconds);
        Vec3 spin(static_cast<float>(Random::Range(0, 360)),
                  static_cast<float>(Random::Range(0, 360)),
                  static_cast<float>(Random::Range(0, 360)));
        Tween::Rotate(box, spin, seconds);
        Tween::Scale(box, {1, 1, 1}, seconds);
        // Half a second longer than the tweens, so the box is not destroyed before it has landed.
        world().Destroy(&box.gameObject(), seconds + 0.5f);
    } else {
        // Out of the cargo at once, so that a later count in this frame no longer sees it.
        box.gameObject().SetActive(false);
        world().Destroy(&box.gameObject());
    }
}

void PlayerController::UpdateMaterialsCount(int value, MaterialTypes materialType) {
    // Kept to what a cargo can hold, so that a bad call can neither wrap the count nor grow the
    // list past any stack anyone carried.
    const int count = std::clamp(materialsCountInCargo, 0, kMaxCargoBoxes);
    // Limits the change, not just the result, so the list below grows or shrinks by the same
    // amount: at 998 boxes a value of 5 becomes 2, at 3 boxes a value of -10 becomes -3.
    value = std::clamp(value, -count, kMaxCargoBoxes - count);
    materialsCountInCargo = count + value;

    int n = 0;
    if (materialsPlacePointInCargo)
        for (Transform* child : materialsPlacePointInCargo->children())
            if (MaterialItem* item = ItemOf(child); item && item->materialType == materialType) ++n;
    // For the +1 and -1 of adding and removing, this gives the number after the box has moved; a
    // value of 0 shows the attached boxes as they are.
    int sign = (value > 0) - (value < 0);
    ShowCount(n + sign, false, materialType);

    if (value < 0) {
        for (int k = 0; k < -value; ++k) {
            auto it =
                std::find(inCargoMaterialsList.begin(), inCargoMaterialsList.end(), materialType);
            // Ends the loop when no entry of this type is left; erasing the end iterator would be
            // undefined behaviour.
            if (it == inCargoMaterialsList.end()) break;
            inCargoMaterialsList.erase(it);
        }
    } else {
        inCargoMaterialsList.insert(inCargoMaterialsList.end(), static_cast<size_t>(value),
                                    materialType);
    }
    // Wood is counted afresh from the list, so the saved number follows it; a change of another
    // type writes the same wood count again.
    SaveSystemManager::SaveField(kWoodCountKey, CountOf(inCargoMaterialsList, MaterialTypes::Wood));
}

// Sets the list and the count directly instead of going through UpdateMaterialsCount, which would
// count and save once per box while the stack is still being built.
void PlayerController::LoadCargoMaterials_Save() {
    const int count = SaveSystemManager::LoadBounded(
        kWoodCountKey, CountOf(inCargoMaterialsList, MaterialTypes::Wood), 0, kMaxCargoBoxes);
    // The scene's entries are the default of the load, not an addition to it: adding them
    // would grow the stack on every start.
    inCargoMaterialsList.assign(static_cast<size_t>(count), MaterialTypes::Wood);
    materialsCountInCargo = count;

    const Prefab prefab =
        GameController::instance ? GameController::instance->materialPrefab : Prefab{};
    if (materialsPlacePointInCargo && prefab) {
        for (MaterialTypes entry : inCargoMaterialsList) {
            GameObject* box = Instantiate(prefab, materialsPlacePointInCargo.Get());
            // Each turn uses the same prefab, so one failed creation ends the loop.
            if (!box) break;
            if (MaterialItem* item = box->GetComponent<MaterialItem>()) {
                item->SetUpMaterialItem(entry);
                // Marks the rebuilt box as carried, so AddBoxIntoCargo refuses it.
                item->pickedUp = true;
            }
            RemoveBodyAndColliders(*box);
        }
    }
    // Shows the loaded number rather than a count of the children, so the HUD is right even when
    // no box object could be created.
    ShowCount(count, false, MaterialTypes::Wood);
    StartRoutine(SetUpBoxesAtEndOfFrameRoutine());
}

Routine PlayerController::SetUpBoxesAtEndOfFrameRoutine() {
    co_await WaitForEndOfFrame{};
    SetUpBoxesInCargo(false);
}

// The active check also keeps a single flash routine running, however often a full cargo is
// touched.
void PlayerController::ShowCargoAlertbox() {
    if (!alertBox || alertBox->activeInHierarchy()) return;
    alertBox->SetActive(true);
    if (alertBoxCubeParent) {
        Vec3 s = alertBoxCubeParent->localScale();
        // With layers of 6, 7 boxes and a distance_Y of 0.5, the span is 2 and the height 1.0.
        // Only y changes, so the box keeps its width and depth.
        float height = distance_Y * static_cast<float>(CargoLayerSpan(
                                        materialsCountInCargo, maxCountOfMat_x, maxCountOfMat_z));
        alertBoxCubeParent->SetLocalScale({s.x, height, s.z});
    }
    alertFlashCoroutine_ = StartRoutine(AlertFlashRoutine());
}

// Each flash spends half its time going to the end colour and half coming back, then the box stays
// one more second. Three flashes of 0.4 seconds show it for about 2.2 seconds.
Routine PlayerController::AlertFlashRoutine() {
    const float half = alertFlashTime * 0.5f;
    for (int k = 0; k < alertFlashCount; ++k) {
        if (MeshRenderer* cube = alertBoxCube.Get()) {
            Tween::Kill(*cube);
            cube->color = alertBoxStartColor.ToColor();
            Tween::ColorTo(*cube, alertBoxEndColor.ToColor(), half);
        }
        co_await WaitForSeconds(half);
        // The mesh is fetched again after the wait, since it may have been destroyed meanwhile.
        if (MeshRenderer* cube = alertBoxCube.Get()) {
            Tween::Kill(*cube);
            Tween::ColorTo(*cube, alertBoxStartColor.ToColor(), half);
        }
        co_await WaitForSeconds(half);
    }
    co_await WaitForSeconds(1.0);
    // Hiding the box is what lets ShowCargoAlertbox start a new alert.
    if (alertBox) alertBox->SetActive(false);
    alertFlashCoroutine_.Clear();
}

}  // namespace floe
