/*
 * Tests KeyframeAnimation clips end to end: key interpolation, event timing, looping, events that
 * destroy or restart their own clip, stopping and replaying, and the errors for bad data. Make
 * builds an object from JSON through the registered field readers, the world is then stepped in
 * fixed frames of 1/16 s, and the tests compare transforms, label colours and the calls a Probe
 * component has logged in g_calls. Because the step is exact in binary, frame counts translate
 * directly into clip times: 8 frames are 0.5 s and 16 are 1 s.
 */
#include "engine/anim/anim.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace floe;

namespace {

constexpr float kDt = 1.f / 16;  // exact in binary: clip times land exactly on key times

// Global because clip events reach Probe by component and method name and so cannot be handed a
// log; SetUp empties it, and some tests clear it between their parts.
std::vector<std::string> g_calls;

// Stand-in for a text label: a colour field the clip can fade.
class Label : public Component {
  public:
    FLOE_COMPONENT(Label)
    Color color{1, 1, 1, 1};
    static void Describe(TypeBuilder<Label>& t) { t.Field("color", &Label::color); }
};

// Records the operations clip events call on it.
class Probe : public Component {
  public:
    FLOE_COMPONENT(Probe)
    void Hit() {
        // Logs the clip's time at the moment of the call, not the time written in the event, so a
        // test can see in which frame the event fired.
        g_calls.push_back("Hit@" +
                          std::to_string(GetComponent<KeyframeAnimation>()->timeSeconds()));
    }
    void Tag(std::string text) { g_calls.push_back(text); }
    void DestroyObject() {
        g_calls.push_back("DestroyObject");
        world().Destroy(&gameObject());
    }
    void DestroyNow() {
        // Logged before the destruction, since this component goes with its object and must not be
        // used afterwards.
        g_calls.push_back("DestroyNow");
        world().DestroyImmediate(&gameObject());
    }
    void Restart() {
        g_calls.push_back("Restart");
        // Calls Play while the clip is still handing out the events of the current frame, which is
        // the case the restart test needs.
        GetComponent<KeyframeAnimation>()->Play();
    }
    static void Describe(TypeBuilder<Probe>& t) {
        t.Method("Hit", &Probe::Hit)
            .Method("Tag", &Probe::Tag)
            .Method("DestroyObject", &Probe::DestroyObject)
            .Method("DestroyNow", &Probe::DestroyNow)
            .Method("Restart", &Probe::Restart);
    }
};

class AnimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_calls.clear();
        // The registry is global and SetUp runs before each test, so from the second test on these
        // calls meet types that are already registered.
        RegisterAnimComponents(TypeRegistry::Global());
        TypeRegistry::Global().Add<Label>();
        TypeRegistry::Global().Add<Probe>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }
    // An object with a Label, a Probe and a clip read from JSON fields, activated afterwards
    // (as scene loading does), so that playOnEnable starts it.
    KeyframeAnimation* Make(const char* fieldsJson) {
        GameObject* go = world.CreateGameObject("Popup");
        // Inactive while the components are added and filled: playOnEnable would otherwise start
        // the clip before its keys and duration have been read.
        go->SetActive(false);
        go->AddComponent<Label>();
        go->AddComponent<Probe>();
        auto* clip = go->AddComponent<KeyframeAnimation>();
        const ComponentType* type = TypeRegistry::Global().Find("KeyframeAnimation");
        Json fields = Json::parse(fieldsJson);
        for (auto& [name, value] : fields.items()) {
            // A fresh context for each field, so errors[0] in the failure message belongs to the
            // field being read.
            LoadContext ctx;
            ctx.world = &world;
            const FieldInfo* f = type->FindField(name);
            // An unknown field name gives a null f, and the && then fails the check without
            // calling read. EXPECT does not stop the test, so the remaining fields are still read.
            EXPECT_TRUE(f && f->read(*clip, value, ctx))
                << name << ": " << (ctx.errors.empty() ? "" : ctx.errors[0]);
        }
        go->SetActive(true);
        return clip;
    }
    World world;
};

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(AnimTest, KeysAreInterpolatedLinearlyAndHeldOutsideTheirRange) {
    KeyframeAnimation* clip = Make(R"({
        "durationSeconds": 2,
        "positionKeys": [{"time": 2, "value": [4, 2, 0]}, {"time": 0, "value": [0, 0, 0]},
                         {"time": 1, "value": [0, 2, 0]}],
        "scaleKeys": [{"time": 0.5, "value": [1, 1, 1]}, {"time": 1.5, "value": [3, 3, 3]}],
        "rotationKeys": [{"time": 0, "value": [0, 0, 0]}, {"time": 2, "value": [0, 360, 0]}],
        "alphaKeys": [{"time": 1, "value": 1}, {"time": 2, "value": 0}]
    })");
    Transform& t = clip->transform();
    Label* label = clip->GetComponent<Label>();
    // The position keys are given out of time order on purpose. At 1.25 s (4 + 16 frames) x is a
    // quarter of the way from 0 to 4, so 1; scale is 0.75 of the way from 1 to 3, so 2.5; and the
    // turn is 225 of 360 degrees. Since 0 and 360 degrees are the same orientation, the samples in
    // between show that the angles themselves are interpolated.
    struct Sample {
        int frames;  // since the previous sample
        Vec3 position, scale, forward;
        float alpha;
    } samples[] = {
        {0, {0, 0, 0}, {1, 1, 1}, {0, 0, 1}, 1},  // Play applies the first values at once
        {4, {0, 0.5f, 0}, {1, 1, 1}, EulerToQuat({0, 45, 0}) * kForward, 1},
        {16, {1, 2, 0}, {2.5f, 2.5f, 2.5f}, EulerToQuat({0, 225, 0}) * kForward, 0.75f},
        {4, {2, 2, 0}, {3, 3, 3}, {-1, 0, 0}, 0.5f},
        {8, {4, 2, 0}, {3, 3, 3}, {0, 0, 1}, 0},  // the end: last keys, a full turn
    };
    for (const Sample& s : samples) {
        Frames(s.frames);
        // Adds the clip time to failures inside ExpectNear, which would otherwise report the same
        // helper line for every sample.
        SCOPED_TRACE(clip->timeSeconds());
        ExpectNear(t.localPosition(), s.position);
        ExpectNear(t.localScale(), s.scale);
        ExpectNear(t.forward(), s.forward);
        EXPECT_NEAR(label->color.a, s.alpha, 0.6f / 255);  // colours pass through 8-bit form
        EXPECT_EQ(label->color.r, 1.f);                    // alpha keys leave the rest alone
    }
    EXPECT_FALSE(clip->isPlaying());
}

