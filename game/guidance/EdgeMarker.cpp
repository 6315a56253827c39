/*
 * Maps a world point to the screen and moves an arrow and label to match. Place builds on Project,
 * with a substitute point for what lies behind the camera, and leaves the edge geometry to
 * ScreenEdge; Show then applies the placement.
 */
#include "game/guidance/EdgeMarker.hpp"

#include "engine/camera/camera.hpp"
#include "engine/input/input.hpp"
#include "engine/render/camera_view.hpp"
#include "engine/ui/ui.hpp"

namespace floe {

std::optional<Vec2> EdgeMarker::Project(World& world, Vec3 worldPoint) {
    Camera* cam = Camera::MainIn(world);
    if (!cam) return std::nullopt;
    CameraView view{cam->transform().position(), cam->transform().rotation(), cam->fieldOfView,
                    cam->nearClip, cam->farClip};
    Vec2 size = Input::screenSize();
    return WorldToScreenPixels(view, glm::ivec2(static_cast<int>(size.x), static_cast<int>(size.y)),
                               worldPoint);
}

std::optional<EdgePlacement> EdgeMarker::Place(World& world, Vec3 worldPoint, float margin) {
    std::optional<Vec2> px = Project(world, worldPoint);
    if (!px) {
        // Behind the camera: a point just in front of the eye in the same direction across the
        // view stands in for it.
        Camera* cam = Camera::MainIn(world);
        if (!cam) return std::nullopt;
        Vec3 eye = cam->transform().position();
        Vec3 fwd = cam->transform().forward();
        Vec3 toward = worldPoint - eye;
        // Takes out the part along the view and adds 0.5 ahead: with forward (0, 0, 1), an offset
        // of (4, 0, -6) becomes (4, 0, 0.5), still on the right side but in front of the eye.
        px = Project(world, eye + toward - fwd * glm::dot(toward, fwd) + fwd * 0.5f);
        if (!px) return std::nullopt;
    }
    return ScreenEdge::Place(*px, false, Input::safeAreaMin(), Input::safeAreaMax(), margin);
}

void EdgeMarker::Show(UIRect* arrow, Text* label, bool show, const EdgePlacement& at,
                      float margin) {
    if (arrow) {
        if (arrow->gameObject().activeSelf() != show) arrow->gameObject().SetActive(show);
        if (show) {
            arrow->SetScreenPosition(at.position);
            arrow->transform().SetLocalEulerAngles({0, 0, -at.angleDegrees});
        }
    }
    if (label) {
        if (label->gameObject().activeSelf() != show) label->gameObject().SetActive(show);
        if (show)
            if (UIRect* r = label->GetComponent<UIRect>()) {
                Vec2 centre = (Input::safeAreaMin() + Input::safeAreaMax()) * 0.5f;
                // The small x offset keeps normalize from dividing by zero when the placement is
                // exactly the centre.
                Vec2 inward = glm::normalize(centre - at.position + Vec2(1e-3f, 0));
                // With a margin of 110 the label sits 99 pixels from the arrow towards the centre.
                r->SetScreenPosition(at.position + inward * margin * 0.9f);
            }
    }
}

}  // namespace floe
