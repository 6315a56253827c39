#include "game/guidance/NextGoal.hpp"

#include <algorithm>

#include "engine/physics/physics.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/ui.hpp"
#include "engine/voxel/voxel.hpp"
#include "game/core/GameManager.hpp"
#include "game/economy/BuildingTrigger.hpp"
#include "game/economy/Construction.hpp"
#include "game/economy/MaterialItem.hpp"
#include "game/guidance/EdgeMarker.hpp"
#include "game/islands/LevelController.hpp"
#include "game/islands/SnowLand.hpp"
#include "game/player/PlayerController.hpp"
#include "game/travel/BaseController.hpp"
#include "game/travel/Port.hpp"
#include "game/tutorial/Indicator.hpp"
#include "game/tutorial/TutorialController.hpp"
#include "game/tutorial/TutorialPoint.hpp"

namespace floe {

namespace {

bool HasListener(const EventHook& hook, const char* component) {
    for (const auto& l : hook.listeners)
        if (l.component == component) return true;
    return false;
}

bool PortOpen(Port* port) {
    if (!port || !port->gameObject().activeInHierarchy()) return false;
    Collider* trigger = port->GetComponent<Collider>();
    return trigger && trigger->enabled();
}

bool Affordable(int wallet, int index, const std::vector<int>& prices) {
    size_t next = static_cast<size_t>(index + 1);
    return index + 1 >= 0 && next < prices.size() && wallet >= prices[next];
}

// The snow column of the island nearest to `from` (sampled on a coarse lattice).
std::optional<Vec3> NearestSnow(const VoxelVolume& volume, Vec3 from) {
    const VoxelGrid& g = volume.grid();
    glm::ivec3 n = g.SampleCounts();
    Mat4 toWorld = volume.GridToWorld();
    int step = std::max(1, std::min(n.x, n.z) / 24);
    std::optional<Vec3> best;
    float bestDistance = 0;
    for (int z = 0; z < n.z; z += step)
        for (int x = 0; x < n.x; x += step) {
            bool snow = false;
            for (int y = 0; y < n.y && !snow; ++y) snow = g.Sample({x, y, z}) < 0;
            if (!snow) continue;
            Vec3 w = Vec3(toWorld * Vec4(static_cast<float>(x), 0, static_cast<float>(z), 1));
            float d = glm::length(Vec2(w.x - from.x, w.z - from.z));
            if (!best || d < bestDistance) best = Vec3(w.x, 0, w.z), bestDistance = d;
        }
    return best;
}

}  // namespace

void NextGoal::Describe(TypeBuilder<NextGoal>& t) {
    t.Field("goalOrder", &NextGoal::goalOrder)
        .Field("siteLabel", &NextGoal::siteLabel)
        .Field("exchangeLabel", &NextGoal::exchangeLabel)
        .Field("upgradeLabel", &NextGoal::upgradeLabel)
        .Field("basePortLabel", &NextGoal::basePortLabel)
        .Field("islandLabel", &NextGoal::islandLabel)
        .Field("cratesLabel", &NextGoal::cratesLabel)
        .Field("nearCratesDistance", &NextGoal::nearCratesDistance)
        .Field("levelPortLabel", &NextGoal::levelPortLabel)
        .Field("distanceToHide", &NextGoal::distanceToHide)
        .Field("islandDistanceToHide", &NextGoal::islandDistanceToHide)
        .Field("refreshSeconds", &NextGoal::refreshSeconds)
        .Field("edgeMarginPixels", &NextGoal::edgeMarginPixels)
        .Field("playerArrow", &NextGoal::playerArrow)
        .Field("goalMarker", &NextGoal::goalMarker)
        .Field("goalMarkerLabel", &NextGoal::goalMarkerLabel)
        .Field("edgeArrow", &NextGoal::edgeArrow)
        .Field("edgeLabel", &NextGoal::edgeLabel)
        .Field("showing", &NextGoal::showing)
        .Field("currentKind", &NextGoal::currentKind)
        .Field("currentPosition", &NextGoal::currentPosition);
}

void NextGoal::Awake() {
    instance = Ref<NextGoal>(this);
    Show(false, false, false);
}

void NextGoal::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
}

const std::string& NextGoal::LabelOf(GoalKind kind) const {
    switch (kind) {
        case GoalKind::Site:
            return siteLabel;
        case GoalKind::Exchange:
            return exchangeLabel;
        case GoalKind::Upgrade:
            return upgradeLabel;
        case GoalKind::BasePort:
            return basePortLabel;
        case GoalKind::Island:
            return islandLabel;
        case GoalKind::Crates:
        case GoalKind::NearCrates:
            return cratesLabel;
        case GoalKind::LevelPort:
            return levelPortLabel;
    }
    return siteLabel;
}

