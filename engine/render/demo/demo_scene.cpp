/*
 * Builds a fixed scene as draw-list data: meshes, water, orbiting particles, world labels and a
 * HUD. The constructor makes the meshes once and gives each an id and a version; Fill then writes
 * a whole frame that refers to them. Only the framebuffer size, the time, the crate count and the
 * island's tessellation change the result, so equal inputs on an unchanged scene give the same
 * frame.
 */
#include "engine/render/demo/demo_scene.hpp"

#include <cmath>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

namespace floe::demo {

namespace {
// The values index meshes_ and entries_ alike. Island must stay first, because IslandMesh() reads
// slot 0.
enum MeshIndex { Island, RedBox, Ball, Post, Cone, Capsule, Crate, MeshCount };

glm::mat4 At(glm::vec3 position, float yawDegrees = 0.0f) {
    // The yaw applies first and the move second, so an object turns about its own origin and not
    // about the world's.
    return glm::rotate(glm::translate(glm::mat4(1.0f), position), glm::radians(yawDegrees),
                       glm::vec3(0, 1, 0));
}
}  // namespace

DemoScene::DemoScene() {
    meshes_.resize(MeshCount);
    meshes_[Island] = MakeRoundedBox({4.0f, 0.6f, 3.0f}, 0.5f, 4);
    meshes_[RedBox] = MakeBox({0.6f, 0.6f, 0.6f});
    meshes_[Ball] = MakeSphere(0.55f);
    meshes_[Post] = MakeCylinder(0.3f, 1.4f);
    meshes_[Cone] = MakeCone(0.5f, 1.2f);
    meshes_[Capsule] = MakeCapsule(0.3f, 1.4f);
    meshes_[Crate] = MakeRoundedBox({0.2f, 0.2f, 0.2f}, 0.05f, 2);
    for (size_t i = 0; i < meshes_.size(); ++i) entries_.push_back({NewMeshId(), 1});
}

void DemoScene::ChangeIsland(int segments) {
    meshes_[Island] = MakeRoundedBox({4.0f, 0.6f, 3.0f}, 0.5f, segments);
    // The id stays the same and the version goes up, which is how the renderer learns that it must
    // upload the mesh again.
    ++entries_[Island].version;
}

glm::vec2 DemoScene::TitleAnchorPixels(glm::ivec2 size) {
    // For a 1080x1920 framebuffer the anchor is (540, 96) and the line height from TitleSizePixels
    // is 115.2.
    return {size.x * 0.5f, size.y * 0.05f};
}
float DemoScene::TitleSizePixels(glm::ivec2 size) {
    return size.y * 0.06f;
}

void DemoScene::Fill(DrawList& list, glm::ivec2 size, float timeSeconds,
                     int instancesPerRow) const {
    // Clear empties the lists but leaves camera, light and fog alone, so these are set again
    // below.
    list.Clear();
    list.viewportPixels = size;
    list.timeSeconds = timeSeconds;
    list.clearColour = {0.55f, 0.80f, 0.95f, 1.0f};
    list.camera.positionWorld = {0.0f, 7.5f, -13.5f};
    // A positive turn about x tips local +Z downwards. From 7.5 m up at z = -13.5, the centre ray
    // meets y = 0 near z = 3.3.
    list.camera.rotation = glm::angleAxis(glm::radians(24.0f), glm::vec3(1, 0, 0));  // pitch down
    list.camera.verticalFovDegrees = 50.0f;
    list.camera.farMeters = 300.0f;
    list.light = DrawLight{};
    list.light.shadowFocusWorld = glm::vec3(0.0f);
    list.light.shadowHalfExtentMeters = 12.0f;
    list.fogStartMeters = 60.0f;
    list.fogEndMeters = 140.0f;

    auto add = [&](int index, const glm::mat4& model, glm::vec4 colour,
                   uint32_t flags = MeshDefaultFlags) {
        MeshInstance instance;
        instance.meshId = entries_[static_cast<size_t>(index)].id;
        instance.meshVersion = entries_[static_cast<size_t>(index)].version;
        // The list borrows the mesh from this scene, so the scene must outlive the drawing of the
        // list.
        instance.mesh = &meshes_[static_cast<size_t>(index)];
        instance.model = model;
        instance.colour = colour;
        instance.flags = flags;
        list.meshes.push_back(instance);
    };
    add(Island, At({0.0f, -0.6f, 0.0f}), {0.96f, 0.97f, 1.0f, 1.0f});
    add(RedBox, At(RedBoxCentreWorld(), 20.0f), RedBoxColour());
    add(Ball, At({-2.4f, 0.55f, 1.0f}), {1.0f, 0.82f, 0.15f, 1.0f});
    add(Post, At({2.5f, 0.7f, 1.2f}), {0.2f, 0.75f, 0.35f, 1.0f});
    add(Cone, At({2.6f, 0.6f, -1.4f}), {0.95f, 0.5f, 0.1f, 1.0f});
    add(Capsule, At({-2.6f, 0.7f, -1.3f}), {0.55f, 0.35f, 0.85f, 1.0f});
    // Uses the Ball mesh a second time under the same id. The flags replace the defaults instead
    // of adding to them, so this ball has neither shadow flag, and its alpha of 0.45 shows because
    // of MeshTransparent.
    add(Ball, At({0.0f, 2.3f, 1.5f}), {0.3f, 0.8f, 1.0f, 0.45f}, MeshTransparent);
    // Adds instancesPerRow squared crates, and none for 0.
    for (int z = 0; z < instancesPerRow; ++z) {
        for (int x = 0; x < instancesPerRow; ++x) {
            // The crates stand 0.7 m apart: with 4 per row, x runs from -1.4 to 0.7 and z from 6.6
            // to 8.7.
            const float fx = (static_cast<float>(x) - instancesPerRow * 0.5f) * 0.7f;
            const float fz = (static_cast<float>(z) - instancesPerRow * 0.5f) * 0.7f + 8.0f;
            // The yaw differs with column and row, so neighbouring crates do not line up.
            add(Crate, At({fx, 0.0f, fz}, static_cast<float>(x * 17 + z * 5)),
                {0.7f, 0.45f, 0.2f, 1.0f});
        }
    }

    WaterPlane water;
    water.heightMeters = -0.75f;
    list.water = water;

    for (int i = 0; i < 24; ++i) {
        ParticleInstance particle;
        // Particles sit 0.9 radians apart and move one radian per second on a circle of radius 1.2
        // m, so a lap takes about 6.3 s. Their heights swing between 1.2 and 2.0 m.
        const float angle = static_cast<float>(i) * 0.9f + timeSeconds;
        particle.positionWorld = {std::cos(angle) * 1.2f, 1.6f + 0.4f * std::sin(angle * 1.7f),
                                  std::sin(angle) * 1.2f};
        particle.sizeMeters = 0.18f;
        particle.colour = {1.0f, 1.0f, 1.0f, 0.9f};
        list.particles.push_back(particle);
    }

    WorldText tag;
    tag.text = "+25";
    // Shares x and z with the opaque ball, so the label floats right above it; the arrow below
    // does the same for the cone.
    tag.positionWorld = {-2.4f, 1.7f, 1.0f};
    tag.heightMeters = 0.6f;
    tag.colour = {1.0f, 0.9f, 0.2f, 1.0f};
    tag.outlineColour = {0.2f, 0.1f, 0.0f, 1.0f};
    list.worldTexts.push_back(tag);

    WorldSprite marker;
    marker.positionWorld = {2.6f, 1.7f, -1.4f};
    marker.sizeMeters = {0.7f, 0.7f};
    marker.shape = SpriteShape::Arrow;
    marker.colour = {1.0f, 0.3f, 0.3f, 1.0f};
    list.worldSprites.push_back(marker);

    // HUD: title, coin counter, progress bar, radial timer.
    const auto w = static_cast<float>(size.x), h = static_cast<float>(size.y);
    UiText title;
    title.text = TitleText();
    title.positionPixels = TitleAnchorPixels(size);
    title.sizePixels = TitleSizePixels(size);
    title.align = TextAlign::Center;
    title.colour = {1.0f, 1.0f, 1.0f, 1.0f};
    title.outlineColour = {0.1f, 0.2f, 0.35f, 1.0f};
    list.ui.Add(title);

    // HUD sizes follow the height alone, so shapes keep their proportions at any aspect; at 1920
    // pixels high a unit is 67.2 pixels.
    const float unit = h * 0.035f;
    UiRect panel;
    panel.minPixels = {w * 0.04f, h * 0.13f};
    panel.maxPixels = {w * 0.04f + unit * 5.5f, h * 0.13f + unit * 1.4f};
    panel.shape = SpriteShape::RoundedRect;
    // Half of the panel's height of 1.4 units, which makes its ends fully round.
    panel.cornerRadiusPixels = unit * 0.7f;
    panel.colour = {0.0f, 0.0f, 0.0f, 0.35f};
    list.ui.Add(panel);
    UiRect coin;
    // A coin of one unit inset by 0.2 leaves an equal margin above and below in the 1.4 unit
    // panel.
    coin.minPixels = panel.minPixels + glm::vec2(unit * 0.2f);
    coin.maxPixels = coin.minPixels + glm::vec2(unit);
    coin.shape = SpriteShape::Coin;
    coin.colour = {1.0f, 0.8f, 0.15f, 1.0f};
    list.ui.Add(coin);
    UiText money;
    money.text = "1250";
    money.positionPixels = {coin.maxPixels.x + unit * 0.3f, coin.minPixels.y - unit * 0.05f};
    money.sizePixels = unit * 1.1f;
    list.ui.Add(money);

    UiRect barBack;
    barBack.minPixels = {w * 0.2f, h * 0.9f};
    barBack.maxPixels = {w * 0.8f, h * 0.9f + unit};
    barBack.shape = SpriteShape::RoundedRect;
    barBack.cornerRadiusPixels = unit * 0.5f;
    barBack.colour = {0.1f, 0.15f, 0.3f, 0.6f};
    list.ui.Add(barBack);
    // Copies the track's rectangle and is added after it, so it lies on top. The fill amount
    // shortens what shows, not the rectangle, and starts from the default origin, Left.
    UiRect bar = barBack;
    bar.colour = {0.3f, 0.9f, 0.4f, 1.0f};
    bar.fill = FillMethod::Horizontal;
    bar.fillAmount = 0.65f;
    list.ui.Add(bar);

    UiRect timer;
    timer.minPixels = {w * 0.82f, h * 0.13f};
    timer.maxPixels = timer.minPixels + glm::vec2(unit * 1.6f);
    timer.shape = SpriteShape::Circle;
    timer.colour = {1.0f, 1.0f, 1.0f, 0.9f};
    timer.fill = FillMethod::Radial360;
    timer.fillOrigin = FillOrigin::Top;
    timer.fillAmount = 0.7f;
    list.ui.Add(timer);
    UiRect ring = timer;
    ring.shape = SpriteShape::Ring;
    ring.strokePixels = unit * 0.15f;
    // The copy still carries the timer's radial fill, which would cut the ring off at 70 percent.
    ring.fill = FillMethod::None;
    ring.colour = {0.1f, 0.2f, 0.35f, 1.0f};
    list.ui.Add(ring);
    UiRect gear;
    gear.minPixels = {w * 0.82f, h * 0.2f};
    gear.maxPixels = gear.minPixels + glm::vec2(unit * 1.6f);
    gear.shape = SpriteShape::Gear;
    gear.colour = {0.85f, 0.88f, 0.95f, 1.0f};
    list.ui.Add(gear);
    UiRect crate = gear;
    // Two units down from a gear 1.6 units high leaves a gap of 0.4 units.
    crate.minPixels.y += unit * 2.0f;
    crate.maxPixels.y += unit * 2.0f;
    crate.shape = SpriteShape::WoodBox;
    crate.colour = {0.8f, 0.55f, 0.3f, 1.0f};
    list.ui.Add(crate);
}

}  // namespace floe::demo
