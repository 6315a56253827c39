/*
 * Plays the game by itself through the same stick, pointer and touch input a player has, until a
 * goal, a stop condition or a limit of game time is reached. Each turn of the main loop may take a
 * decision, steps one frame and then compares the game's state with what was last seen to print
 * milestones. Decisions are ordered lists of wishes, one for the base and one for the levels,
 * where the first that applies acts and returns. Movement runs from a target through a planned way
 * to a steering step that turns a world direction into stick values. The outer entry point sets up
 * a world and driver, and can record a timeline for a report.
 */
#include "apps/floe/autoplay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <ostream>

#include "apps/floe/bot_path.hpp"
#include "apps/floe/host.hpp"
#include "apps/floe/host_gl.hpp"
#include "apps/floe/report.hpp"
#include "apps/floe/timeline.hpp"
#include "engine/camera/camera.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/settings/settings.hpp"
#include "engine/ui/ui.hpp"
#include "engine/voxel/voxel.hpp"
#include "game/boot.hpp"
#include "game/core/GameController.hpp"
#include "game/core/GameManager.hpp"
#include "game/economy/BuildingTrigger.hpp"
#include "game/economy/Construction.hpp"
#include "game/economy/MaterialItem.hpp"
#include "game/economy/MoneyItem.hpp"
#include "game/economy/UpgradeBtn.hpp"
#include "game/economy/UpgradePanel.hpp"
#include "game/islands/SnowLand.hpp"
#include "game/islands/VoxelModifierShipPart.hpp"
#include "game/player/PlayerController.hpp"
#include "game/travel/Port.hpp"
#include "game/tutorial/TutorialController.hpp"
#include "game/ui/InGamePanel.hpp"
#include "game/ui/UIController.hpp"

namespace floe {

namespace {

constexpr int kBotTapTouchId = 1002;

// The result's y is the world's z; every plane distance and direction below follows this.
Vec2 Flat(Vec3 v) {
    return {v.x, v.z};
}

// Keeps references to the world, the driver and the output stream, which must outlive it, but its
// own copy of the options. The state below carries over between decisions and scenes, so one
// object is meant for one run.
class Bot {
  public:
    Bot(World& world, Driver& driver, const BotOptions& options, std::ostream& out)
        : world_(world), driver_(driver), options_(options), out_(out) {}

    int Run();

  private:
    // Inputs.
    void SetStick(float h, float v);
    void SetTouch(bool down);
    void Tap(Vec2 screenPixels);
    void Frame();
    // Steers so that `point` (the player, or the cutter) reaches `target`; true once within
    // radius. Slows down on the last metre and a half unless `passing` (a point on the way).
    bool Steer(Vec3 target, float radius, Vec3 point, bool passing = false);
    // Drives the player to `target` along the way the grid of the scene allows.
    bool MoveTo(Vec3 target, float radius);
    void RefreshGrid();
    void Stop() { SetStick(0, 0); }

    // Decisions, one per frame.
    void Think();
    void ThinkBase(PlayerController& player);
    void ThinkLevel(PlayerController& player);
    bool BuyUpgrades();
    void Milestones();
    void Milestone(const std::string& text);
    bool Done() const;
    std::string Summary() const;

    template <class T>
    std::vector<T*> Find() const {
        return world_.FindObjectsOfType<T>();
    }

