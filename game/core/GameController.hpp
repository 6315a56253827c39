#pragma once
// The game-wide singleton: the level to play next, the level scene naming rule, the templates
// other components clone, and the frame-rate readout. Also home of the game's enumerations.
#include <cstdint>
#include <string>

#include "engine/data/data.hpp"
#include "game/core/GameEvent.hpp"

namespace floe {

class GameController : public Component {
  public:
    FLOE_COMPONENT(GameController)

    enum class MaterialTypes : int32_t { None = 0, Wood = 1 };
    enum class SnowType : int32_t { None = 0, White = 1, Cyan = 2, Yellow = 3 };
    enum class UpgradeTypes : int32_t { Speed = 0, Capacity = 1, Grinder = 2 };

    static inline Ref<GameController> instance;

    // The HUD listens: the level index as loaded in Start (shown as the level number), and each
    // frame-rate reading (every half second).
    static inline GameEvent<int> levelIndexLoaded;
    static inline GameEvent<float> fpsRead;

    std::string levelSceneNamePrefix;
    int levelIndex = 0;
    int lastLevelIndex = 0;
    Prefab moneyPrefab;
    Prefab materialPrefab;
    Prefab snowBlockPrefab;
    Prefab moneyPickUpWaterParticle;
    Prefab materialPickUpWaterParticle;

    void Awake() override;
    void Start() override;

    // The level number players see: the zero-based index plus one, also for the last int.
    static std::string LevelNumberText(int levelIndex);

    // Reads the frame rate from a frame duration: a zero, negative or non-finite duration keeps
    // the previous reading.
    static float FpsFromFrameSeconds(float frameSeconds, float previous);

    static void Describe(TypeBuilder<GameController>& t);

  private:
    void DisplayFps();
    Routine FpsRoutine();
    float fps = 0;
};

template <>
struct EnumNames<GameController::MaterialTypes> {
    static constexpr std::array<std::pair<const char*, int>, 2> entries{{{"None", 0}, {"Wood", 1}}};
};
template <>
struct EnumNames<GameController::SnowType> {
    static constexpr std::array<std::pair<const char*, int>, 4> entries{
        {{"None", 0}, {"White", 1}, {"Cyan", 2}, {"Yellow", 3}}};
};
template <>
struct EnumNames<GameController::UpgradeTypes> {
    static constexpr std::array<std::pair<const char*, int>, 3> entries{
        {{"Speed", 0}, {"Capacity", 1}, {"Grinder", 2}}};
};

// Member name of an enum value ("Wood", "Speed"); empty for a value with no name.
template <class E>
std::string EnumName(E value) {
    for (auto& [name, v] : EnumNames<E>::entries)
        if (v == static_cast<int>(value)) return name;
    return {};
}

}  // namespace floe