TEST_F(AnimTest, EachEventFiresOnceWhenTheClipPassesItsTime) {
    KeyframeAnimation* clip = Make(R"({
        "durationSeconds": 1,
        "events": [{"time": 0.5, "component": "Probe", "method": "Hit"},
                   {"time": 0, "component": "Probe", "method": "Hit"},
                   {"time": 1, "component": "Probe", "method": "Tag", "args": ["end"]}]
    })");
    EXPECT_TRUE(g_calls.empty());  // nothing fires inside Play itself
    // The event at time 0 fires in the first frame after Play, when the clip already stands at
    // 1/16 s; hence the 0.0625 in the log.
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Hit@0.062500"}));
    // Seven frames in all, 0.4375 s: still short of the event at 0.5.
    Frames(6);
    EXPECT_EQ(g_calls.size(), 1u);
    Frames(1);  // the clip reaches 0.5 exactly in this frame
    EXPECT_EQ(g_calls.back(), "Hit@0.500000");
    Frames(8);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Hit@0.062500", "Hit@0.500000", "end"}));
    EXPECT_FALSE(clip->isPlaying());
    // Past the end nothing fires again, neither the last event nor those of a new round.
    Frames(20);
    EXPECT_EQ(g_calls.size(), 3u);
}

TEST_F(AnimTest, LoopingClipsWrapAndFireTheirEventsEveryRound) {
    world.SetMaximumDeltaTime(10);  // so that one frame can cross several rounds
    KeyframeAnimation* clip = Make(R"({
        "durationSeconds": 1, "loop": true,
        "positionKeys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [8, 0, 0]}],
        "events": [{"time": 0, "component": "Probe", "method": "Tag", "args": ["start"]},
                   {"time": 0.75, "component": "Probe", "method": "Tag", "args": ["late"]}]
    })");
    // The second "start" belongs to the wrap at 1 s; the clip then stands 0.25 s into its second
    // round, where x is 0.25 * 8 = 2.
    Frames(20);  // 1.25 s
    EXPECT_EQ(g_calls, (std::vector<std::string>{"start", "late", "start"}));
    EXPECT_FLOAT_EQ(clip->timeSeconds(), 0.25f);
    ExpectNear(clip->transform().localPosition(), {2, 0, 0});
    g_calls.clear();
    // From 1.25 s to 3.75 s the clip passes 1.75, 2, 2.75, 3 and 3.75, which gives the five calls
    // below in time order. The last one lies exactly on the frame's end and still counts.
    world.Frame(2.5f);  // to 3.75 s: three more rounds' worth in one frame
    EXPECT_EQ(g_calls, (std::vector<std::string>{"late", "start", "late", "start", "late"}));
    EXPECT_FLOAT_EQ(clip->timeSeconds(), 0.75f);
    ExpectNear(clip->transform().localPosition(), {6, 0, 0});
    EXPECT_TRUE(clip->isPlaying());
}

