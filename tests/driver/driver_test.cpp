/*
 * Drives the text command interface as a script would: command lines go in through a stream and
 * the answers come back as lines to compare. RunScript and Lines turn that exchange into strings,
 * while the parse tests call the line, value and safe-area parsers directly. Each driver works on
 * a World owned by its test, but the current settings, the component registry, the asset root and
 * Input are shared by the whole process, so tests set up the ones they rely on. The rules under
 * test are one answer line per command, no change from a refused command, and a run that goes on
 * after an ordinary error but ends at quit or a fatal one.
 */
#include "apps/floe/driver.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/input/input.hpp"
#include "engine/settings/settings.hpp"
#include "engine/ui/ui.hpp"
#include "game/boot.hpp"

using namespace floe;

namespace {

TEST(DriverParse, SplitsArgumentsAndKeepsTheRestForValues) {
    // rest is the raw text after the second argument, so a value with spaces survives: args cuts
    // [1, 2, 3] into three pieces while rest keeps it whole. A quoted path loses its quotes, but
    // the quotes of a value stay, so that it can still be read as a JSON string.
    struct Case {
        const char* line;
        const char* name;
        std::vector<std::string> args;
        const char* rest;
    } cases[] = {
        {"frames 10", "frames", {"10"}, ""},
        {"  get /A/B Comp.field  ", "get", {"/A/B", "Comp.field"}, ""},
        {"set /A Comp.list [1, 2, 3]", "set", {"/A", "Comp.list", "[1,", "2,", "3]"}, "[1, 2, 3]"},
        {"set \"/With Space\" Text.text \"two words\"",
         "set",
         {"/With Space", "Text.text", "\"two words\""},
         "\"two words\""},
        {"# a comment", "", {}, ""},
        {"", "", {}, ""},
    };
    for (auto& c : cases) {
        DriverCommand cmd;
        std::string err;
        // Blank lines and comments parse with success and give an empty name, so a caller must
        // look at the name before it executes the command.
        ASSERT_TRUE(ParseCommandLine(c.line, cmd, err)) << c.line;
        EXPECT_EQ(cmd.name, c.name) << c.line;
        EXPECT_EQ(cmd.args, c.args) << c.line;
        EXPECT_EQ(cmd.rest, c.rest) << c.line;
    }
    DriverCommand cmd;
    std::string err;
    // A quote that is never closed is a parse failure, not an argument that runs to the end of the
    // line.
    EXPECT_FALSE(ParseCommandLine("get \"/open", cmd, err));
}

TEST(DriverParse, LooseValuesAreJsonOrText) {
    EXPECT_EQ(ParseLooseValue("5"), Json(5));
    EXPECT_EQ(ParseLooseValue("[1,2]"), Json::array({1, 2}));
    // Text that is not JSON is taken as a plain string, so a single word needs no quotes. Quotes
    // help where the text would read as something else: "5" in quotes is a string, a bare 5 a
    // number.
    EXPECT_EQ(ParseLooseValue("hello"), Json("hello"));
    EXPECT_EQ(ParseLooseValue("\"quoted\""), Json("quoted"));
}

// Run returns when its input ends, so a test can hand several scripts to one driver in turn, and
// the world keeps what the earlier ones did. The result of Run is dropped here; a test that needs
// it calls Run itself.
std::string RunScript(Driver& d, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    d.Run(in, out);
    return out.str();
}

TEST(Driver, MalformedCommandsAnswerWithAnErrorAndTheRunGoesOn) {
    World world;
    // Puts a fresh store in place of the shared one, so that nothing an earlier test stored can
    // turn up in the dump.
    SetCurrentSettings(std::make_unique<MemorySettingsStore>());
    Driver d(world, {});
    // Twelve commands go in and eleven answers come out: eight errors, then the good store set,
    // the dump and quit. The frames 1 after quit must give no line.
    std::string out = RunScript(d,
                                "frames\n"
                                "frames -3\n"
                                "seconds nan\n"
                                "get /Nowhere Text.text\n"
                                "set /Nowhere X.y 1\n"
                                "call\n"
                                "bogus 1 2\n"
                                "store set k int 1.5\n"
                                "store set k int 7\n"
                                "store dump\n"
                                "quit\n"
                                "frames 1\n");
    std::istringstream lines(out);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line)) got.push_back(line);
    ASSERT_EQ(got.size(), 11u) << out;
    // rfind from position 0 can match only at the very start, so this tests for a prefix. The size
    // check above has to come first, because it stops the test before a missing line is indexed.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(got[static_cast<size_t>(i)].rfind("error: ", 0), 0u)
            << got[static_cast<size_t>(i)];
    EXPECT_EQ(got[8], "ok");
    EXPECT_NE(got[9].find("\"value\":7"), std::string::npos) << got[9];
    EXPECT_EQ(got[10], "ok");  // quit; nothing after it runs
}

