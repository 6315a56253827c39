// The guided bot: plays a fresh game the way a new player would, doing only what the screen
// says. It follows the tutorial's pointer or the next-goal hint by their direction on screen,
// walks onto the marker once the pointer hides, holds a finger while the screen says to carve,
// and reads prices and the wallet from the labels. It sees the game only through ScreenReader.
//
// The milestone timeline (apps/floe/timeline) beside it reads the game's state to measure
// stalls; the bot's decisions never read it.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "apps/floe/driver.hpp"
#include "apps/floe/host.hpp"
#include "apps/floe/report.hpp"
#include "apps/floe/screen_reader.hpp"
#include "apps/floe/timeline.hpp"
#include "engine/input/input.hpp"
#include "engine/settings/settings.hpp"
#include "engine/ui/ui.hpp"
#include "game/boot.hpp"
#include "game/guidance/NextGoal.hpp"
#include "game/player/PlayerController.hpp"
#include "game/tutorial/TutorialController.hpp"

namespace floe {

namespace {

constexpr int kGuidedTapTouchId = 1003;

// ---------------------------------------------------------------------------------------------
// Stalls: every stretch of game time between two milestones of the timeline (and from the start
// to the first, from the last to the end), longest first, from `seconds` up.

struct Stretch {
    double fromSeconds = 0;
    double seconds = 0;
    std::string after;   // the milestone that opened it ("start" for the first)
    std::string before;  // the one that closed it ("" at the end of the run)
};

std::vector<Stretch> StallsOver(const Timeline& timeline, double seconds) {
    std::vector<Stretch> all;
    double from = timeline.startSeconds();
    std::string after = "start";
    for (const Milestone& m : timeline.milestones()) {
        std::string name = std::string(MilestoneName(m.kind)) + " " + m.detail;
        all.push_back({from, m.gameSeconds - from, after, name});
        from = m.gameSeconds;
        after = name;
    }
    all.push_back({from, timeline.endSeconds() - from, after, ""});
    std::vector<Stretch> out;
    for (const Stretch& s : all)
        if (s.seconds >= seconds) out.push_back(s);
    std::sort(out.begin(), out.end(),
              [](const Stretch& x, const Stretch& y) { return x.seconds > y.seconds; });
    return out;
}

// ---------------------------------------------------------------------------------------------
// The bot

bool HasLetters(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return std::isalpha(c); });
}

