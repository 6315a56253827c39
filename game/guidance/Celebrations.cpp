/*
 * Polls the scene each frame and turns state changes into banners, popups and an edge arrow.
 * Update first clears its memory when the scene name changes, then looks at the level, the
 * buildings and the tutorial, and last decides whether the banner stays. Each watcher compares
 * with what it saw before (levelWasComplete_, announced_, lastTutorialStep_), so an event is told
 * once. The level and tutorial banners share one object, and the later call replaces the earlier
 * text and end time.
 */
#include "game/guidance/Celebrations.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/tween/tween.hpp"
#include "engine/ui/ui.hpp"
#include "game/economy/MaterialItem.hpp"
#include "game/feel/Feedback.hpp"
#include "game/guidance/EdgeMarker.hpp"
#include "game/islands/LevelBuilding.hpp"
#include "game/islands/LevelController.hpp"
#include "game/player/PlayerController.hpp"
#include "game/tutorial/TutorialController.hpp"

namespace floe {

namespace {

// The reward crates a building holds (lying or not yet shown).
int RewardCrates(const LevelBuilding& building) {
    // Walks the whole subtree with its own stack, the parent included, so crates nested at any
    // depth count. A building without a reward parent holds 0.
    if (!building.rewardMaterialsParentObj) return 0;
    int n = 0;
    std::vector<Transform*> stack{&building.rewardMaterialsParentObj->transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (t->gameObject().GetComponent<MaterialItem>()) ++n;
        for (Transform* c : t->children()) stack.push_back(c);
    }
    return n;
}

// Completion alone isn't enough: the reward parent must also be active in the hierarchy, so the
// popup waits until the crates can be seen. A building without that parent is judged by its
// finished model instead.
bool RewardsShown(const LevelBuilding& b) {
    if (!b.buildingCompleted) return false;
    if (b.rewardMaterialsParentObj) return b.rewardMaterialsParentObj->activeInHierarchy();
    return b.built && b.built->activeInHierarchy();
}

}  // namespace

void Celebrations::Describe(TypeBuilder<Celebrations>& t) {
    t.Field("banner", &Celebrations::banner)
        .Field("bannerTitle", &Celebrations::bannerTitle)
        .Field("bannerLines", &Celebrations::bannerLines)
        .Field("bannerHint", &Celebrations::bannerHint)
        .Field("bannerSeconds", &Celebrations::bannerSeconds)
        .Field("levelCompleteTitle", &Celebrations::levelCompleteTitle)
        .Field("levelCompleteLines", &Celebrations::levelCompleteLines)
        .Field("levelCompleteHint", &Celebrations::levelCompleteHint)
        .Field("tutorialCompleteTitle", &Celebrations::tutorialCompleteTitle)
        .Field("tutorialCompleteLines", &Celebrations::tutorialCompleteLines)
        .Field("tutorialCompleteHint", &Celebrations::tutorialCompleteHint)
        .Field("rewardPopupPrefab", &Celebrations::rewardPopupPrefab)
        .Field("rewardPopupText", &Celebrations::rewardPopupText)
        .Field("rewardPopupHeight", &Celebrations::rewardPopupHeight)
        .Field("buildingEdgeArrow", &Celebrations::buildingEdgeArrow)
        .Field("buildingEdgeLabel", &Celebrations::buildingEdgeLabel)
        .Field("buildingEdgeSeconds", &Celebrations::buildingEdgeSeconds)
        .Field("edgeMarginPixels", &Celebrations::edgeMarginPixels)
        .Field("bannerShowing", &Celebrations::bannerShowing)
        .Field("hauledSnowBlocks", &Celebrations::hauledSnowBlocks)
        .Field("hauledWood", &Celebrations::hauledWood)
        .Field("hauledSeconds", &Celebrations::hauledSeconds);
}

std::string Celebrations::FormatSeconds(float seconds) {
    // Rounds to the nearest second before splitting, so 59.6 becomes 60 and reads "1:00", not
    // "0:60"; 125.4 reads "2:05". Negative input reads "0:00".
    int s = std::max(0, static_cast<int>(seconds + 0.5f));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
    return buf;
}

std::string Celebrations::Fill(std::string format,
                               const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [key, value] : values) {
        const std::string token = "{" + key + "}";
        // The search goes on behind the inserted value, so a value that contains its own token
        // can't loop forever. Keys are handled in order, so a token inside an earlier value is
        // still filled by a later key.
        for (size_t at = format.find(token); at != std::string::npos;
             at = format.find(token, at + value.size()))
            format.replace(at, token.size(), value);
    }
    return format;
}

void Celebrations::Awake() {
    instance = Ref<Celebrations>(this);
    if (banner) banner->SetActive(false);
    if (buildingEdgeArrow) buildingEdgeArrow->gameObject().SetActive(false);
    if (buildingEdgeLabel) buildingEdgeLabel->gameObject().SetActive(false);
}

void Celebrations::OnDestroy() {
    // Another instance may have taken over by now; its registration must stay.
    if (instance.Get() == this) instance.Reset();
}

void Celebrations::ShowBanner(const std::string& title, const std::string& lines,
                              const std::string& hint, const std::string& kind) {
    if (!banner) return;
    if (bannerTitle) bannerTitle->text = title;
    if (bannerLines) bannerLines->text = lines;
    if (bannerHint) bannerHint->text = hint;
    banner->SetActive(true);
    // A punch still running from an earlier banner is stopped and the scale put back to 1, so the
    // new punch starts from the normal size.
    Tween::Kill(banner->transform());
    banner->transform().SetLocalScale({1, 1, 1});
    Tween::PunchScale(banner->transform(), {0.15f, 0.15f, 0.15f}, 0.5f, 10, 1);
    bannerShowing = kind;
    bannerUntil_ = Time::time() + bannerSeconds;
}

