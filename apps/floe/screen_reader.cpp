/*
 * Flattens one frame into a ScreenView: overlay items come first, then texts, arrows and positions
 * from the world, projected onto the screen. Read keeps nothing between calls, so motion shows
 * only when a caller compares two views. World items that fail to project are dropped or left as
 * empty optionals. Without a main camera the view has no world labels and no ground mark.
 */
#include "apps/floe/screen_reader.hpp"

#include <cmath>

#include "engine/camera/camera.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/ui.hpp"
#include "game/guidance/EdgeMarker.hpp"
#include "game/player/PlayerController.hpp"

namespace floe {

namespace {

// A vector too short to have a direction becomes (0, -1), up on screen, which avoids dividing by
// zero when two points project to the same pixel.
Vec2 Unit(Vec2 v) {
    float n = glm::length(v);
    return n > 1e-6f ? v / n : Vec2(0, -1);
}

}  // namespace

const SeenLabel* ScreenView::FindLabel(const std::string& text) const {
    for (const SeenLabel& l : labels)
        if (!l.inWorld && l.text == text) return &l;
    return nullptr;
}

ScreenView ScreenReader::Read(World& world) {
    ScreenView out;
    out.size = Input::screenSize();
    auto project = [&world](Vec3 p) { return EdgeMarker::Project(world, p); };

    std::vector<UiDrawItem> overlay;
    CollectScreenUi(world, overlay);
    for (const UiDrawItem& item : overlay) {
        if (item.kind == UiDrawItem::Kind::Text && item.text && !item.text->text.empty()) {
            out.labels.push_back({item.text->text, item.rect, false, {0, 0}});
        } else if (item.kind == UiDrawItem::Kind::Image && item.image) {
            if (item.image->color.a <= 0.01f) continue;
            // Screen y runs down, so 0 degrees gives (0, -1), up, and 90 degrees gives (1, 0),
            // right.
            float a = glm::radians(item.rotationDegrees);
            out.images.push_back({item.image->sprite.name, item.rect, item.image->color,
                                  Vec2(std::sin(a), -std::cos(a))});
        }
    }

    Camera* cam = Camera::MainIn(world);
    std::vector<WorldUiItem> inWorld;
    CollectWorldUi(world, inWorld);
    for (const WorldUiItem& item : inWorld) {
        if (item.kind != WorldUiItem::Kind::Text || !item.text || item.text->text.empty() || !cam)
            continue;
        Vec3 up = cam->transform().up() * (item.sizeWorld.y * 0.5f);
        std::optional<Vec2> top = project(item.positionWorld + up);
        std::optional<Vec2> bottom = project(item.positionWorld - up);
        std::optional<Vec2> ground = project(Vec3(item.positionWorld.x, 0, item.positionWorld.z));
        if (!top || !bottom || !ground) continue;
        float h = std::abs(bottom->y - top->y);
        // The width is an estimate, 0.55 of the height per char: three chars 40 px tall give 66
        // px.
        float w = h * 0.55f * static_cast<float>(item.text->text.size());
        Vec2 c = (*top + *bottom) * 0.5f;
        ScreenRect r{{c.x - w * 0.5f, c.y - h * 0.5f}, {c.x + w * 0.5f, c.y + h * 0.5f}};
        // Only a label wholly outside the picture is dropped; one cut by the edge stays.
        if (r.max.x < 0 || r.max.y < 0 || r.min.x > out.size.x || r.min.y > out.size.y) continue;
        out.labels.push_back({item.text->text, r, true, *ground});
    }

    // Arrows drawn in the world: where the arrow is and which way its head points.
    for (SpriteRenderer* sprite : world.FindObjectsOfType<SpriteRenderer>()) {
        if (sprite->sprite.name != "arrow" || sprite->color.a < 0.5f) continue;
        Vec3 at = sprite->transform().position();
        std::optional<Vec2> a = project(at);
        // A second point one unit along the sprite's up is projected too, so the direction
        // includes the camera's perspective.
        std::optional<Vec2> b = project(at + sprite->transform().up());
        if (!a || !b) continue;
        out.worldArrows.push_back({*a, Unit(*b - *a), sprite->color});
    }

    if (cam) {
        // The ground (height 0) under the middle of the picture, to the nearest lattice corner.
        constexpr float kLattice = 12;
        Vec3 eye = cam->transform().position(), forward = cam->transform().forward();
        // The view ray meets the ground only from above and looking down. From height 20 with
        // forward.y -0.5 the factor is 40, and 20 - 40 * 0.5 = 0.
        if (forward.y < -1e-3f && eye.y > 0) {
            Vec3 middle = eye + forward * (-eye.y / forward.y);
            // Adding 0.5 before floor rounds to the nearest corner on both sides of zero: x = 17
            // gives 1 (at 12), x = -7 gives -1 (at -12).
            int i = static_cast<int>(std::floor(middle.x / kLattice + 0.5f));
            int k = static_cast<int>(std::floor(middle.z / kLattice + 0.5f));
            out.groundMarkId = {i, k};
            out.groundMark = project(
                Vec3(static_cast<float>(i) * kLattice, 0, static_cast<float>(k) * kLattice));
        }
    }

    PlayerController* player = PlayerController::instance.Get();
    if (player && player->gameObject().activeInHierarchy())
        out.sled = project(player->transform().position());
    for (Joystick* stick : world.FindObjectsOfType<Joystick>())
        if (stick->gameObject().activeInHierarchy()) out.joystickShown = true;
    return out;
}

}  // namespace floe