TEST(Driver, GetSetAndCallReachFieldsAndOperations) {
    World world;
    RegisterAllComponents();
    GameObject* go = world.CreateGameObject("Thing");
    go->AddComponent<Text>();
    Driver d(world, {});
    // The value of set runs to the end of the line, so hello there needs no quotes.
    std::string out = RunScript(d,
                                "set /Thing Text.text hello there\n"
                                "get /Thing Text.text\n"
                                "call /Thing Text.SetText \"again\"\n"
                                "get /Thing Text.text\n"
                                "set /Thing Transform.position [1, 2, 3]\n"
                                "get /Thing Transform.position\n"
                                "get /Thing Text.nope\n"
                                "find Text\n");
    EXPECT_NE(out.find("\"hello there\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"again\""), std::string::npos) << out;
    // The whole numbers were stored as floats, so they come back with a decimal part, in JSON
    // without spaces.
    EXPECT_NE(out.find("[1.0,2.0,3.0]"), std::string::npos) << out;
    EXPECT_NE(out.find("error: get: Text has no field nope"), std::string::npos) << out;
    EXPECT_NE(out.find("[\"/Thing\"]"), std::string::npos) << out;
}

// getline gives no extra empty line after the last newline, so the size of the result is the
// number of answers.
std::vector<std::string> Lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every command answers with exactly one line; these must answer an error and change nothing.
TEST(Driver, RefusedCommandsAnswerOneErrorAndChangeNothing) {
    World world;
    RegisterAllComponents();
    GameObject* thing = world.CreateGameObject("Thing");
    Text* text = thing->AddComponent<Text>();
    // The position here and moneyCount below get known values, so the checks after the loop would
    // show a refused command that still wrote something.
    thing->transform().SetPosition({1, 2, 3});
    auto store = std::make_unique<MemorySettingsStore>();
    store->SetInt("moneyCount", 9);
    // The store is filled before this line because its ownership passes on here and the local
    // pointer must not be used afterwards.
    SetCurrentSettings(std::move(store));
    Driver d(world, {});
    // A single path component of 5000 characters is far beyond the 255 bytes that common file
    // systems allow for a name, so the path cannot be opened.
    const std::string tooLong = "/tmp/" + std::string(5000, 'x') + "/settings.db";
    struct Case {
        // A std::string, unlike mustMention, because two of the lines are put together at run time
        // from TempDir and tooLong.
        std::string line;
        const char* mustMention;
    };
    // 1e39 is beyond the largest finite float, about 3.4e38. 4294967296 is 2 to the power of 32,
    // one more than the largest unsigned 32-bit value.
    const Case cases[] = {
        {"scene x", "usage: scene"},
        {"log x", "usage: log"},
        {"quit now", "usage: quit"},
        {"boot twice", "usage: boot"},
        {"goto /Thing 1e39 0 0", "float range"},
        {"goto /Thing 0 -1e39 0", "float range"},
        {"goto /Thing 0 0 inf", "float range"},
        {"set /Thing Transform.position [0, 1e39, 0]", "float range"},
        {"set /Thing Text.fontSize 1e39", "float range"},
        {"save /dev/null", "/dev/null"},
        {"save " + testing::TempDir(), "not a regular file"},
        {"save " + tooLong, "cannot"},
        {"seed -1", "whole number"},
        {"seed 4294967296", "whole number"},
        {"seed 1.5", "whole number"},
        {"seed", "usage: seed N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::vector<std::string> answer = Lines(RunScript(d, c.line + "\n"));
        ASSERT_EQ(answer.size(), 1u);
        // The expected prefix is built from the line itself: goto /Thing 0 0 inf must answer with
        // "error: goto: ". For a bare seed, find returns npos and substr then takes the whole
        // line.
        const std::string name = c.line.substr(0, c.line.find(' '));
        EXPECT_EQ(answer[0].rfind("error: " + name + ": ", 0), 0u) << answer[0];
        EXPECT_NE(answer[0].find(c.mustMention), std::string::npos) << answer[0];
    }
    EXPECT_EQ(thing->transform().position(), Vec3(1, 2, 3));
    // No command here sets a font size with success, so 36 is the value the component started
    // with.
    EXPECT_EQ(text->fontSize, 36.f);
    EXPECT_EQ(CurrentSettings().GetInt("moneyCount"), 9) << "a refused save keeps the store";

    // The same driver goes on after all the refusals. help packs its lines into one JSON array,
    // which keeps it to a single answer line.
    const std::vector<std::string> help = Lines(RunScript(d, "help\nseed 42\n"));
    ASSERT_EQ(help.size(), 2u);
    const Json lines = Json::parse(help[0]);
    ASSERT_TRUE(lines.is_array());
    EXPECT_EQ(lines.size(), Driver::HelpLines().size());
    // quit is expected to be the last entry, so a new help line has to go before it.
    EXPECT_EQ(lines.back(), "quit: end the run");
    EXPECT_EQ(help[1], "ok");
}

// A fatal data error is the answer of the command it happened in: one line, and the run ends.
TEST(Driver, AFatalErrorIsTheOneAnswerOfItsCommandAndEndsTheRun) {
    const std::filesystem::path assets =
        std::filesystem::path(testing::TempDir()) / "driver-fatal-assets";
    std::filesystem::create_directories(assets / "scenes");
    // Bad is listed like Good, so its name is known and the load fails on the unknown component
    // type inside the scene file.
    std::ofstream(assets / "build.json")
        << R"({"scenes": [{"name": "Good", "path": "scenes/good.json"},)"
        << R"( {"name": "Bad", "path": "scenes/bad.json"}]})";
    std::ofstream(assets / "scenes/good.json") << R"({"objects": [{"name": "A"}]})";
    std::ofstream(assets / "scenes/bad.json")
        << R"({"objects": [{"name": "B", "components": [{"type": "NoSuchThing"}]}]})";
    SetAssetRoot(assets.string());
    RegisterAllComponents();
    SetCurrentSettings(std::make_unique<MemorySettingsStore>());
    struct Case {
        const char* script;
        bool queueBadScene;  // a scene load falls due in the next frame
        const char* command;
    };
    // In the first case load itself meets the bad scene. In the second the load is already queued
    // and fails while the frames run, yet frames is the command that has to answer.
    for (const Case c :
         {Case{"load Bad\nscene\n", false, "load"}, Case{"frames 3\nscene\n", true, "frames"}}) {
        SCOPED_TRACE(c.script);
        World world;
        Driver d(world, {});
        // A good load first shows that the assets and the driver work, so the error that follows
        // comes from the bad scene.
        ASSERT_EQ(RunScript(d, "load Good\n"), "ok\n");
        if (c.queueBadScene) world.LoadScene("Bad");
        std::istringstream in(c.script);
        std::ostringstream out;
        // Run returns 1 when a fatal error ended it. The scene command that follows in each script
        // must not be answered, hence the single line below.
        EXPECT_EQ(d.Run(in, out), 1);
        const std::vector<std::string> answer = Lines(out.str());
        ASSERT_EQ(answer.size(), 1u) << out.str();
        EXPECT_EQ(answer[0].rfind(std::string("error: ") + c.command + ": fatal: ", 0), 0u)
            << answer[0];
    }
}

TEST(DriverParse, SafeAreaOptionIsFourNonNegativeNumbers) {
    Vec4 v{-1};
    EXPECT_TRUE(ParseSafeArea("47,0,34,0", v));
    EXPECT_EQ(v, Vec4(47, 0, 34, 0));
    EXPECT_TRUE(ParseSafeArea("0,44.5,21,44.5", v));
    EXPECT_EQ(v, Vec4(0, 44.5f, 21, 44.5f));
    // The texts break the form in different ways: number count, separator, sign, a value that is
    // not finite, letters, or something left over at the end. kept starts at 9 to show that a
    // failed parse leaves the output alone.
    for (const char* bad : {"", "47,0,34", "47,0,34,0,", "47;0;34;0", "-1,0,0,0", "nan,0,0,0",
                            "inf,0,0,0", "a,b,c,d", "47,0,34,0x"}) {
        Vec4 kept{9};
        EXPECT_FALSE(ParseSafeArea(bad, kept)) << bad;
        EXPECT_EQ(kept, Vec4(9)) << bad;
    }
}

// A headless run pretends to be a notched phone: the HUD moves inside the insets, labels report
// where they show; a window decides its screen itself, so its insets go through the host.
TEST(Driver, ScreenAndSafeAreaLayTheHudOutLikeAPhone) {
    World world;
    RegisterAllComponents();
    // Input outlives a test, so it is reset here against leftovers and again at the end for the
    // tests that follow.
    Input::Reset();
    GameObject* canvas = world.CreateGameObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* top = world.CreateGameObject("Top", &canvas->transform());
    auto* rect = top->AddComponent<UIRect>();
    // Anchors at y 1 tie the strip to the top edge over the full width, and the pivot at its own
    // top makes it hang down 100 units from there. Its upper edge therefore shows where the safe
    // area begins.
    rect->anchorMin = {0, 1};
    rect->anchorMax = {1, 1};
    rect->pivot = {0.5f, 1};
    rect->sizeDelta = {0, 100};
    top->AddComponent<Text>()->text = "1";
    Driver d(world, {});
    // The first four commands are good. The last five must each fail: a zero width, three insets
    // instead of four, a negative one, nan, and an extra word.
    std::string out = RunScript(d,
                                "screen 1170 2532\n"
                                "safe-area 141 0 102 0\n"
                                "rect /Canvas/Top\n"
                                "labels\n"
                                "screen 0 640\n"
                                "safe-area 1 2 3\n"
                                "safe-area -1 0 0 0\n"
                                "safe-area nan 0 0 0\n"
                                "labels now\n");
    std::istringstream lines(out);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 9u) << out;
    EXPECT_EQ(got[0], "ok");
    EXPECT_EQ(got[1], "ok");
    Json r = Json::parse(got[2]);
    EXPECT_NEAR(r[1].get<float>(), 141, 1e-3f) << got[2];  // below the notch
    // The side insets are 0, so the strip keeps the full 1170 of the screen.
    EXPECT_NEAR(r[2].get<float>(), 1170, 1e-3f);
    Json labels = Json::parse(got[3]);
    ASSERT_EQ(labels.size(), 1u) << got[3];
    EXPECT_EQ(labels[0]["path"], "/Canvas/Top");
    EXPECT_EQ(labels[0]["world"], false);
    EXPECT_GE(labels[0]["rect"][1].get<float>(), 141);
    for (size_t i = 4; i < got.size(); ++i) EXPECT_EQ(got[i].rfind("error: ", 0), 0u) << got[i];
    EXPECT_EQ(Input::screenSize(), Vec2(1170, 2532));  // the bad commands changed nothing
    EXPECT_EQ(Input::safeAreaMin(), Vec2(0, 141));

    Vec4 toHost{0};
    // Once a host callback is set, safe-area passes the insets to it instead of writing them to
    // Input, and screen is refused.
    d.hostSafeArea = [&](Vec4 insets) { toHost = insets; };
    out = RunScript(d, "screen 360 640\nsafe-area 47 1 34 2\n");
    EXPECT_EQ(out.rfind("error: screen: ", 0), 0u) << out;
    EXPECT_NE(out.find("\nok"), std::string::npos) << out;
    EXPECT_EQ(toHost, Vec4(47, 1, 34, 2));
    EXPECT_EQ(Input::safeAreaMin(), Vec2(0, 141));  // the host applies them on its next frame
    Input::Reset();
}

