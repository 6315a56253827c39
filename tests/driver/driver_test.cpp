#include "apps/floe/driver.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "engine/settings/settings.hpp"
#include "engine/ui/ui.hpp"
#include "game/boot.hpp"

using namespace floe;

namespace {

TEST(DriverParse, SplitsArgumentsAndKeepsTheRestForValues) {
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
        ASSERT_TRUE(ParseCommandLine(c.line, cmd, err)) << c.line;
        EXPECT_EQ(cmd.name, c.name) << c.line;
        EXPECT_EQ(cmd.args, c.args) << c.line;
        EXPECT_EQ(cmd.rest, c.rest) << c.line;
    }
    DriverCommand cmd;
    std::string err;
    EXPECT_FALSE(ParseCommandLine("get \"/open", cmd, err));
}

TEST(DriverParse, LooseValuesAreJsonOrText) {
    EXPECT_EQ(ParseLooseValue("5"), Json(5));
    EXPECT_EQ(ParseLooseValue("[1,2]"), Json::array({1, 2}));
    EXPECT_EQ(ParseLooseValue("hello"), Json("hello"));
    EXPECT_EQ(ParseLooseValue("\"quoted\""), Json("quoted"));
}

std::string RunScript(Driver& d, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    d.Run(in, out);
    return out.str();
}

TEST(Driver, MalformedCommandsAnswerWithAnErrorAndTheRunGoesOn) {
    World world;
    SetCurrentSettings(std::make_unique<MemorySettingsStore>());
    Driver d(world, {});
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
    EXPECT_NE(out.find("[1.0,2.0,3.0]"), std::string::npos) << out;
    EXPECT_NE(out.find("error: get: Text has no field nope"), std::string::npos) << out;
    EXPECT_NE(out.find("[\"/Thing\"]"), std::string::npos) << out;
}

// Random byte-level mutations of valid command lines never crash the driver.
TEST(DriverFuzz, MutatedCommandLinesAreHandled) {
    World world;
    RegisterAllComponents();
    world.CreateGameObject("Thing")->AddComponent<Text>();
    SetCurrentSettings(std::make_unique<MemorySettingsStore>());
    Driver d(world, {});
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
    };
    std::mt19937 rng(7);
    const std::string alphabet = " \t\"[]{},.:/-0123456789eEnNaxyz#\\";
    for (int i = 0; i < 3000; ++i) {
        std::string line = seeds[rng() % seeds.size()];
        int edits = 1 + static_cast<int>(rng() % 4);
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
        if (ParseCommandLine(line, c, err) && !c.name.empty()) d.Execute(c, out);
    }
    SUCCEED();
}

}  // namespace