    World& world_;
    Driver& driver_;
    BotOptions options_;
    std::ostream& out_;
    // The deflection last accepted by the joystick, not the one last asked for; SetStick compares
    // new requests with it.
    float stickH_ = 0, stickV_ = 0;
    bool stickHeld_ = false;
    bool touch_ = false;
    // 0 is idle, 1 a tap asked for, 2 finger down, and 3 to 8 a pause after the release.
    int tapPhase_ = 0;
    Vec2 tapAt_{0, 0};
    // Stuck detection.
    Vec3 lastTarget_{1e9f, 0, 0};
    float bestDistance_ = 1e9f;
    double bestAt_ = 0;
    double wiggleUntil_ = 0;
    float wiggleSign_ = 1;
    // Carving: the snow column aimed at, refreshed a few times a second.
    Vec3 carveTarget_{0, 0, 0};
    bool haveCarveTarget_ = false;
    double carveTargetAt_ = -1;
    // Milestone bookkeeping.
    std::string lastScene_;
    int lastTutorial_ = -1;
    int lastLevelIndex_ = -1;
    int lastUpgrades_ = -1;
    int lastHelpers_ = -1;
    double tutorialEndSeconds_ = -1;
    int builtSites_ = -1;
    // State seen after the previous frame, so that a milestone is printed when something starts
    // and not on each frame it lasts.
    bool wasPaying_ = false, wasCarving_ = false, wasOnShip_ = false, wasPanel_ = false;
    std::string carvedScene_;
    // Wood was left lying in the last level for want of room in the cargo.
    bool leftBehind_ = false;
    double stepOutUntil_ = 0;
    Vec3 stepOutTo_{0, 0, 0};
    // Negative while the bot is not waiting at a site.
    double idleAtSiteSince_ = -1;
    // The way: the grid of the loaded scene (scanned again when its buildings change) and the
    // points still to drive through towards wayTarget_.
    WalkGrid grid_;
    bool useGrid_ = false;
    std::string gridScene_;
    std::uint64_t gridStamp_ = 0;
    double gridCheckedAt_ = -1;
    std::vector<Vec2> way_;
    Vec3 wayTarget_{1e9f, 0, 0};
    double wayAt_ = -1;
    std::string goal_;  // what the bot is doing, for FLOE_BOT_DEBUG
    double debugAt_ = 0;
};

void Bot::SetStick(float h, float v) {
    bool hold = std::abs(h) > 1e-3f || std::abs(v) > 1e-3f;
    // Changes under 0.02 on both axes are not sent. With (0.50, 0) held, (0.51, 0) does nothing
    // and (0.53, 0) is sent. As the comparison is with the last value sent, a slow drift still
    // gets through once it adds up. Letting go of a held stick passes both tests.
    if (!hold && !stickHeld_) return;
    if (hold && stickHeld_ && std::abs(h - stickH_) < 0.02f && std::abs(v - stickV_) < 0.02f)
        return;
    std::string error;
    if (HoldJoystick(world_, hold ? h : 0, hold ? v : 0, error)) {
        stickH_ = h;
        stickV_ = v;
        stickHeld_ = hold;
    } else {
        // Forgetting the hold makes the next deflection go out again, even if it equals the one
        // that failed.
        stickHeld_ = false;
    }
}

void Bot::SetTouch(bool down) {
    if (down == touch_) return;
    touch_ = down;
    HoldPointer(world_, down);
}

void Bot::Tap(Vec2 px) {
    // A request during a running tap is dropped, so callers may ask on every decision without
    // restarting it.
    if (tapPhase_ != 0) return;
    tapAt_ = px;
    tapPhase_ = 1;
}

void Bot::Frame() {
    // One phase per frame, so that press and release fall in different frames and the interface
    // sees both. A tap takes eight frames: one for the press, one for the release and six of
    // pause, as the phase counts from 3 up to 9 and returns to 0.
    if (tapPhase_ == 1) {
        Input::InjectTouch(kBotTapTouchId, TouchPhase::Began, tapAt_);
        tapPhase_ = 2;
    } else if (tapPhase_ == 2) {
        Input::InjectTouch(kBotTapTouchId, TouchPhase::Ended, tapAt_);
        tapPhase_ = 3;
    } else if (tapPhase_ >= 3 && ++tapPhase_ > 8) {
        tapPhase_ = 0;
    }
    // The step comes after the injection, so the touch is already there when the frame runs.
    driver_.StepFrame();
}

bool Bot::Steer(Vec3 target, float radius, Vec3 point, bool passing) {
    Vec2 d = Flat(target) - Flat(point);
    float dist = glm::length(d);
    // This also protects the division by `dist` below: even with a radius of 0, a distance of 0
    // returns here.
    if (dist <= radius) {
        Stop();
        return true;
    }
    double now = world_.time();
    // Progress is measured per target. A target that moved more than half a metre starts the
    // measure afresh; otherwise the bot must come 0.25 m closer than its best to count as moving
    // on, so jitter against a wall does not.
    if (glm::length(Flat(target) - Flat(lastTarget_)) > 0.5f) {
        lastTarget_ = target;
        bestDistance_ = dist;
        bestAt_ = now;
    } else if (dist < bestDistance_ - 0.25f) {
        bestDistance_ = dist;
        bestAt_ = now;
    } else if (now - bestAt_ > 2.5 && now > wiggleUntil_) {
        // No progress for a while: side-step for a moment, alternating sides.
        wiggleUntil_ = now + 0.8;
        wiggleSign_ = -wiggleSign_;
        // The next 2.5 s of patience start when the side-step ends, so side-steps towards one
        // target begin at least 3.3 s apart.
        bestAt_ = now + 0.8;
    }
    Vec2 dir = d / dist;
    // Mostly sideways and a little backwards, to come free of what blocks the way. For dir (0, 1)
    // and sign -1 this is (1, -0.3), about (0.96, -0.29) once normalised.
    if (now < wiggleUntil_) dir = glm::normalize(Vec2(-dir.y, dir.x) * wiggleSign_ - dir * 0.3f);
    Camera* cam = Camera::main();
    Vec2 f{0, 1}, r{1, 0};
    if (cam) {
        f = Flat(cam->transform().forward());
        r = Flat(cam->transform().right());
    }
    // Solve v * f + h * r = dir for the stick (the movement uses the flattened camera axes).
    float det = f.x * r.y - r.x * f.y;
    // The flattened axes are parallel or vanish, for instance when the camera looks straight down,
    // and no stick position can then be solved for.
    if (std::abs(det) < 1e-4f) {
        Stop();
        return false;
    }
    float v = (dir.x * r.y - r.x * dir.y) / det;
    float h = (f.x * dir.y - dir.x * f.y) / det;
    // The larger axis is scaled to full deflection, keeping the direction. With the default axes
    // dir (0.6, 0.8) gives h = 0.6, v = 0.8 and then the stick (0.75, 1). Near a final target this
    // shrinks: half at 0.75 m, and never under 0.35, so the last stretch is still driven.
    float m = std::max(std::abs(h), std::abs(v));
    float slow = passing ? 1.f : std::clamp(dist / 1.5f, 0.35f, 1.f);
    if (m > 1e-6f) SetStick(h / m * slow, v / m * slow);
    return false;
}

void Bot::RefreshGrid() {
    const std::string& scene = world_.activeScene().name();
    double now = world_.time();
    // The stamp is compared at most once a second within a scene, while a change of scene goes
    // through at once. The costly scan follows only when the scene or the stamp differs.
    if (scene == gridScene_ && now - gridCheckedAt_ < 1.0) return;
    gridCheckedAt_ = now;
    std::uint64_t stamp = WalkGridStamp(world_);
    if (scene == gridScene_ && stamp == gridStamp_) return;
    gridScene_ = scene;
    gridStamp_ = stamp;
    // Open water with nothing on it (the levels) needs no plan.
    int groundLayer = world_.NameToLayer("Ground");
    useGrid_ = false;
    // One solid collider without a rigidbody, outside the ground layer, is enough to need a plan.
    // Triggers and moving bodies do not count as obstacles here.
    for (Collider* c : world_.FindObjectsOfType<Collider>())
        useGrid_ = useGrid_ || (!c->isTrigger && !c->attachedRigidbody() &&
                                c->gameObject().layer() != groundLayer);
    // The sled's ground check looks 1.5 m ahead; its capsule is 0.75 m wide either side.
    grid_ = useGrid_ ? ScanWalkGrid(world_, 1.0f, 1.7f, 0.8f) : WalkGrid{};
    // The old points belong to the old grid; an empty way makes MoveTo plan again.
    way_.clear();
}

bool Bot::MoveTo(Vec3 target, float radius) {
    PlayerController* p = PlayerController::instance.Get();
    if (!p) return false;
    Vec3 me = p->transform().position();
    if (glm::length(Flat(target) - Flat(me)) <= radius) {
        Stop();
        return true;
    }
    RefreshGrid();
    if (!useGrid_) return Steer(target, radius, me);
    double now = world_.time();
    // Plans anew when the target moved over half a metre, when the way is older than 3 s, which
    // also covers being pushed off it, or when there is none. If no way is found it stays empty
    // and the bot steers straight at the target, asking again on the next call.
    if (glm::length(Flat(target) - Flat(wayTarget_)) > 0.5f || now - wayAt_ > 3 || way_.empty()) {
        way_ = FindWay(grid_, Flat(me), Flat(target));
        wayTarget_ = target;
        wayAt_ = now;
    }
    while (way_.size() > 1 && glm::length(way_.front() - Flat(me)) < 1.0f) way_.erase(way_.begin());
    // The last stretch aims at the real target and its radius, not at the way's final point.
    if (way_.size() <= 1) return Steer(target, radius, me);
    // Points on the way are dropped above once within 1 m. The radius of 0 keeps Steer from
    // stopping at them, and `passing` keeps the stick at full deflection.
    return Steer({way_.front().x, me.y, way_.front().y}, 0.f, me, true);
}

// The bot must be back in the base as well, so a level count reached while still elsewhere does
// not end the run. Without either controller the answer is no.
bool Bot::Done() const {
    auto* tc = TutorialController::instance.Get();
    auto* gc = GameController::instance.Get();
    return tc && gc && tc->activeTutorialIndex >= TutorialController::kStepCount &&
           gc->levelIndex >= options_.levelsWanted && world_.activeScene().name() == "S_Base";
}

void Bot::Milestone(const std::string& text) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[%7.1fs] ", world_.time());
    out_ << buf << text << "\n" << std::flush;
    if (options_.onMilestone) options_.onMilestone(text);
}

void Bot::Milestones() {
    std::string scene = world_.activeScene().name();
    if (scene != lastScene_) {
        lastScene_ = scene;
        Milestone("scene " + scene);
    }
    if (auto* tc = TutorialController::instance.Get();
        tc && tc->activeTutorialIndex != lastTutorial_) {
        lastTutorial_ = tc->activeTutorialIndex;
        Milestone("tutorial step " + std::to_string(lastTutorial_));
        // Noted once, on the first sight of a finished tutorial, and reported by Summary.
        if (lastTutorial_ >= TutorialController::kStepCount && tutorialEndSeconds_ < 0)
            tutorialEndSeconds_ = world_.time();
    }
    if (auto* gc = GameController::instance.Get(); gc && gc->levelIndex != lastLevelIndex_) {
        // The first value seen is only stored, as -1 means nothing seen yet. The counters below do
        // the same, so a restored game does not announce its old progress.
        if (lastLevelIndex_ >= 0)
            Milestone("level complete, next level " +
                      GameController::LevelNumberText(gc->levelIndex));
        lastLevelIndex_ = gc->levelIndex;
    }
    if (auto* gm = GameManager::instance.Get()) {
        // An index is that of the last level bought, -1 for none, so adding 3 gives the number
        // bought. Indices 0, -1 and 1 give 0 - 1 + 1 + 3 = 3: one level, none and two.
        int upgrades =
            gm->speedUpgradeIndex + gm->capacityUpgradeIndex + gm->grinderUpgradeIndex + 3;
        if (upgrades != lastUpgrades_) {
            if (lastUpgrades_ >= 0)
                Milestone("upgrade bought (" + std::to_string(upgrades) + " in all)");
            lastUpgrades_ = upgrades;
        }
    }
    if (auto* p = PlayerController::instance.Get(); p && p->activeHelpersCount != lastHelpers_) {
        if (lastHelpers_ >= 0)
            Milestone("helper earned (" + std::to_string(p->activeHelpersCount) + ")");
        lastHelpers_ = p->activeHelpersCount;
    }
    if (auto* p = PlayerController::instance.Get()) {
        bool paying = static_cast<bool>(p->StartBuildingConstructionCoroutine);
        if (paying && !wasPaying_) Milestone("paying a site");
        wasPaying_ = paying;
        if (p->onShip && !wasOnShip_) Milestone("ship leaving");
        wasOnShip_ = p->onShip;
    }
    if (auto* gm = GameManager::instance.Get()) {
        bool carving = gm->activeBarrierSpeed > 0;
        // Carving stops and starts many times on one island, so it is announced again only in a
        // scene with another name.
        if (carving && !wasCarving_ && world_.activeScene().name() != carvedScene_) {
            carvedScene_ = world_.activeScene().name();
            Milestone("carving");
        }
        wasCarving_ = carving;
    }
    if (UIController::instance && UIController::instance->inGamePanel &&
        UIController::instance->inGamePanel->upgradePanel) {
        bool open =
            UIController::instance->inGamePanel->upgradePanel->gameObject().activeInHierarchy();
        if (open && !wasPanel_) Milestone("upgrade panel open");
        wasPanel_ = open;
    }
    int built = 0;
    for (Construction* c : world_.FindObjectsOfType<Construction>(true))
        if (c->constructionHaveItems >= c->constructionPrice) ++built;
    // The count is compared and stored only in the base, so the sites of another scene cannot
    // disturb it.
    if (scene == "S_Base" && built != builtSites_) {
        if (builtSites_ >= 0 && built > builtSites_)
            Milestone("site built (" + std::to_string(built) + ")");
        builtSites_ = built;
    }
}

void Bot::Think() {
    PlayerController* player = PlayerController::instance.Get();
    // While the ship travels or the player is missing or inactive, all held input is let go so
    // that none of it carries over into the next scene.
    if (!player || player->onShip || !player->gameObject().activeInHierarchy()) {
        Stop();
        SetTouch(false);
        return;
    }
    if (world_.activeScene().name() == "S_Base")
        ThinkBase(*player);
    else
        ThinkLevel(*player);
}

// Taps at most one button per call and returns true if it found one to tap. The purchase itself
// happens in the game's own button code over the following frames, so repeated calls buy one level
// after another.
bool Bot::BuyUpgrades() {
    InGamePanel* panel =
        UIController::instance ? UIController::instance->inGamePanel.Get() : nullptr;
    auto* up = panel ? dynamic_cast<UpgradePanel*>(panel->upgradePanel.Get()) : nullptr;
    if (!up || !up->gameObject().activeInHierarchy()) return false;
    // A bigger cargo when the last level's wood did not fit; otherwise the cheapest level on
    // offer, by the price the button shows.
    UpgradeBtn* cheapest = nullptr;
    long best = 0;
    for (auto& ref : up->upgradeBtnsList) {
        UpgradeBtn* b = ref.Get();
        if (!b || !b->interactable || !b->gameObject().activeInHierarchy()) continue;
        if (!b->gameObject().GetComponent<UIRect>() || !b->priceTxt) continue;
        long price = std::strtol(b->priceTxt->text.c_str(), nullptr, 10);
        // A price of -1 sorts ahead of any real price, so the cargo button wins whenever it can be
        // pressed. Between equal prices the first in the list stays.
        if (leftBehind_ && b->upgradeType == GameController::UpgradeTypes::Capacity) price = -1;
        if (!cheapest || price < best) cheapest = b, best = price;
    }
    if (!cheapest) return false;
    Tap(cheapest->gameObject().GetComponent<UIRect>()->screenRect().center());
    return true;
}

namespace {

float FlatDistance(Vec3 a, Vec3 b) {
    return glm::length(Flat(a) - Flat(b));
}

// Somewhere about five metres from `site` that lies in no site's plot, on open ground.
Vec3 OutsideEverySite(const std::vector<Construction*>& all, Vec3 site, Vec3 me,
                      const WalkGrid& grid, bool useGrid) {
    Vec3 away = me - site;
    away.y = 0;
    // The search starts on the side where the player already stands, for the shortest way out.
    // Directly on the site there is no such side, and it starts towards -z.
    float start = glm::length(away) > 0.1f ? std::atan2(away.x, away.z) : 3.14159f;
    for (int k = 0; k < 16; ++k) {
        // Fans out from the start in steps of 22.5 degrees, right and left in turn: offsets 0, +1,
        // -1, +2, -2 and so on to +8. The 16 tries thus cover the full circle once.
        float angle = start + (k % 2 ? 1.f : -1.f) * 0.3927f * float((k + 1) / 2);
        Vec3 p = site + Vec3(std::sin(angle), 0, std::cos(angle)) * 5.5f;
        bool clear = true;
        // At 5.5 m the point is clear of its own site by construction; this test keeps it 3.4 m
        // from the neighbours, whose triggers would start a stay of their own.
        for (Construction* c : all)
            clear = clear && FlatDistance(p, c->transform().position()) > 3.4f;
        glm::ivec2 cell = grid.CellOf(Flat(p));
        if (clear && (!useGrid || grid.Open(cell.x, cell.y))) return p;
    }
    return site + Vec3(0, 0, -5.5f);
}

}  // namespace

// The order of the steps matters: money is collected before it is counted for spending, and wood
// is sold before a site or upgrade is chosen. Since each step returns, the later ones run only
// when nothing earlier is left to do.
void Bot::ThinkBase(PlayerController& player) {
    SetTouch(false);
    Vec3 me = player.transform().position();
    // 1. Money lying about.
    MoneyItem* nearestMoney = nullptr;
    float best = 1e9f;
    for (MoneyItem* m : Find<MoneyItem>()) {
        if (m->pickedUp || !m->GetComponent<Collider>()) continue;
        float d = FlatDistance(m->transform().position(), me);
        if (d < best) best = d, nearestMoney = m;
    }
    if (nearestMoney) {
        goal_ = "money " + nearestMoney->gameObject().Path();
        MoveTo(nearestMoney->transform().position(), 0.2f);
        return;
    }
    // 2. Wood in the cargo and a working exchange: sell it at the nearest.
    BuildingTrigger* exchange = nullptr;
    BuildingTrigger* upgrades = nullptr;
    for (BuildingTrigger* t : Find<BuildingTrigger>()) {
        // The triggers are told apart by the component their listeners call. The nearest exchange
        // is kept, so the search compares distances as it goes.
        for (auto& l : t->actionAfterStopNearBuilding.listeners) {
            if (l.component == "ExchangeBuilding" &&
                (!exchange || FlatDistance(t->transform().position(), me) <
                                  FlatDistance(exchange->transform().position(), me)))
                exchange = t;
            if (l.component == "UpgradeBuilding") upgrades = t;
        }
    }
    if (exchange && player.materialsCountInCargo > 0) {
        goal_ = "exchange";
        MoveTo(exchange->transform().position(), 0.4f);
        return;
    }
    // 3. The tutorial's two buildings, with whatever money there is.
    std::vector<Construction*> all = world_.FindObjectsOfType<Construction>();
    Construction* tutorialSite = nullptr;
    // An unfinished exchange replaces an upgrade building found earlier, while an upgrade building
    // is taken only if nothing has been chosen yet.
    for (Construction* c : all)
        if (c->constructionHaveItems < c->constructionPrice &&
            (c->isExchangeBuilding || c->isUpgradingBuilding) &&
            (!tutorialSite || c->isExchangeBuilding))
            tutorialSite = c;
    // 4. Then the cheapest thing the wallet pays for in full: an upgrade level (a bigger cargo
    //    first when wood was left behind) or what a site still needs. Nothing affordable: save
    //    the money and play on.
    GameManager* gm = GameManager::instance.Get();
    bool tutorialOver =
        TutorialController::instance &&
        TutorialController::instance->activeTutorialIndex >= TutorialController::kStepCount;
    long bestCost = -1;
    Construction* bestSite = nullptr;
    bool bestIsUpgrade = false;
    auto consider = [&](long cost, long order, Construction* site) {
        // Only what can be paid in full is considered: with 100 in the wallet a remaining cost of
        // 120 is passed over. A null `site` stands for an upgrade.
        if (cost > player.moneyCount) return;
        if (bestCost < 0 || order < bestCost)
            bestCost = order, bestSite = site, bestIsUpgrade = !site;
    };
    if (upgrades && gm && tutorialOver) {
        auto offer = [&](int index, const std::vector<int>& prices, bool wanted) {
            // The next level's price sits one past the last bought index. With prices {50, 100},
            // index 0 offers 100 and index 1 offers nothing more.
            if (index + 1 >= static_cast<int>(prices.size())) return;
            long price = prices[static_cast<size_t>(index + 1)];
            consider(price, wanted ? -1 : price, nullptr);
        };
        offer(gm->speedUpgradeIndex, gm->speedUpgradePrices, false);
        offer(gm->capacityUpgradeIndex, gm->capacityUpgradePrices, leftBehind_);
        offer(gm->grinderUpgradeIndex, gm->grinderUpgradePrices, false);
    }
    for (Construction* c : all) {
        long needed = long(c->constructionPrice) - c->constructionHaveItems;
        if (needed > 0 && c != tutorialSite) consider(needed, needed, c);
    }
    if (!tutorialSite && bestIsUpgrade) {
        goal_ = "upgrades";
        // MoveTo stays true while the bot stands at the building, so BuyUpgrades is tried on each
        // decision until the panel is open and a button can be tapped.
        if (MoveTo(upgrades->transform().position(), 0.4f)) BuyUpgrades();
        return;
    }
    // A tutorial site takes any amount, even a part payment, while other sites wait for the full
    // sum. With an empty wallet this is null, as every open site costs more than 0, and the bot
    // goes on to the port.
    Construction* payInto = tutorialSite && player.moneyCount > 0 ? tutorialSite : bestSite;
    double now = world_.time();
    if (now < stepOutUntil_) {
        // Step out of the site's trigger and come back, so that the stay starts again (leaving a
        // neighbouring site's trigger also ends a pay-in).
        MoveTo(stepOutTo_, 0.3f);
        return;
    }
    if (payInto) {
        Construction& target = *payInto;
        goal_ = "site " + target.gameObject().Path() + " " +
                std::to_string(target.constructionHaveItems) + "/" +
                std::to_string(target.constructionPrice) +
                " paying=" + std::to_string(player.StartBuildingConstructionCoroutine.id) +
                " money=" + std::to_string(player.moneyCount);
        Vec3 site = target.transform().position();
        bool arrived = MoveTo(site, 0.4f);
        // Standing on the site with no payment running means the stay did not trigger one. After
        // 1.5 s without a break the bot picks a point outside and gets 2.5 s to drive there; the
        // following decisions bring it back.
        if (arrived && !player.StartBuildingConstructionCoroutine) {
            if (idleAtSiteSince_ < 0) idleAtSiteSince_ = now;
            if (now - idleAtSiteSince_ > 1.5) {
                stepOutTo_ = OutsideEverySite(all, site, me, grid_, useGrid_);
                stepOutUntil_ = now + 2.5;
                idleAtSiteSince_ = -1;
            }
        } else {
            idleAtSiteSince_ = -1;
        }
        return;
    }
    // 5. Off to the next level.
    for (Port* port : Find<Port>()) {
        Collider* trigger = port->GetComponent<Collider>();
        // A port whose trigger is switched off cannot be used yet, so it is passed over.
        if (trigger && trigger->enabled()) {
            goal_ = "base port";
            MoveTo(port->transform().position(), 0.3f);
            return;
        }
    }
    Stop();
}

void Bot::ThinkLevel(PlayerController& player) {
    Vec3 me = player.transform().position();
    // 1. Islands still standing: carve the nearest snow with the cutter.
    VoxelModifierShipPart* cutter = nullptr;
    for (VoxelModifierShipPart* c : world_.FindObjectsOfType<VoxelModifierShipPart>()) cutter = c;
    // Distances to snow are measured from the cutter's tip, which is what must touch it; without a
    // cutter the player's position has to do.
    Vec3 cut = cutter && cutter->targetPoint ? cutter->targetPoint->position() : me;
    std::vector<SnowLand*> islands;
    for (SnowLand* s : Find<SnowLand>())
        if (!s->completed && s->voxelGen && s->voxelGen->gameObject().activeInHierarchy())
            islands.push_back(s);
    // Reward boxes lying about, while the cargo has room: the nearest one, and before more
    // carving when it is close by.
    MaterialItem* nearest = nullptr;
    float best = 1e9f;
    GameManager* gm = GameManager::instance.Get();
    bool room = !gm || player.materialsCountInCargo < gm->CargoLimit();
    int lying = 0;
    for (MaterialItem* m : Find<MaterialItem>()) {
        if (m->pickedUp || !m->GetComponent<Collider>()) continue;
        ++lying;
        float d = glm::length(Flat(m->transform().position()) - Flat(me));
        if (room && d < best) best = d, nearest = m;
    }
    // Updated on every decision in a level and kept on the way home, where it steers the choice of
    // upgrade.
    leftBehind_ = lying > 0 && !room;
    // While islands remain, a box more than 15 m away has to wait. Once they are all gone,
    // distance no longer matters.
    if (nearest && (islands.empty() || best < 15.f)) {
        SetTouch(false);
        MoveTo(nearest->transform().position(), 0.2f);
        return;
    }
    if (!islands.empty()) {
        double now = world_.time();
        // The scan reads many samples, so its result is kept for 0.4 s unless the cutter comes
        // within 0.6 m of it. If no column is found the flag stays false, and the next decision
        // scans again.
        if (!haveCarveTarget_ || now - carveTargetAt_ > 0.4 ||
            glm::length(Flat(carveTarget_) - Flat(cut)) < 0.6f) {
            carveTargetAt_ = now;
            haveCarveTarget_ = false;
            float bestD = 1e9f;
            for (SnowLand* s : islands) {
                VoxelVolume& vol = *s->voxelGen;
                const VoxelGrid& g = vol.grid();
                glm::ivec3 n = g.SampleCounts();
                Mat4 toWorld = vol.GridToWorld();
                // Keeps the scan to about 25 columns along the shorter side whatever the grid's
                // size: 121 samples give a step of 5, and anything under 48 a step of 1.
                int step = std::max(1, std::min(n.x, n.z) / 24);
                for (int z = 0; z < n.z; z += step)
                    for (int x = 0; x < n.x; x += step) {
                        bool snow = false;
                        // A column counts at its first sample below 0, which is inside snow. Its
                        // height is of no interest, so the world point is taken at y = 0.
                        for (int y = 0; y < n.y && !snow; ++y) snow = g.Sample({x, y, z}) < 0;
                        if (!snow) continue;
                        Vec3 w = Vec3(toWorld * Vec4(x, 0, z, 1));
                        float d = glm::length(Flat(w) - Flat(cut));
                        if (d < bestD) bestD = d, carveTarget_ = w, haveCarveTarget_ = true;
                    }
            }
        }
        SetTouch(true);
        if (haveCarveTarget_) {
            // Aim past the snow so the boat keeps moving through it.
            Vec2 d = Flat(carveTarget_) - Flat(cut);
            float len = glm::length(d);
            Vec3 aim = carveTarget_;
            // For a cutter at (0, 0) and snow at (4, 0) the aim is (5.5, 0). The aim is thus at
            // least 1.5 m away, where Steer does not slow down yet.
            if (len > 1e-3f) aim += Vec3(d.x / len, 0, d.y / len) * 1.5f;
            Steer(aim, 0.1f, cut);
        }
        return;
    }
    SetTouch(false);
    // 2. Home.
    for (Port* port : Find<Port>()) {
        // The first port found is taken; unlike in the base, its trigger is not looked at.
        MoveTo(port->transform().position(), 0.3f);
        return;
    }
    Stop();
}

// One line of JSON for scripts to read. Values whose source object is gone fall back to -1, 0 or
// null, so the line can also be written after a failed run. Upgrades are given as numbers of
// levels bought, hence the + 1.
std::string Bot::Summary() const {
    Json j;
    auto* tc = TutorialController::instance.Get();
    auto* gc = GameController::instance.Get();
    auto* gm = GameManager::instance.Get();
    auto* p = PlayerController::instance.Get();
    j["tutorialStep"] = tc ? tc->activeTutorialIndex : -1;
    j["levelsCompleted"] = gc ? gc->levelIndex : 0;
    j["gameSecondsToTutorialEnd"] =
        tutorialEndSeconds_ >= 0 ? Json(tutorialEndSeconds_) : Json(nullptr);
    j["gameSeconds"] = world_.time();
    j["money"] = p ? p->moneyCount : 0;
    j["wood"] = p ? p->materialsCountInCargo : 0;
    j["upgrades"] = gm ? Json{{"Speed", gm->speedUpgradeIndex + 1},
                              {"Capacity", gm->capacityUpgradeIndex + 1},
                              {"Grinder", gm->grinderUpgradeIndex + 1}}
                       : Json(nullptr);
    j["helpers"] = p ? p->activeHelpersCount : 0;
    j["scene"] = world_.activeScene().name();
    return j.dump();
}

// Returns 0 only if the goal holds at the end and the world has not failed. The time limit counts
// game seconds from after the boot, not real time.
int Bot::Run() {
    std::string error;
    if (!BootGame(world_, error)) {
        out_ << "error: " << error << "\n";
        return 1;
    }
    Milestone("boot");
    double limit = world_.time() + options_.maxGameSeconds;
    int frame = 0;
    while (world_.time() < limit && !world_.failed()) {
        // Decisions fall on every second frame; the stick and pointer stay as they were in
        // between.
        if (frame++ % 2 == 0) Think();
        if (std::getenv("FLOE_BOT_DEBUG") && world_.time() > debugAt_) {
            debugAt_ = world_.time() + 5;
            Vec3 p = PlayerController::instance ? PlayerController::instance->transform().position()
                                                : Vec3(0);
            char buf[160];
            std::snprintf(buf, sizeof buf,
                          "debug: at (%.1f, %.1f, %.1f) stick (%.2f, %.2f) touch %d goal ", p.x,
                          p.y, p.z, stickH_, stickV_, touch_ ? 1 : 0);
            out_ << buf << goal_ << "\n";
        }
        Frame();
        // Runs after the step, so a milestone is printed in the same turn as the frame that caused
        // it.
        Milestones();
        if (options_.onFrame) options_.onFrame();
        // A given `stopWhen` replaces the goal test as the reason to leave the loop, but the exit
        // code below still depends on the goal.
        if (options_.stopWhen ? options_.stopWhen() : Done()) break;
    }
    Stop();
    SetTouch(false);
    // One more frame lets the game take in the released stick and pointer before the final state
    // is read.
    Frame();
    bool reached = Done();
    Milestone(reached ? "goal reached" : "stopped at the time bound");
    out_ << Summary() << "\n" << std::flush;
    return reached && !world_.failed() ? 0 : 1;
}

}  // namespace