// Random byte-level mutations of valid command lines never crash the driver.
TEST(DriverFuzz, MutatedCommandLinesAreHandled) {
    World world;
    RegisterAllComponents();
    world.CreateGameObject("Thing")->AddComponent<Text>();
    SetCurrentSettings(std::make_unique<MemorySettingsStore>());
    Driver d(world, {});
    // Each seed is a whole command line, so a few edits often still reach the argument handling of
    // a real command instead of stopping at an unknown name.
    const std::vector<std::string> seeds = {
        "frames 2",
        "seconds 0.05",
        "get /Thing Text.text",
        "set /Thing Text.fontSize 12",
        "call /Thing Text.SetText x",
        "store set a float 1.5",
        "store dump",
        "find Text",
        "goto /Thing 1 2 3",
        "set /Thing Transform.position [1,2]",
        "log",
        "scene",
        "stick 0.5 0.5",
        "touch down",
        "touch up",
        "screenshot /tmp/never.png",
        "screen 390 844",
        "safe-area 47 0 34 0",
        "labels",
    };
    std::mt19937 rng(7);
    const std::string alphabet = " \t\"[]{},.:/-0123456789eEnNaxyz#\\";
    for (int i = 0; i < 3000; ++i) {
        std::string line = seeds[rng() % seeds.size()];
        int edits = 1 + static_cast<int>(rng() % 4);
        // An erase can leave the line empty, and the remainder by its size would then divide by
        // zero.
        for (int e = 0; e < edits && !line.empty(); ++e) {
            size_t pos = rng() % line.size();
            switch (rng() % 3) {
                case 0:
                    line[pos] = alphabet[rng() % alphabet.size()];
                    break;
                case 1:
                    line.erase(pos, 1);
                    break;
                default:
                    line.insert(pos, 1, alphabet[rng() % alphabet.size()]);
                    break;
            }
        }
        if (line.rfind("quit", 0) == 0) continue;
        DriverCommand c;
        std::string err;
        std::ostringstream out;
        // A mutation can put # at the front, which parses as a comment with an empty name and is
        // not executed. The answers are not looked at: the test is that each call returns.
        if (ParseCommandLine(line, c, err) && !c.name.empty()) d.Execute(c, out);
    }
    // Commands such as screen, stick and touch write to the shared Input, so it is cleared for
    // later tests.
    Input::Reset();
    SUCCEED();
}

}  // namespace
