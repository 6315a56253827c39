/*
 * Runs a small world frame by frame and checks where the real camera ends up. Virtual cameras hold
 * a pose, a lens and a priority; on each frame CameraBrain picks the live one and moves the Camera
 * towards it, by a cut or a blend. Changes to priorities or active state therefore show only after
 * a frame has run, which is why the tests call Frames before they look. The remaining tests cover
 * the choice of main camera, its axes and the easing curve.
 */
#include "engine/camera/camera.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace floe;

namespace {

void ExpectNear(const Vec3& got, const Vec3& want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Every test gets a fresh world with one tagged main camera and no virtual cameras, so the first
// one to go live is always the test's own.
class CameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GameObject* go = world.CreateGameObject("Main Camera");
        go->SetTag("MainCamera");
        cam = go->AddComponent<Camera>();
    }
    // The pose is set before the component is added, so the virtual camera is already in place
    // when it first joins the world. The lens is left at its default, which means the camera's own
    // field of view is used.
    VirtualCamera* Virtual(const char* name, int priority, Vec3 position = {0, 0, 0},
                           Vec3 euler = {0, 0, 0}) {
        GameObject* go = world.CreateGameObject(name);
        go->transform().SetPosition(position);
        go->transform().SetEulerAngles(euler);
        VirtualCamera* v = go->AddComponent<VirtualCamera>();
        v->priority = priority;
        return v;
    }
    CameraBrain& brain() { return world.System<CameraBrain>(); }
    // With the default frame of 0.1 s, ten frames make up the default blend of one second.
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) world.Frame(dt);
    }
    World world;
    Camera* cam = nullptr;
};

TEST_F(CameraTest, HighestPriorityIsLiveAndEqualPrioritiesKeepTheCurrentOne) {
    VirtualCamera* a = Virtual("A", 0);
    VirtualCamera* b = Virtual("B", 1);
    VirtualCamera* c = Virtual("C", 0);
    VirtualCamera* off = Virtual("Off", 50);
    off->SetEnabled(false);  // a disabled camera never goes live
    struct Step {
        const char* what;
        std::function<void()> change;
        VirtualCamera* live;
    } steps[] = {
        {"highest wins", [] {}, b},
        {"a ties with the live one", [&] { a->priority = 1; }, b},
        {"a rises above", [&] { a->priority = 2; }, a},
        {"b ties again, a stays", [&] { b->priority = 2; }, a},
        {"a hidden: the other top one", [&] { a->gameObject().SetActive(false); }, b},
        {"a shown again at the same priority: b stays", [&] { a->gameObject().SetActive(true); },
         b},
        {"b drops below c",
         [&] {
             b->priority = -1;
             c->priority = 3;
         },
         c},
    };
    // The steps build on each other, as priorities carry over from one to the next. With b live at
    // 1, raising a to 1 changes nothing, and 2 brings a in; b reaching 2 then leaves a in place. A
    // tie is thus settled by who is live already, not by creation order.
    for (const Step& s : steps) {
        s.change();
        Frames(1);
        // One frame is far shorter than the blend, so the new camera counts as live from the start
        // of its blend, not from the end.
        EXPECT_EQ(brain().liveCamera(), s.live) << s.what;
        EXPECT_TRUE(s.live->isLive()) << s.what;
        EXPECT_EQ(cam->liveVirtualCamera.Get(), &s.live->gameObject()) << s.what;
    }
}

TEST_F(CameraTest, FirstLiveCameraIsACutAndAChangeBlendsToTheTarget) {
    VirtualCamera* a = Virtual("A", 1, {0, 10, -10}, {30, 0, 0});
    a->lens = 40;
    VirtualCamera* b = Virtual("B", 0, {20, 10, -10}, {30, 90, 0});  // lens 0: the camera's own 60
    Frames(1);
    ExpectNear(cam->transform().position(), {0, 10, -10});
    EXPECT_NEAR(cam->fieldOfView, 40, 1e-4f);
    EXPECT_FALSE(brain().isBlending());

    b->priority = 2;
    Frames(5);  // half of the 1 s blend: the ease in-out is half way
    EXPECT_TRUE(brain().isBlending());
    // Half way in time is also half way along the curve, so each value is a plain average: x
    // between 0 and 20 is 10, the lens between 40 and 60 is 50, and the turn between 0 and 90 is
    // 45.
    EXPECT_NEAR(brain().blendProgress(), 0.5f, 1e-4f);
    ExpectNear(cam->transform().position(), {10, 10, -10});
    EXPECT_NEAR(cam->fieldOfView, 50, 1e-3f);
    Vec3 mid = cam->transform().eulerAngles();
    EXPECT_NEAR(mid.y, 45, 1e-2f);

    // The target moves during the blend; the blend ends exactly on where it is now.
    b->transform().SetPosition({30, 12, -10});
    // Five more frames complete the second. Had the target pose been stored when the blend began,
    // the camera would stop at x = 20 instead of 30.
    Frames(5);
    EXPECT_FALSE(brain().isBlending());
    ExpectNear(cam->transform().position(), {30, 12, -10});
    EXPECT_NEAR(cam->fieldOfView, 60, 1e-4f);
    ExpectNear(cam->forward(), b->transform().forward());
    // From now on the camera sticks to the live camera.
    b->transform().SetPosition({31, 12, -10});
    Frames(1);
    ExpectNear(cam->transform().position(), {31, 12, -10});
}