std::optional<int> Number(const std::string& s) {
    if (s.empty() ||
        !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return std::atoi(s.c_str());
}

bool Contains(const std::string& s, const char* word) {
    return s.find(word) != std::string::npos;
}

float Angle(Vec2 a, Vec2 b) {
    float c = glm::dot(glm::normalize(a), glm::normalize(b));
    return std::acos(std::clamp(c, -1.0f, 1.0f));
}

Vec2 Rotate(Vec2 v, float radians) {
    float c = std::cos(radians), s = std::sin(radians);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

class GuidedBot {
  public:
    GuidedBot(World& world, Driver& driver) : world_(world), driver_(driver) {}

    // One decision from what the screen shows.
    void Think();
    // Advances one frame (taps take two).
    void Frame();
    void Release();
    const std::string& doing() const { return doing_; }

  private:
    void Steer(Vec2 screenDirection, float speed = 1);
    void Stop() { Steer({0, 0}, 0); }
    void Touch(bool down);
    void Tap(Vec2 at);
    bool BuyUpgrades(const ScreenView& view);
    std::optional<int> Wallet(const ScreenView& view) const;
    // The marker the pointer was leading to: a world label in the pointer's last direction.
    const SeenLabel* MarkerAhead(const ScreenView& view) const;
    void Carve(const ScreenView& view, const SeenLabel* marker);

    World& world_;
    Driver& driver_;
    float pxPerMeter_ = 70;
    Vec2 stick_{0, 0};
    bool stickHeld_ = false;
    bool touch_ = false;
    int tapPhase_ = 0;
    Vec2 tapAt_{0, 0};
    double nextTapAt_ = 0;
    Vec2 lastDirection_{0, -1};
    double lastPointerAt_ = -1e9;
    std::string followedText_;
    double standingSince_ = -1;
    double stepOutUntil_ = -1;
    Vec2 stepOutDirection_{0, 1};
    double spiralStart_ = -1;
    double lastCarveAt_ = -1e9;
    bool seenGreen_ = false;
    // Blocked: while pushing, the picture stops scrolling.
    std::optional<Vec2> lastGroundMark_;
    std::pair<int, int> lastGroundMarkId_{0, 0};
    bool evidence_ = false;
    float movedPx_ = 0;
    double pushingSince_ = -1;
    // Going round: once pushing one way stops moving the world, the way is turned by the next
    // angle of a fan (45 degrees either side, then 90, then 135, then back) for a few seconds.
    // The turn that got us moving again is tried first the next time: along a shore to the pier,
    // say, the same way every time the arrow points across the water.
    float detour_ = 0;
    double detourUntil_ = -1;
    int fanIndex_ = -1;
    float lastGoodDetour_ = 0;
    // Blocked again soon after: the obstacle is longer than the last detour, so the next one
    // lasts longer.
    double detourSeconds_ = 3.2;
    double lastBlockedAt_ = -1e9;
    bool detourJudged_ = true;  // the last detour ended and was judged good or not
    void WatchMotion(const ScreenView& view);
    void Blocked(double now);
    Vec2 Detoured(Vec2 d) const { return world_.time() < detourUntil_ ? Rotate(d, detour_) : d; }
    bool GoingRound() const { return world_.time() < detourUntil_; }
    std::string doing_;
};

void GuidedBot::Steer(Vec2 d, float speed) {
    // Screen up is the camera's forward on the ground, screen right its right: the joystick's
    // own frame. The view looks down at the ground from about 45 degrees, so distances up the
    // screen are shortened; a player reads an arrow on the ground as it lies, not as drawn.
    constexpr float kGroundTilt = 0.72f;
    Vec2 s{0, 0};
    if (speed > 0 && glm::length(d) > 1e-4f) {
        Vec2 u = glm::normalize(Vec2(d.x, d.y / kGroundTilt));
        float m = std::max(std::abs(u.x), std::abs(u.y));
        s = Vec2(u.x / m, -u.y / m) * std::clamp(speed, 0.0f, 1.0f);
    }
    bool hold = glm::length(s) > 1e-3f;
    if (!hold && !stickHeld_) return;
    if (hold && stickHeld_ && glm::length(s - stick_) < 0.03f) return;
    std::string error;
    if (HoldJoystick(world_, hold ? s.x : 0, hold ? s.y : 0, error)) {
        stick_ = s;
        stickHeld_ = hold;
    } else {
        stickHeld_ = false;
    }
}

void GuidedBot::Touch(bool down) {
    if (down == touch_) return;
    touch_ = down;
    HoldPointer(world_, down);
}

void GuidedBot::Tap(Vec2 at) {
    if (tapPhase_ != 0 || world_.time() < nextTapAt_) return;
    tapAt_ = at;
    tapPhase_ = 1;
    nextTapAt_ = world_.time() + 0.6;
}

void GuidedBot::Frame() {
    if (tapPhase_ == 1) {
        Input::InjectTouch(kGuidedTapTouchId, TouchPhase::Began, tapAt_);
        tapPhase_ = 2;
    } else if (tapPhase_ == 2) {
        Input::InjectTouch(kGuidedTapTouchId, TouchPhase::Ended, tapAt_);
        tapPhase_ = 0;
    }
    driver_.StepFrame();
}

void GuidedBot::Release() {
    Stop();
    Touch(false);
}

std::optional<int> GuidedBot::Wallet(const ScreenView& view) const {
    // The number beside the coin icon at the top of the screen (hidden when the wallet is empty).
    for (const ScreenImage& icon : view.images) {
        if (icon.shape != "coin" || icon.rect.center().y > view.size.y * 0.25f) continue;
        for (const SeenLabel& l : view.labels) {
            if (l.inWorld) continue;
            std::optional<int> n = Number(l.text);
            if (!n) continue;
            float dy = std::abs(l.rect.center().y - icon.rect.center().y);
            float dx = l.rect.min.x - icon.rect.max.x;
            if (dy < icon.rect.size().y && dx > -icon.rect.size().x && dx < icon.rect.size().x * 4)
                return n;
        }
        return 0;
    }
    return std::nullopt;
}

bool GuidedBot::BuyUpgrades(const ScreenView& view) {
    // Cards: a kind's name and its price on one line of the panel; buy the cheapest we can pay.
    std::optional<int> wallet = Wallet(view);
    if (!wallet) return false;
    const SeenLabel* best = nullptr;
    int bestPrice = 0;
    bool panel = false;
    for (const SeenLabel& name : view.labels) {
        if (name.inWorld) continue;
        if (name.text.rfind("Speed", 0) != 0 && name.text.rfind("Capacity", 0) != 0 &&
            name.text.rfind("Grinder", 0) != 0)
            continue;
        panel = true;
        // The card's own price: the number most nearly under its name.
        const SeenLabel* own = nullptr;
        float ownScore = 0;
        for (const SeenLabel& price : view.labels) {
            if (price.inWorld || !Number(price.text)) continue;
            Vec2 d = price.rect.center() - name.rect.center();
            if (d.y < 0 || d.y > view.size.y * 0.2f) continue;
            float score = std::abs(d.x) + d.y * 0.2f;
            if (!own || score < ownScore) own = &price, ownScore = score;
        }
        if (!own) continue;
        int n = *Number(own->text);
        if (n <= *wallet && (!best || n < bestPrice)) best = &name, bestPrice = n;
    }
    if (!panel) return false;
    if (best) {
        doing_ = "buying " + best->text + " for " + std::to_string(bestPrice);
        Tap(best->rect.center());
        return true;
    }
    return false;
}

const SeenLabel* GuidedBot::MarkerAhead(const ScreenView& view) const {
    if (!view.sled) return nullptr;
    const SeenLabel* best = nullptr;
    float bestScore = 1e9f;
    for (const SeenLabel& l : view.labels) {
        if (!l.inWorld || l.text.empty() || l.text[0] == '+' || l.text == "MAX") continue;
        // Signs that float over their spot say where to go; a sign beside a place only names it.
        if (l.groundPixels.y - l.rect.max.y < pxPerMeter_) continue;
        Vec2 d = l.groundPixels - *view.sled;
        float dist = glm::length(d);
        if (dist > pxPerMeter_ * 9) continue;
        // The label we were following keeps its place; otherwise the one in the pointer's last
        // direction, the instructions before the numbers.
        float score = dist / pxPerMeter_;
        bool pointerFresh = world_.time() - lastPointerAt_ < 2.0;
        if (pointerFresh && dist > pxPerMeter_ * 0.5f) score += Angle(d, lastDirection_) * 6;
        if (l.text == followedText_) score -= 4;
        if (!HasLetters(l.text)) score += 2;
        if (score < bestScore) best = &l, bestScore = score;
    }
    return bestScore < 12 ? best : nullptr;
}

void GuidedBot::Carve(const ScreenView& view, const SeenLabel* marker) {
    // Round and round the marker from its rim inwards, and out again: the cut is a lane a
    // little wider than the sled.
    double now = world_.time();
    if (spiralStart_ < 0) spiralStart_ = now;
    double t = std::fmod(now - spiralStart_, 40.0);
    float radiusM =
        t < 20 ? 4.2f - static_cast<float>(t) * 0.18f : 0.6f + static_cast<float>(t - 20) * 0.18f;
    Vec2 d = marker->groundPixels - *view.sled;
    float dist = glm::length(d) / pxPerMeter_;
    Vec2 radial = glm::length(d) > 1e-3f ? glm::normalize(d) : Vec2(1, 0);
    Vec2 tangent(-radial.y, radial.x);
    Vec2 dir = tangent + radial * std::clamp((dist - radiusM) * 0.8f, -1.5f, 1.5f);
    doing_ = "carving around \"" + marker->text + "\"";
    Steer(dir, 1);
}

void GuidedBot::Think() {
    ScreenView view = ScreenReader::Read(world_);
    double now = world_.time();
    if (!view.joystickShown || !view.sled) {
        doing_ = "waiting (on board)";
        Release();
        spiralStart_ = -1;
        return;
    }
    pxPerMeter_ = std::max(20.0f, view.size.x / 15.0f);

    // An upgrade panel on screen: buy what the wallet pays for.
    if (BuyUpgrades(view)) {
        Stop();
        return;
    }

    // The arrow to follow: the hint's green one when the banner says so, else any.
    // Once the tutorial has handed over to the green arrow, its yellow pointer is old news.
    const ScreenArrow* arrow = nullptr;
    for (const ScreenArrow& a : view.worldArrows) {
        bool green = a.color.g > a.color.r;
        if (green) seenGreen_ = true;
        if (seenGreen_ && !green) continue;
        if (!arrow || green) arrow = &a;
    }
    bool carveSaid = false;
    for (const SeenLabel& l : view.labels)
        if (l.inWorld && Contains(l.text, "arve")) carveSaid = true;
    Touch(carveSaid);

    if (now < stepOutUntil_) {
        doing_ = "stepping out";
        Steer(stepOutDirection_, 0.8f);
        return;
    }
    WatchMotion(view);
    if (!detourJudged_ && !GoingRound()) {
        lastGoodDetour_ = detour_;  // it ran its course without a block
        detourJudged_ = true;
    }
    if (arrow) {
        lastDirection_ = arrow->direction;
        lastPointerAt_ = now;
        standingSince_ = -1;
        if (now - lastCarveAt_ > 8) spiralStart_ = -1;
        doing_ = GoingRound() ? "going round" : "following the arrow";
        if (const SeenLabel* m = MarkerAhead(view)) {
            if (m->text != followedText_) lastGoodDetour_ = 0;
            followedText_ = m->text;
        }
        Steer(Detoured(arrow->direction), 1);
        return;
    }
    const SeenLabel* marker = MarkerAhead(view);
    if (marker && carveSaid && marker->text.rfind("Hold", 0) == 0) {
        lastCarveAt_ = now;
        Carve(view, marker);
        return;
    }
    if (carveSaid) {
        // The hint hides while its snow is close: keep cutting ahead, then sweep round.
        float turning = static_cast<float>(std::max(0.0, now - lastPointerAt_ - 1.2));
        doing_ = "carving ahead";
        Steer(Detoured(Rotate(lastDirection_, turning * 1.2f)), 1);
        return;
    }
    if (marker) {
        followedText_ = marker->text;
        Vec2 d = marker->groundPixels - *view.sled;
        float distM = glm::length(d) / pxPerMeter_;
        if (distM > 0.6f) {
            doing_ = "walking onto \"" + marker->text + "\"";
            Steer(Detoured(d), std::clamp(distM / 1.5f, 0.35f, 1.0f));
            standingSince_ = -1;
            return;
        }
        // Standing on it. Nothing happening for a while: step off and come back.
        doing_ = "standing on \"" + marker->text + "\"";
        Stop();
        if (standingSince_ < 0) standingSince_ = now;
        if (now - standingSince_ > 4) {
            stepOutDirection_ = -lastDirection_;
            stepOutUntil_ = now + 0.8;
            standingSince_ = -1;
        }
        return;
    }
    // Nothing to follow: keep on a little, then wait.
    if (now - lastPointerAt_ < 1.0) {
        doing_ = "keeping on";
        Steer(lastDirection_, 0.6f);
    } else {
        doing_ = "looking";
        Stop();
    }
}

void GuidedBot::WatchMotion(const ScreenView& view) {
    // How far the picture slid on screen since the last look: the ground's scrolling.
    std::optional<float> moved;
    if (view.groundMark && lastGroundMark_ && view.groundMarkId == lastGroundMarkId_)
        moved = glm::length(*view.groundMark - *lastGroundMark_);
    lastGroundMark_ = view.groundMark;
    lastGroundMarkId_ = view.groundMarkId;
    double now = world_.time();
    if (!stickHeld_ || glm::length(stick_) < 0.5f) {
        pushingSince_ = -1;
        return;
    }
    if (pushingSince_ < 0) {
        pushingSince_ = now;
        movedPx_ = 0;
        evidence_ = false;
    }
    if (moved) {
        movedPx_ += *moved;
        evidence_ = true;
    }
    if (now - pushingSince_ > 1.5) {
        if (evidence_ && movedPx_ < pxPerMeter_ * 0.8f) {
            Blocked(now);
            return;
        }
        pushingSince_ = now;
        movedPx_ = 0;
        evidence_ = false;
    }
}

// For FLOE_BOT_DEBUG lines only (the bot never reads it): where the player and the hint's goal
// are in the world, to tell a stuck player from a lost bot.
std::string DebugWhere() {
    char buf[160] = "";
    PlayerController* player = PlayerController::instance.Get();
    NextGoal* goal = NextGoal::instance.Get();
    if (!player || !goal) return buf;
    Vec3 p = player->transform().position();
    const NextGoal& hint = *goal;
    std::snprintf(buf, sizeof buf, " [player %.1f,%.1f; goal %s at %.1f,%.1f%s]", p.x, p.z,
                  hint.LabelOf(hint.currentKind).c_str(), hint.currentPosition.x,
                  hint.currentPosition.z, hint.showing ? "" : ", hidden");
    return buf;
}

void GuidedBot::Blocked(double now) {
    constexpr float kFan[] = {0.785f, -0.785f, 1.571f, -1.571f, 2.356f, -2.356f, 3.142f};
    constexpr int kFanSize = static_cast<int>(sizeof kFan / sizeof kFan[0]);
    bool during = GoingRound();
    bool recent = now - lastBlockedAt_ < 12;
    lastBlockedAt_ = now;
    detourSeconds_ = recent ? std::min(detourSeconds_ * 1.4, 8.0) : 3.2;
    if (during) {
        // This turn ran into something too: never the first choice again, try the next.
        if (lastGoodDetour_ == detour_) lastGoodDetour_ = 0;
        fanIndex_ = (fanIndex_ + 1) % kFanSize;
        detour_ = kFan[fanIndex_];
    } else if (lastGoodDetour_ != 0) {
        detour_ = lastGoodDetour_;
    } else {
        if (!recent) fanIndex_ = -1;
        fanIndex_ = (fanIndex_ + 1) % kFanSize;
        detour_ = kFan[fanIndex_];
    }
    detourUntil_ = now + detourSeconds_;
    detourJudged_ = false;
    pushingSince_ = now;  // judge the detour on its own
    movedPx_ = 0;
    evidence_ = false;
}

// Levels are the build list's scenes after the splash and the base.
int LevelSceneCount(const World& world) {
    return std::max(0, static_cast<int>(world.buildList().size()) - 2);
}

}  // namespace

int RunGuided(const AppOptions& o) {
    World world;
    Log::StartCapture(true);
    ChooseStore(o, false);
    DriverOptions d;
    d.framesPerSecond = o.fps;
    Driver driver(world, d);
    std::string error;
    if (!BootGame(world, error)) {
        std::cout << "error: " << error << "\n";
        return 1;
    }
    GuidedBot bot(world, driver);
    Timeline timeline;
    size_t told = 0;
    const bool debug = std::getenv("FLOE_BOT_DEBUG") != nullptr;
    double limit = world.time() + o.minutes * 60;
    double debugAt = 0;
    int levels = LevelSceneCount(world);
    // The goal, judged by the timeline's reading of the game (never by the bot).
    auto done = [&](const GameSnapshot& g) {
        return levels > 0 && g.tutorialStep >= TutorialController::kStepCount &&
               g.levelIndex >= levels && !g.inLevel && g.sceneName == world.buildList()[1].name;
    };
    auto stamp = [&](const std::string& text) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "[%7.1fs] ", world.time());
        std::cout << buf << text << "\n" << std::flush;
    };
    stamp("boot");
    int frame = 0;
    bool reached = false;
    while (world.time() < limit && !world.failed()) {
        if (frame++ % 2 == 0) bot.Think();
        bot.Frame();
        GameSnapshot snapshot = ReadGameSnapshot(world);
        timeline.Observe(snapshot);
        for (; told < timeline.milestones().size(); ++told) {
            const Milestone& m = timeline.milestones()[told];
            stamp(std::string(MilestoneName(m.kind)) + " " + m.detail);
        }
        if (debug && world.time() > debugAt) {
            debugAt = world.time() + 3;
            stamp("bot: " + bot.doing() + DebugWhere());
        }
        if (!reached && done(snapshot)) {
            reached = true;
            // A report is of a whole session: play on to the time bound.
            if (o.reportDir.empty()) break;
            stamp("goal reached; playing on");
        }
    }
    bot.Release();
    bot.Frame();
    stamp(reached && o.reportDir.empty() ? "goal reached" : "stopped at the time bound");

    GameSnapshot last = ReadGameSnapshot(world);
    timeline.Observe(last);
    Json j;
    j["guided"] = true;
    j["goalReached"] = reached;
    j["tutorialStep"] = last.tutorialStep;
    j["levelsCompleted"] = last.levelIndex;
    j["levelsInBuildList"] = levels;
    j["gameSeconds"] = world.time();
    j["money"] = last.money;
    j["wood"] = last.wood;
    j["milestones"] = timeline.milestones().size();
    double longest = timeline.LongestStall().seconds();
    j["longestStallSeconds"] = longest;
    Json stalls = Json::array();
    for (const Stretch& s : StallsOver(timeline, 30))
        stalls.push_back({{"fromSeconds", s.fromSeconds},
                          {"seconds", s.seconds},
                          {"after", s.after},
                          {"before", s.before}});
    j["stalls"] = stalls;
    std::cout << j.dump() << "\n" << std::flush;
    for (auto& l : Log::TakeCaptured())
        if (l.level == Log::Level::Error) std::cerr << "error: " << l.text << "\n";
    CurrentSettings().Flush();
    if (!o.reportDir.empty()) {
        // The session's pace is judged from the report (scripts/balance).
        if (!WriteReport(timeline, o.reportDir, error)) {
            std::cerr << "floe: --report: " << error << "\n";
            return 1;
        }
        return world.failed() ? 1 : 0;
    }
    return reached && !world.failed() && longest <= o.maxStallSeconds ? 0 : 1;
}

}  // namespace floe
