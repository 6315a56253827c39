/*
 * Checks the JSON data layer through one small component, Holder, whose fields cover many of the
 * value kinds that the loader has to convert. The fixture registers Holder, points the asset root
 * at the test fixtures and applies build.json to a fresh World, so a test can load scenes by name
 * or by path. The tests go from a good scene with references, clones and hooks, through refused
 * files and numbers, to calls by method name and random edits of a valid file. One rule holds for
 * refused scenes: an error is reported and the object count is what it was before.
 */
#include "engine/data/data.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

using namespace floe;

namespace {

// The values skip 2, so mapping a name by its position instead of its value would show: Yellow
// stands at index 2 but is worth 3.
enum class Kind { None = 0, White = 1, Yellow = 3 };

class Holder : public Component {
  public:
    FLOE_COMPONENT(Holder)
    int count = 0;
    float speed = 0;
    std::string label;
    Ref<Holder> other;
    // Expected to name the very component it sits in, also in a clone or a placed instance, which
    // shows that references inside a copied tree are remapped.
    Ref<Holder> self;
    Prefab coin;
    LayerMask mask;
    Color32 tint;
    Kind kind = Kind::None;
    std::vector<int> list;
    EventHook onFire;
    // Not listed in Describe, so field data does not reach it and it counts real Awake calls.
    int awakeCount = 0;
    void Awake() override { ++awakeCount; }
    void Add(int n) { count += n; }
    static void Describe(TypeBuilder<Holder>& t) {
        t.Field("count", &Holder::count)
            .Field("speed", &Holder::speed)
            .Field("label", &Holder::label);
        t.Field("other", &Holder::other).Field("self", &Holder::self).Field("coin", &Holder::coin);
        t.Field("mask", &Holder::mask).Field("tint", &Holder::tint).Field("kind", &Holder::kind);
        t.Field("list", &Holder::list).Field("onFire", &Holder::onFire);
        t.Method("Add", &Holder::Add);
    }
};

}  // namespace

// An explicit specialization must be declared in a namespace that encloses the template, so the
// unnamed namespace is closed here and reopened below.
template <>
struct floe::EnumNames<Kind> {
    static constexpr std::array<std::pair<const char*, int>, 3> entries{
        {{"None", 0}, {"White", 1}, {"Yellow", 3}}};
};

namespace {

class DataTest : public ::testing::Test {
  protected:
    // Holder is registered before any scene is read, since scenes name it by type. If the build
    // file fails to load, ASSERT_TRUE leaves SetUp at once and GoogleTest skips the test body.
    void SetUp() override {
        TypeRegistry::Global().Add<Holder>();
        SetAssetRoot(std::string(FLOE_SOURCE_DIR) + "/tests/data/fixtures");
        BuildSettings s;
        std::string err;
        ASSERT_TRUE(LoadBuildSettings("build.json", s, err)) << err;
        ApplyBuildSettings(world, s);
        Log::StartCapture(true);
    }
    void TearDown() override { Log::StopCapture(); }
    World world;
};

TEST_F(DataTest, LoadsFieldsReferencesTemplatesAndHooks) {
    // LoadScene only queues the load; the next call carries it out at once, so no frame has to
    // run.
    world.LoadScene("Good");
    world.ApplyPendingSceneLoad();
    ASSERT_FALSE(world.failed()) << world.failure();
    GameObject* a = world.FindByPath("/A");
    ASSERT_NE(a, nullptr);
    Holder* h = a->GetComponent<Holder>();
    EXPECT_EQ(h->count, 7);
    EXPECT_FLOAT_EQ(h->speed, 2.5f);
    EXPECT_EQ(h->label, "hi");
    EXPECT_EQ(h->other->gameObject().name(), "B");
    EXPECT_TRUE(h->mask.Contains(2));
    EXPECT_EQ(h->tint, (Color32{255, 128, 0, 128}));
    EXPECT_EQ(h->kind, Kind::Yellow);
    EXPECT_EQ(h->list, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a->layer(), 2);
    EXPECT_EQ(a->transform().position(), Vec3(1, 2, 3));
    EXPECT_EQ(h->awakeCount, 1);

    GameObject* placed = world.FindByPath("/B/PlacedCoin");
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetComponent<Holder>()->count, 3);  // instance override
    EXPECT_EQ(placed->GetComponent<Holder>()->self.Get(), placed->GetComponent<Holder>());

