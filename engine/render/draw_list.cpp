/*
 * Stores UI rects and texts in separate vectors, with a third recording the order in which they
 * were added.
 */
#include "engine/render/draw_list.hpp"

namespace floe {

void UiList::Add(const UiRect& rect) {
    // Taken before the push, so the size is the index the new rect will get.
    order_.push_back({false, static_cast<uint32_t>(rects_.size())});
    rects_.push_back(rect);
}

void UiList::Add(UiText text) {
    order_.push_back({true, static_cast<uint32_t>(texts_.size())});
    texts_.push_back(std::move(text));
}

void UiList::Clear() {
    order_.clear();
    rects_.clear();
    texts_.clear();
}

// Camera, light, fog and viewport keep their values.
void DrawList::Clear() {
    meshes.clear();
    particles.clear();
    worldSprites.clear();
    worldTexts.clear();
    water.reset();
    ui.Clear();
    fadeAlpha = 0.0f;
}

}  // namespace floe