int PlayBot(World& world, Driver& driver, const BotOptions& options, std::ostream& out) {
    Bot bot(world, driver, options, out);
    return bot.Run();
}

int RunAutoplay(const AppOptions& o) {
    World world;
    // Capture starts before the game boots, so that errors from the boot onwards can be printed at
    // the end.
    Log::StartCapture(true);
    ChooseStore(o, false);
    ApplySafeAreaToScreen(o);
    DriverOptions d;
    d.framesPerSecond = o.fps;
    Driver driver(world, d);
    BotOptions b;
    b.maxGameSeconds = o.minutes * 60;
    b.levelsWanted = o.levels;
    Timeline timeline;
    // The callbacks hold references to `timeline` and `world`, which both live until after PlayBot
    // returns. With `stopWhen` never true, only the time limit or a failed world ends the session.
    if (!o.reportDir.empty()) {
        // A report is of a whole session: play to the time bound.
        b.onFrame = [&] { timeline.Observe(ReadGameSnapshot(world)); };
        b.stopWhen = [] { return false; };
    }
    int code = PlayBot(world, driver, b, std::cout);
    if (!o.reportDir.empty()) {
        std::string error;
        if (!WriteReport(timeline, o.reportDir, error)) {
            std::cerr << "floe: --report: " << error << "\n";
            code = 1;
        } else {
            // Replaces the bot's own result: a report session succeeds if the world held up,
            // whether or not the goal was reached.
            code = world.failed() ? 1 : 0;
        }
    }
    for (auto& l : Log::TakeCaptured())
        if (l.level == Log::Level::Error) std::cerr << "error: " << l.text << "\n";
    CurrentSettings().Flush();
    return code;
}

}  // namespace floe