GoalSituation NextGoal::Gather() const {
    GoalSituation s;
    PlayerController* player = PlayerController::instance.Get();
    if (!player) return s;
    s.player = player->transform().position();
    s.wallet = player->moneyCount;
    s.wood = player->materialsCountInCargo;
    s.cargoHasRoom = !player->IsCargoFull();
    s.nearCratesRadius = nearCratesDistance;
    World& w = world();

    std::vector<LevelController*> levels = w.FindObjectsOfType<LevelController>();
    if (!levels.empty()) {
        LevelController& level = *levels.front();
        s.inLevel = true;
        s.levelComplete = level.levelCompleted;
        if (PortOpen(level.port.Get())) s.port = level.port->transform().position();
        for (SnowLand* island : w.FindObjectsOfType<SnowLand>()) {
            if (island->completed || !island->voxelGen ||
                !island->voxelGen->gameObject().activeInHierarchy())
                continue;
            if (std::optional<Vec3> snow = NearestSnow(*island->voxelGen, s.player))
                s.islandSnow.push_back(*snow);
        }
        for (MaterialItem* crate : w.FindObjectsOfType<MaterialItem>())
            if (!crate->pickedUp && crate->GetComponent<Collider>())
                s.crates.push_back(crate->transform().position());
        return s;
    }

    for (Construction* site : w.FindObjectsOfType<Construction>())
        if (site->constructionHaveItems < site->constructionPrice)
            s.sites.push_back({site->transform().position(),
                               site->constructionPrice - site->constructionHaveItems});
    for (BuildingTrigger* t : w.FindObjectsOfType<BuildingTrigger>()) {
        if (HasListener(t->actionAfterStopNearBuilding, "ExchangeBuilding"))
            s.exchange = t->transform().position();
        if (HasListener(t->actionAfterStopNearBuilding, "UpgradeBuilding"))
            s.upgrades = t->transform().position();
    }
    if (GameManager* gm = GameManager::instance.Get())
        s.upgradeAffordable =
            Affordable(s.wallet, gm->speedUpgradeIndex, gm->speedUpgradePrices) ||
            Affordable(s.wallet, gm->capacityUpgradeIndex, gm->capacityUpgradePrices) ||
            Affordable(s.wallet, gm->grinderUpgradeIndex, gm->grinderUpgradePrices);
    if (BaseController* base = BaseController::instance.Get(); base && PortOpen(base->port.Get()))
        s.port = base->port->transform().position();
    return s;
}

std::optional<Goal> NextGoal::ChooseNow() const {
    return GoalChooser::Choose(goalOrder, Gather());
}

void NextGoal::Show(bool arrow, bool marker, bool edge) {
    if (GameObject* a = playerArrow.Get()) {
        if (!arrowRestScale_) arrowRestScale_ = a->transform().localScale();
        if (arrow && !a->activeSelf()) {
            a->SetActive(true);
            Tween::PunchScaleFromRest(a->transform(), *arrowRestScale_, {0.2f, 0.2f, 0.2f}, 0.5f,
                                      10, 1);
        } else if (!arrow && a->activeSelf()) {
            a->SetActive(false);
        }
    }
    if (goalMarker && goalMarker->gameObject().activeSelf() != marker)
        goalMarker->gameObject().SetActive(marker);
    if (!edge) EdgeMarker::Show(edgeArrow.Get(), edgeLabel.Get(), false, {}, edgeMarginPixels);
    showing = arrow || marker || edge;
}

void NextGoal::Update() {
    PlayerController* player = PlayerController::instance.Get();
    TutorialController* tutorial = TutorialController::instance.Get();
    bool tutorialShowsPoint = tutorial && tutorial->activeTutorialPoint;
    // Past the last step the tutorial finds no point and leaves its pointer's target as it was:
    // the hint has taken over, so that pointer lets go of the place it led to last.
    if (player && tutorial && tutorial->activeTutorialIndex >= TutorialController::kStepCount &&
        player->tutorialIndicator && player->tutorialIndicator->target)
        player->tutorialIndicator->target.Reset();
    if (!player || player->onShip || !player->gameObject().activeInHierarchy() ||
        tutorialShowsPoint) {
        goal_.reset();
        Show(false, false, false);
        return;
    }
    if (Time::time() >= nextRefresh_) {
        nextRefresh_ = Time::time() + refreshSeconds;
        goal_ = ChooseNow();
    }
    if (!goal_) {
        Show(false, false, false);
        return;
    }
    currentKind = goal_->kind;
    currentPosition = goal_->position;
    Vec3 me = player->transform().position();
    float hide = goal_->kind == GoalKind::Island ? islandDistanceToHide : distanceToHide;
    // Near the goal the arrows go; the marker stays on the spot, like the tutorial's point.
    bool near = glm::length(Vec2(me.x - currentPosition.x, me.z - currentPosition.z)) <= hide;
    const std::string& label = LabelOf(goal_->kind);
    if (goalMarker) goalMarker->SetPosition(currentPosition);
    if (goalMarkerLabel) goalMarkerLabel->text = label;
    if (edgeLabel) edgeLabel->text = label;
    if (playerArrow)
        playerArrow->transform().LookAt(
            Vec3(currentPosition.x, playerArrow->transform().position().y, currentPosition.z), kUp);

    // In view or not: the goal's spot on the screen, inside the safe area less the margin.
    std::optional<EdgePlacement> edge =
        EdgeMarker::Place(world(), currentPosition, edgeMarginPixels);
    bool inView = !edge || edge->inView;
    if (edge)
        EdgeMarker::Show(edgeArrow.Get(), edgeLabel.Get(), !inView && !near, *edge,
                         edgeMarginPixels);
    Show(!near, inView, !inView && !near);
}

}  // namespace floe