void Celebrations::WatchLevel() {
    std::vector<LevelController*> levels = world().FindObjectsOfType<LevelController>();
    if (levels.empty()) return;
    LevelController& level = *levels.front();
    // Acts only on the change from incomplete to complete. Without a LevelController, as checked
    // above, nothing is compared and no banner comes.
    if (level.levelCompleted && !levelWasComplete_) {
        hauledSnowBlocks = 0;
        hauledWood = 0;
        for (LevelBuilding* b : world().FindObjectsOfType<LevelBuilding>(true)) {
            // Capped at the slot count: an index of 12 in a building with 10 slots adds 10.
            hauledSnowBlocks += std::min(b->nextBlockIndex, b->SlotCount());
            hauledWood += RewardCrates(*b);
        }
        hauledSeconds = static_cast<float>(Time::time() - levelStartSeconds_);
        ShowBanner(levelCompleteTitle,
                   Fill(levelCompleteLines, {{"snow", std::to_string(hauledSnowBlocks)},
                                             {"wood", std::to_string(hauledWood)},
                                             {"time", FormatSeconds(hauledSeconds)}}),
                   levelCompleteHint, "level");
    }
    levelWasComplete_ = level.levelCompleted;
}

void Celebrations::WatchBuildings() {
    for (LevelBuilding* b : world().FindObjectsOfType<LevelBuilding>()) {
        if (!RewardsShown(*b)) continue;
        // announced_ holds the buildings already told in this scene; the rewards stay visible, so
        // without it a popup would appear every frame.
        if (std::find_if(announced_.begin(), announced_.end(), [b](const Ref<LevelBuilding>& r) {
                return r.Get() == b;
            }) != announced_.end())
            continue;
        announced_.emplace_back(b);
        std::string text = Fill(rewardPopupText, {{"wood", std::to_string(RewardCrates(*b))}});
        if (rewardPopupPrefab) {
            Vec3 at = b->transform().position() + Vec3(0, rewardPopupHeight, 0);
            if (GameObject* popup = Instantiate(rewardPopupPrefab, at, Quat(1, 0, 0, 0))) {
                Transform& t = popup->transform();
                // The text goes to the first child of the popup; a prefab built otherwise still
                // appears, but keeps its own text.
                if (t.childCount() > 0)
                    if (Text* label = t.GetChild(0)->gameObject().GetComponent<Text>())
                        label->text = text;
            }
        }
        if (buildingEdgeLabel) buildingEdgeLabel->text = text;
        // There is one arrow, so when two buildings finish close together the later one takes it
        // over and the time starts again. The popups are separate and both appear.
        edgeBuilding_ = Ref<LevelBuilding>(b);
        edgeUntil_ = Time::time() + buildingEdgeSeconds;
    }
}

void Celebrations::PlaceBuildingEdge() {
    std::optional<EdgePlacement> edge;
    // The edge stays empty once the time is up, the building is gone or no placement can be found;
    // Show then hides arrow and label. The default placement passed along in that case is not used
    // for drawing.
    if (LevelBuilding* b = edgeBuilding_.Get(); b && Time::time() < edgeUntil_)
        edge = EdgeMarker::Place(world(), b->transform().position(), edgeMarginPixels);
    EdgeMarker::Show(buildingEdgeArrow.Get(), buildingEdgeLabel.Get(), edge && !edge->inView,
                     edge.value_or(EdgePlacement{}), edgeMarginPixels);
}

void Celebrations::Update() {
    std::string scene = world().activeScene().name();
    // Runs before the watchers, so the new scene is judged with a fresh start time and an empty
    // list rather than the last scene's.
    if (scene != scene_) {
        scene_ = scene;
        levelStartSeconds_ = Time::time();
        levelWasComplete_ = false;
        announced_.clear();
        edgeBuilding_.Reset();
    }
    WatchLevel();
    WatchBuildings();
    PlaceBuildingEdge();

    if (TutorialController* tc = TutorialController::instance.Get()) {
        // Needs the step from the last index to kStepCount between two frames. lastTutorialStep_
        // starts at -1, so a tutorial that is already finished when first seen raises no banner.
        if (lastTutorialStep_ == TutorialController::kStepCount - 1 &&
            tc->activeTutorialIndex == TutorialController::kStepCount) {
            ShowBanner(tutorialCompleteTitle, tutorialCompleteLines, tutorialCompleteHint,
                       "tutorial");
            Feedback::Emit(&Feedback::OnTutorialCompleted);
        }
        lastTutorialStep_ = tc->activeTutorialIndex;
    }
    // A banner raised while the ship brings the player in waits for the shore before it counts
    // down; boarding the ship takes it away.
    PlayerController* player = PlayerController::instance.Get();
    bool onShip = player && player->onShip;
    // True only in the frame the player gets on; later frames aboard have onShip without boarded.
    bool boarded = onShip && !wasOnShip_;
    wasOnShip_ = onShip;
    if (banner && banner->activeSelf()) {
        // While aboard, the end is pushed ahead each frame: with bannerSeconds at 5, a player who
        // steps off at second 20 sees the banner until about second 25.
        if (onShip && !boarded) bannerUntil_ = std::max(bannerUntil_, Time::time() + bannerSeconds);
        if (Time::time() >= bannerUntil_ || boarded) {
            banner->SetActive(false);
            bannerShowing.clear();
        }
    }
}

}  // namespace floe