TEST_F(AnimTest, AnEventMayDestroyItsOwnObjectOrRestartTheClip) {
    // The floating text pop-up: its clip ends by removing its own object.
    KeyframeAnimation* popup = Make(R"({
        "durationSeconds": 0.5,
        "positionKeys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 1, 0]}],
        "events": [{"time": 0.5, "component": "Probe", "method": "DestroyObject"}]
    })");
    // A Ref tests false once its object is gone, so the test can ask about the object without
    // touching the destroyed clip.
    Ref<GameObject> handle(&popup->gameObject());
    Frames(8);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"DestroyObject"}));
    EXPECT_FALSE(handle);  // gone at the end of that frame

    // Destroyed at once: the later events of that frame do not run.
    g_calls.clear();
    KeyframeAnimation* now = Make(R"({
        "durationSeconds": 1,
        "events": [{"time": 0.25, "component": "Probe", "method": "DestroyNow"},
                   {"time": 0.25, "component": "Probe", "method": "Tag", "args": ["after"]}]
    })");
    Ref<GameObject> nowHandle(&now->gameObject());
    // The event time comes in frame 4; the two further frames show that "after" is not merely
    // delayed.
    Frames(6);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"DestroyNow"}));
    EXPECT_FALSE(nowHandle);

    // Restarting from an event starts a fresh round; the rest of the old one is dropped.
    g_calls.clear();
    KeyframeAnimation* again = Make(R"({
        "durationSeconds": 1,
        "events": [{"time": 0.5, "component": "Probe", "method": "Restart"},
                   {"time": 0.5, "component": "Probe", "method": "Tag", "args": ["dropped"]}]
    })");
    // The first restart comes at frame 8 and sets the clip back to 0, so the second comes 8 frames
    // later. "dropped" shares the time 0.5 with the restart but stands after it in the list, and
    // so is lost in both rounds.
    Frames(8 + 8);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Restart", "Restart"}));
    EXPECT_TRUE(again->isPlaying());
}