TEST_F(CameraTest, BlendTimeComesFromTheCameraAndZeroCuts) {
    Virtual("A", 1, {0, 0, 0});
    VirtualCamera* b = Virtual("B", 0, {10, 0, 0});
    Frames(1);
    // With no blend time, a single frame has to cover the whole distance, just as the first live
    // camera does.
    cam->blendSeconds = 0;
    b->priority = 5;
    Frames(1);
    ExpectNear(cam->transform().position(), {10, 0, 0});
    EXPECT_FALSE(brain().isBlending());

    cam->blendSeconds = 2;
    b->priority = -5;
    // Ten frames are 1 s of a 2 s blend, so the camera stands at x = 5, between 10 and 0.
    Frames(10);
    EXPECT_NEAR(brain().blendProgress(), 0.5f, 1e-4f);
    ExpectNear(cam->transform().position(), {5, 0, 0});
}

TEST_F(CameraTest, LiveCameraDestroyedMidBlendHandsOverWithoutAJump) {
    VirtualCamera* a = Virtual("A", 1, {0, 0, 0});
    VirtualCamera* b = Virtual("B", 2, {10, 0, 0});
    (void)a;
    Frames(1);  // b is the first live camera: cut to it
    VirtualCamera* c = Virtual("C", 3, {10, 0, 10});
    Frames(3);
    // Three frames into the blend the camera is somewhere between b and c. This spot is kept to
    // measure how far the hand-over moves it.
    Vec3 before = cam->transform().position();
    world.DestroyImmediate(&c->gameObject());
    Frames(1);
    EXPECT_EQ(brain().liveCamera(), b);
    EXPECT_TRUE(brain().isBlending());  // back towards b from where the camera was
    Vec3 after = cam->transform().position();
    EXPECT_LT(glm::length(after - before), 1.0f);
    // The way back is a full blend of its own, so ten frames are enough to settle on b.
    Frames(10);
    ExpectNear(cam->transform().position(), {10, 0, 0});
}

TEST_F(CameraTest, MainCameraPrefersTheTagAndReadsItsAxes) {
    GameObject* other = world.CreateGameObject("Other");
    Camera* second = other->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    cam->gameObject().SetTag("Untagged");
    other->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), second);
    other->SetActive(false);
    EXPECT_EQ(Camera::main(), cam);  // no tagged one left: the first enabled one
    cam->SetEnabled(false);
    // The other camera is still inactive and this one is now disabled, so there is nothing left to
    // fall back on.
    EXPECT_EQ(Camera::main(), nullptr);

    cam->SetEnabled(true);
    cam->transform().SetEulerAngles({0, 90, 0});
    ExpectNear(cam->forward(), {1, 0, 0});
    // Y is up, and an unturned camera looks along +Z with +X to its right. A turn of 90 degrees
    // about Y carries forward to +X and right to -Z.
    ExpectNear(cam->right(), {0, 0, -1});
    cam->transform().SetEulerAngles({30, 0, 0});  // pitched down: forward dips
    // A positive pitch looks down: sin 30 = 0.5 is the drop and cos 30 = 0.866 is what remains
    // along Z.
    ExpectNear(cam->forward(), {0, -0.5f, 0.8660254f});
    ExpectNear(cam->right(), {1, 0, 0});
}

// Progress outside 0 to 1 is clamped, so a frame that overshoots the end of a blend lands on the
// target and not beyond it.
TEST(CameraBlendEase, EasesInAndOut) {
    EXPECT_EQ(CameraBlendEase(-1), 0);
    EXPECT_EQ(CameraBlendEase(0), 0);
    EXPECT_NEAR(CameraBlendEase(0.5f), 0.5f, 1e-6f);
    EXPECT_EQ(CameraBlendEase(1), 1);
    EXPECT_EQ(CameraBlendEase(3), 1);
    EXPECT_LT(CameraBlendEase(0.1f), 0.1f);  // slow start
    EXPECT_GT(CameraBlendEase(0.9f), 0.9f);  // slow stop
}

}  // namespace