    // The test adds no listener itself, so a count of 5 on B shows that loading bound the hook to
    // its target.
    h->onFire.Invoke();
    EXPECT_EQ(h->other->count, 5);

    // Two clones, so that a self reference shared between them or left on the template fails a
    // check.
    GameObject* c1 = Instantiate(h->coin);
    GameObject* c2 = Instantiate(h->coin);
    ASSERT_TRUE(c1 && c2);
    EXPECT_EQ(c1->GetComponent<Holder>()->self.Get(), c1->GetComponent<Holder>());
    EXPECT_EQ(c2->GetComponent<Holder>()->self.Get(), c2->GetComponent<Holder>());
    EXPECT_EQ(c1->GetComponent<Holder>()->awakeCount, 1);  // woke inside the clone call
    EXPECT_TRUE(c1->CompareTag("Money"));

    const FieldInfo* f = FindField(*h, "other");
    ASSERT_NE(f, nullptr);
    // A reference is written as the path of its target, not as a nested object.
    EXPECT_EQ(f->write(*h), Json("/B"));
}

TEST_F(DataTest, BadFilesGiveOneClearErrorAndLeaveNothing) {
    // The file name serves twice: it is the path to load and a text that the first error must
    // contain.
    struct Case {
        const char* file;
        const char* mustMention;
    } cases[] = {
        {"scenes/wrong_type.json", "Holder.count: expected an int"},
        {"scenes/unknown_component.json", "unknown component \"NoSuchThing\""},
        {"scenes/dangling.json", "dangling reference"},
        {"scenes/unknown_field.json", "has no field nope"},
        {"scenes/invalid.json", "invalid JSON"},
        {"scenes/missing.json", "cannot read"},
    };
    for (auto& c : cases) {
        std::vector<std::string> errors;
        // Taken anew for each file: a load that fails halfway must also remove the objects it had
        // already made.
        size_t before = world.objectCount();
        EXPECT_FALSE(LoadSceneFile(world, c.file, errors)) << c.file;
        ASSERT_FALSE(errors.empty()) << c.file;
        EXPECT_NE(errors.front().find(c.mustMention), std::string::npos) << errors.front();
        EXPECT_NE(errors.front().find(c.file), std::string::npos) << errors.front();
        EXPECT_EQ(world.objectCount(), before) << c.file;
    }
}

// Numbers that a float cannot hold would load as infinity: they are refused like any bad value.
TEST_F(DataTest, NumbersBeyondTheFloatRangeAreRefused) {
    // The largest finite float is about 3.4028e38, so 3.4e38 loads and -3.5e38 does not. 1e400 is
    // beyond even a double and is refused while the JSON is parsed. -1e-50 is too small for a
    // float but rounds to zero, not to infinity, so it loads.
    struct Case {
        const char* object;       // the JSON of one object
        const char* mustMention;  // empty: the scene loads
    } cases[] = {
        {R"({"name": "X", "components": [{"type": "Holder", "speed": 1e39}]})", "Holder.speed"},
        {R"({"name": "X", "components": [{"type": "Holder", "speed": -3.5e38}]})", "Holder.speed"},
        {R"({"name": "X", "components": [{"type": "Holder", "speed": 1e400}]})", "overflow"},
        {R"({"name": "X", "position": [0, 1e39, 0]})", "position"},
        {R"({"name": "X", "scale": [1, 1, -4e38]})", "scale"},
        {R"({"name": "X", "components": [{"type": "Holder", "speed": 3.4e38}]})", ""},
        {R"({"name": "X", "components": [{"type": "Holder", "speed": -1e-50}]})", ""},
    };
    const std::string path = testing::TempDir() + "/numbers_scene.json";
    for (auto& c : cases) {
        SCOPED_TRACE(c.object);
        // The temporary stream is destroyed at the end of this statement, which closes the file
        // before the loader reads it.
        std::ofstream(path) << R"({"objects": [)" << c.object << "]}";
        std::vector<std::string> errors;
        // Scenes that load stay in the world, so the count is read again in each round.
        const size_t before = world.objectCount();
        const bool loaded = LoadSceneFile(world, path, errors);
        if (*c.mustMention == '\0') {
            EXPECT_TRUE(loaded) << (errors.empty() ? "" : errors.front());
            continue;
        }
        EXPECT_FALSE(loaded);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.front().find(c.mustMention), std::string::npos) << errors.front();
        EXPECT_TRUE(errors.front().find("float range") != std::string::npos ||
                    errors.front().find("invalid JSON") != std::string::npos)
            << errors.front();
        EXPECT_EQ(world.objectCount(), before);
    }
    // The physics step of the build settings too.
    const std::string build = testing::TempDir() + "/numbers_build.json";
    std::ofstream(build) << R"({"scenes": [{"name": "Good", "path": "scenes/good.json"}],)"
                         << R"( "fixedDeltaTime": 1e39})";
    BuildSettings s;
    std::string err;
    EXPECT_FALSE(LoadBuildSettings(build, s, err));
    EXPECT_NE(err.find("fixedDeltaTime"), std::string::npos) << err;
}