TEST_F(AnimTest, StopKeepsValuesAndActivationReplays) {
    KeyframeAnimation* clip = Make(R"({
        "durationSeconds": 1,
        "colorComponent": "Label",
        "colorKeys": [{"time": 0, "value": [255, 0, 0, 255]}, {"time": 1, "value": [0, 0, 255, 255]}]
    })");
    Label* label = clip->GetComponent<Label>();
    Frames(8);
    clip->Stop();
    Color held = label->color;
    // Halfway from red to blue, the red channel is about 0.5; one 8-bit step of tolerance covers
    // the rounding.
    EXPECT_NEAR(held.r, 0.5f, 1.f / 255);
    Frames(8);
    // Compared exactly, unlike above: a stopped clip must not write the colour again at all.
    EXPECT_EQ(label->color, held);
    EXPECT_FALSE(clip->isPlaying());
    clip->gameObject().SetActive(false);
    clip->gameObject().SetActive(true);  // playOnEnable: from the start again
    EXPECT_TRUE(clip->isPlaying());
    // Checked without a frame in between, so activation itself must apply the first key. The JSON
    // gives channels from 0 to 255, the Color holds them from 0 to 1.
    EXPECT_EQ(label->color, (Color{1, 0, 0, 1}));
    clip->playOnEnable = false;
    clip->gameObject().SetActive(false);
    clip->gameObject().SetActive(true);
    EXPECT_FALSE(clip->isPlaying());
}

// The object carries no Probe or Label. The event cases therefore depend on the registry alone for
// component names, methods and argument counts, and the alpha keys further down find no colour to
// fade.
TEST_F(AnimTest, BadClipDataGetsAClearError) {
    const ComponentType* type = TypeRegistry::Global().Find("KeyframeAnimation");
    GameObject* go = world.CreateGameObject("Bad");
    auto* clip = go->AddComponent<KeyframeAnimation>();
    struct Case {
        const char* field;
        const char* json;
        const char* message;
    } cases[] = {
        {"events", R"([{"time": 1, "component": "Nobody", "method": "Hit"}])",
         "unknown component Nobody"},
        {"events", R"([{"time": 1, "component": "Probe", "method": "Fly"}])",
         "unknown operation Probe.Fly"},
        {"events", R"([{"time": 1, "component": "Probe", "method": "Tag"}])",
         "takes 1 argument(s), got 0"},
        {"events", R"([{"time": -1, "component": "Probe", "method": "Hit"}])", "event time >= 0"},
        {"events", R"([{"component": "Probe", "method": "Hit"}])", "expected an event"},
        {"positionKeys", R"([{"time": 0, "value": [1, 2]}])", "expected"},
        {"positionKeys", R"([{"time": -0.5, "value": [1, 2, 3]}])", "key time >= 0"},
        {"alphaKeys", R"([{"time": 0}])", "expected a key"},
        {"colorKeys", R"([{"time": 0, "value": "blue"}])", "colour"},
    };
    for (const Case& c : cases) {
        LoadContext ctx;
        EXPECT_FALSE(type->FindField(c.field)->read(*clip, Json::parse(c.json), ctx)) << c.json;
        // ASSERT here, because the next line reads errors[0], which must exist.
        ASSERT_FALSE(ctx.errors.empty()) << c.json;
        EXPECT_NE(ctx.errors[0].find(c.message), std::string::npos) << ctx.errors[0];
    }

    // Two faults are provoked while the log is captured: a duration of 0, which keeps Play from
    // starting, and alpha keys without a target. Exactly two lines are expected, so the second
    // fault must be reported once and not again in each of the three frames.
    Log::StartCapture(true);
    clip->durationSeconds = 0;
    clip->Play();
    EXPECT_FALSE(clip->isPlaying());
    clip->durationSeconds = 1;
    clip->alphaKeys = {{0, 0.5f}};  // no colour target on this object: said once, no crash
    clip->Play();
    Frames(3);
    auto lines = Log::TakeCaptured();
    Log::StopCapture();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].text.find("durationSeconds"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[1].text.find("no component with a colour field"), std::string::npos)
        << lines[1].text;
}

}  // namespace
