#pragma once
// The next-goal hint: whenever the tutorial shows no point in this scene, an arrow on the player
// and a marker at the goal (or an arrow at the screen edge while the goal is out of view) lead
// to the next useful thing to do, with a short label. Near the goal only the marker stays. The
// order of the goals is scene data.
#include <string>
#include <vector>

#include "engine/data/data.hpp"
#include "game/guidance/GoalChooser.hpp"

namespace floe {

class Text;
class UIRect;

class NextGoal : public Component {
  public:
    FLOE_COMPONENT(NextGoal)
    static inline Ref<NextGoal> instance;

    // Goals in priority order; the first that applies is shown (see GoalChooser).
    std::vector<GoalKind> goalOrder;
    // Labels by kind.
    std::string siteLabel;
    std::string exchangeLabel;
    std::string upgradeLabel;
    std::string basePortLabel;
    std::string islandLabel;
    std::string cratesLabel;
    std::string levelPortLabel;
    // Horizontal distance (scene units) at or below which the arrows hide (the marker on the goal
    // stays); islands use their own, smaller one, since the goal is the nearest snow and moves
    // as it is carved.
    float distanceToHide = 4;
    float islandDistanceToHide = 2.5f;
    // NearCrates: wood lying at most this far from the player is fetched before carving on.
    float nearCratesDistance = 0;
    // Seconds between two choices of the goal (the scene is searched each time).
    float refreshSeconds = 0.25f;
    // Screen pixels kept free at the edges for the edge arrow.
    float edgeMarginPixels = 110;
    // Under the player: turned towards the goal, shown while the goal is far.
    Ref<GameObject> playerArrow;
    // In the world: moved to the goal, shown while the goal is far and in view.
    Ref<Transform> goalMarker;
    Ref<Text> goalMarkerLabel;
    // On the screen: shown at the edge while the goal is far and out of view.
    Ref<UIRect> edgeArrow;
    Ref<Text> edgeLabel;

    // What is shown now (read by tests and the tour).
    bool showing = false;
    GoalKind currentKind = GoalKind::BasePort;
    Vec3 currentPosition{0, 0, 0};

    const std::string& LabelOf(GoalKind kind) const;
    // Gathers the scene's state and chooses (ignores whether the tutorial is running).
    std::optional<Goal> ChooseNow() const;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    static void Describe(TypeBuilder<NextGoal>& t);

  private:
    GoalSituation Gather() const;
    void Show(bool arrow, bool marker, bool edge);
    double nextRefresh_ = 0;
    bool arrowWasShown_ = false;
    // The arrow's own scale, so a punch cut short by hiding it never leaves it grown.
    std::optional<Vec3> arrowRestScale_;
    std::optional<Goal> goal_;
};

}  // namespace floe