TEST_F(DataTest, MethodsCallableByNameWithCheckedArguments) {
    Holder* h = world.CreateGameObject("H")->AddComponent<Holder>();
    const MethodInfo* m = TypeOf(*h)->FindMethod("Add");
    ASSERT_NE(m, nullptr);
    std::string err;
    // The arguments are checked before the method runs: "x" is no int and the empty list lacks n,
    // so both calls return false and count stays at 4.
    EXPECT_TRUE(m->call(*h, {Json(4)}, err));
    EXPECT_EQ(h->count, 4);
    EXPECT_FALSE(m->call(*h, {Json("x")}, err));
    EXPECT_FALSE(m->call(*h, {}, err));
    EXPECT_EQ(h->count, 4);
}

}  // namespace

namespace {

// Random mutations of a valid scene never crash the loader and never leave objects behind.
TEST_F(DataTest, MutatedScenesAreRejectedCleanly) {
    std::string text;
    ASSERT_TRUE(ReadTextFile(AssetPath("scenes/good.json"), text));
    // The seed is fixed, so each run makes the same 400 files and a failure can be repeated.
    std::mt19937 rng(11);
    // JSON punctuation, digits and the letters of true, false and null, so that edits often give
    // nearly valid text instead of plain noise.
    const std::string alphabet = "{}[]\",:0123456789.-etrufalsn#ab \n";
    std::string dir = std::string(FLOE_SOURCE_DIR) + "/build";
    for (int i = 0; i < 400; ++i) {
        std::string m = text;
        int edits = 1 + static_cast<int>(rng() % 6);
        // Erasing can empty the text, and taking a remainder by its size would then divide by
        // zero.
        for (int e = 0; e < edits && !m.empty(); ++e) {
            size_t pos = rng() % m.size();
            switch (rng() % 3) {
                case 0:
                    m[pos] = alphabet[rng() % alphabet.size()];
                    break;
                case 1:
                    m.erase(pos, 1 + rng() % 3);
                    break;
                default:
                    m.insert(pos, 1, alphabet[rng() % alphabet.size()]);
                    break;
            }
        }
        std::string path = testing::TempDir() + "/mutated_scene.json";
        {
            // The inner block closes the stream, so the whole text is in the file before it is
            // loaded.
            std::ofstream out(path);
            out << m;
        }
        World w;
        BuildSettings s;
        std::string err;
        ASSERT_TRUE(LoadBuildSettings("build.json", s, err));
        ApplyBuildSettings(w, s);
        std::vector<std::string> errors;
        bool ok = LoadSceneFile(w, path, errors);
        // Some edits leave a valid scene, such as one digit changed for another, so success is
        // allowed and only refusals are checked.
        if (!ok) {
            EXPECT_FALSE(errors.empty());
            EXPECT_EQ(w.objectCount(), 0u);
        }
    }
}

}  // namespace
