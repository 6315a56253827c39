#pragma once
// A world with a canvas and helpers to build UI elements and press on them.
#include <gtest/gtest.h>

#include "engine/ui/ui.hpp"

namespace floe::testing {

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterUiComponents(TypeRegistry::Global());
        Input::Reset();
        canvasObject = world.CreateGameObject("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
    }
    void TearDown() override { Input::Reset(); }

    // An element under `parent` (the canvas by default) with a UIRect.
    UIRect* Element(const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position,
                    Vec2 size, GameObject* parent = nullptr) {
        GameObject* go =
            world.CreateGameObject(name, &(parent ? parent : canvasObject)->transform());
        UIRect* r = go->AddComponent<UIRect>();
        r->anchorMin = anchorMin;
        r->anchorMax = anchorMax;
        r->pivot = pivot;
        r->anchoredPosition = position;
        r->sizeDelta = size;
        return r;
    }
    // One frame as the app runs it: input first, then the world.
    void Frame() {
        Input::BeginFrame(world);
        world.Frame(1 / 60.f);
    }
    void Tap(int id, Vec2 at) { Input::InjectTouch(id, TouchPhase::Began, at); }

    World world;
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

inline void ExpectRectNear(const ScreenRect& got, const ScreenRect& want, float tolerance = 1e-3f) {
    EXPECT_NEAR(got.min.x, want.min.x, tolerance);
    EXPECT_NEAR(got.min.y, want.min.y, tolerance);
    EXPECT_NEAR(got.max.x, want.max.x, tolerance);
    EXPECT_NEAR(got.max.y, want.max.y, tolerance);
}

}  // namespace floe::testing
