#pragma once
// The fixture of the game's behaviour tests. Every component type is registered and the game's
// singletons are cleared; the settings store is in memory and outlives the world, so a new world
// on it is a restart of the game on the same saved data; random numbers are seeded and log lines
// captured. The world runs the build list of a test folder's fixtures (tests/<folder>/fixtures)
// or of the game's own assets, one host frame at a time on a virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/data/data.hpp"

namespace floe::gametest {

class GameFixture : public ::testing::Test {
  protected:
    // `folder`: the folder under tests/ whose fixtures/ holds build.json, the scenes and the
    // templates; empty for the game's assets/.
    explicit GameFixture(std::string folder, unsigned seed = 7);

    void SetUp() override;
    void TearDown() override;

    // A fresh world (the game's singletons cleared) with the build settings applied and nothing
    // loaded; the store is kept.
    void NewWorld();
    // Loads a scene at once: its creation and enable steps have run, its start steps wait for
    // the next frame. A refused scene fails the test with the loader's error lines.
    void LoadScene(const std::string& scene);
    void LoadScene(int buildIndex);
    // Host frames of dt seconds (this frame's touches, then the world unless the game is
    // paused). A world that fails stops stepping and fails the test with its error lines.
    void Frames(int n = 1, float dt = 1 / 60.f);
    void Seconds(double seconds);
    // Steps frames until pred holds; false if it still does not after maxSeconds.
    template <class Pred>
    bool RunUntil(Pred pred, double maxSeconds) {
        for (int i = 0; i < static_cast<int>(maxSeconds * 60); ++i) {
            if (pred()) return true;
            Frames(1);
        }
        return pred();
    }

    // The object at a path ("/Root/Child"); a missing one fails the test and gives nullptr.
    GameObject* Find(const std::string& path) const;
    // A component of the object at a path; a missing one ends the test.
    template <class T>
    T& Get(const std::string& path) const {
        GameObject* go = Find(path);
        T* c = go ? go->GetComponent<T>() : nullptr;
        if (!c) throw std::runtime_error(path + " has no " + T::kTypeName);
        return *c;
    }
    // The text of the label at a path, or a text that says there is none.
    std::string Label(const std::string& path) const;
    // A described field as the driver reads it (private ones too); null when there is none.
    static Json Field(const Component& c, const char* name);

    // The log lines captured since the last call.
    std::vector<std::string> LogLines();
    // Those of them that contain `part`.
    std::vector<std::string> LinesWith(const std::string& part);
    // Whether one of them is exactly `line`.
    bool LogHas(const std::string& line);
    static int Count(const std::vector<std::string>& lines, const std::string& line);

    std::unique_ptr<World> world;

  private:
    void ExpectWorldAlive();
    std::string folder_;
    unsigned seed_;
};

}  // namespace floe::gametest
