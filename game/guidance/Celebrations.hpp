#pragma once
// The big moments on screen: a finished shore building pops its reward over itself (with an
// arrow at the screen edge while it is out of view), a completed level shows a banner with its
// haul and the way home, and the end of the tutorial gets a banner of its own. Watches the game
// state; changes none of it.
#include <string>
#include <vector>

#include "engine/data/data.hpp"

namespace floe {

class Text;
class UIRect;
class LevelBuilding;

class Celebrations : public Component {
  public:
    FLOE_COMPONENT(Celebrations)
    static inline Ref<Celebrations> instance;

    // The banner and its three lines.
    Ref<GameObject> banner;
    Ref<Text> bannerTitle;
    Ref<Text> bannerLines;
    Ref<Text> bannerHint;
    float bannerSeconds = 5;
    std::string levelCompleteTitle;
    // {snow}, {wood} and {time} are replaced by the haul.
    std::string levelCompleteLines;
    std::string levelCompleteHint;
    std::string tutorialCompleteTitle;
    std::string tutorialCompleteLines;
    std::string tutorialCompleteHint;
    // A finished shore building: a floating label over it ({wood} = its reward crates).
    Prefab rewardPopupPrefab;
    std::string rewardPopupText;
    float rewardPopupHeight = 4;
    // And, for buildingEdgeSeconds after it finished, an arrow at the edge while it is out of view.
    Ref<UIRect> buildingEdgeArrow;
    Ref<Text> buildingEdgeLabel;
    float buildingEdgeSeconds = 3;
    float edgeMarginPixels = 110;

    // What the banner shows now ("" when hidden); the last haul, for tests.
    std::string bannerShowing;
    int hauledSnowBlocks = 0;
    int hauledWood = 0;
    float hauledSeconds = 0;

    // "m:ss".
    static std::string FormatSeconds(float seconds);
    // `format` with every {key} replaced.
    static std::string Fill(std::string format,
                            const std::vector<std::pair<std::string, std::string>>& values);

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    static void Describe(TypeBuilder<Celebrations>& t);

  private:
    void ShowBanner(const std::string& title, const std::string& lines, const std::string& hint,
                    const std::string& kind);
    void WatchLevel();
    void WatchBuildings();
    void PlaceBuildingEdge();

    std::string scene_;
    double levelStartSeconds_ = 0;
    bool levelWasComplete_ = false;
    int lastTutorialStep_ = -1;
    double bannerUntil_ = -1;
    bool wasOnShip_ = false;
    std::vector<Ref<LevelBuilding>> announced_;
    Ref<LevelBuilding> edgeBuilding_;
    double edgeUntil_ = -1;
};

}  // namespace floe
