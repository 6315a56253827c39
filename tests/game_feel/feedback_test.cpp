/*
 * Emits game events through Feedback::Emit and checks which sounds, loops, music changes and
 * vibrations the audio service records. Heard() empties that record on each call, so a test calls
 * it first to drop earlier words and again to read only what its own steps caused. Frames() and
 * Seconds() move time on, which matters because repeats within a frame, the carve loop and the
 * coin pitch all depend on it. One table of one-shot events drives the first three tests; the two
 * looping events take an on/off flag and are tested by hand.
 */
#include <algorithm>
#include <functional>

#include "tests/game_feel/feel_fixture.hpp"

using namespace floe;
using namespace floe::test;

namespace {

using FeedbackTest = FeelTest;

struct EventCase {
    const char* event;
    // Takes no arguments, so a row whose event needs one, such as OnCoinPaid, binds it inside its
    // lambda.
    std::function<void()> emit;
    // The bare clip name; the test puts "Play:" in front to match the recorded word.
    const char* sound;
    bool vibrates;
};

const std::vector<EventCase>& Events() {
    // Built on the first call and shared by the tests, which only read it. OnCarving and
    // OnPortFilling are left out because they start and stop loops and would not yield a single
    // "Play:" word.
    static const std::vector<EventCase> cases = {
        {"coin picked", [] { Feedback::Emit(&Feedback::OnCoinPicked); }, "coinPick", false},
        {"coin paid", [] { Feedback::Emit(&Feedback::OnCoinPaid, 0); }, "coinPay", false},
        {"box picked", [] { Feedback::Emit(&Feedback::OnBoxPicked); }, "boxPick", false},
        {"wood sold", [] { Feedback::Emit(&Feedback::OnWoodSold); }, "woodSold", false},
        {"upgrade bought", [] { Feedback::Emit(&Feedback::OnUpgradeBought); }, "upgrade", true},
        {"block landed", [] { Feedback::Emit(&Feedback::OnBlockLanded); }, "blockLand", true},
        {"building finished", [] { Feedback::Emit(&Feedback::OnBuildingFinished); }, "buildingDone",
         true},
        {"island completed", [] { Feedback::Emit(&Feedback::OnIslandCompleted); }, "islandSink",
         false},
        {"level completed", [] { Feedback::Emit(&Feedback::OnLevelCompleted); }, "levelComplete",
         true},
        {"ship horn", [] { Feedback::Emit(&Feedback::OnShipHorn); }, "shipHorn", false},
        {"ship arrived", [] { Feedback::Emit(&Feedback::OnShipArrived); }, "arrive", false},
        {"button tap", [] { Feedback::Emit(&Feedback::OnButtonTap); }, "tap", false},
        {"alert", [] { Feedback::Emit(&Feedback::OnAlert); }, "alert", false},
    };
    return cases;
}

// Compares whole words, so the kind prefix has to be given: "LoopStop:carve", not "carve".
bool Has(const std::vector<std::string>& heard, const std::string& word) {
    return std::find(heard.begin(), heard.end(), word) != heard.end();
}
// Compares only the prefix, since the duration follows it, as in "Vibrate:15".
bool AnyVibration(const std::vector<std::string>& heard) {
    return std::any_of(heard.begin(), heard.end(),
                       [](const std::string& w) { return w.rfind("Vibrate:", 0) == 0; });
}
// Whatever is not a vibration counts, so loop and music words make this true as well.
bool AnySound(const std::vector<std::string>& heard) {
    return std::any_of(heard.begin(), heard.end(),
                       [](const std::string& w) { return w.rfind("Vibrate:", 0) != 0; });
}

TEST_F(FeedbackTest, EachEventPlaysItsSoundAndTheMainOnesVibrate) {
    // Besides checking the music, this empties the record, so the first event below is heard
    // alone.
    EXPECT_EQ(Heard(), Words{"MusicStart:music"});  // the music starts with the game
    for (const EventCase& c : Events()) {
        SCOPED_TRACE(c.event);
        c.emit();
        auto heard = Heard();
        // The sound must come before the vibration in the record.
        EXPECT_EQ(heard.front(), std::string("Play:") + c.sound);
        EXPECT_EQ(AnyVibration(heard), c.vibrates);
        // One word for the sound and one more for a vibration; the exact size rules out stray
        // extras.
        EXPECT_EQ(heard.size(), c.vibrates ? 2u : 1u);
        // Moves on so that no two events of the table share a frame.
        Frames(6);
    }
}

// Each toggle silences only what it names; a restart keeps them (see the panel tests).
TEST_F(FeedbackTest, TogglesSilenceSoundsAndVibrationsIndependently) {
    struct Toggles {
        bool sound, vibration;
    };
    // Both on is the case of the test above, so only the other three pairs are run.
    for (Toggles t : {Toggles{false, true}, Toggles{true, false}, Toggles{false, false}}) {
        SCOPED_TRACE(testing::Message() << "sound " << t.sound << ", vibration " << t.vibration);
        FeelSettings::SetSound(t.sound);
        FeelSettings::SetVibration(t.vibration);
        // Drops what the switching itself recorded, and the loop stops left from the previous
        // round.
        Heard();
        for (const EventCase& c : Events()) {
            SCOPED_TRACE(c.event);
            c.emit();
            auto heard = Heard();
            EXPECT_EQ(AnySound(heard), t.sound);
            EXPECT_EQ(AnyVibration(heard), t.vibration && c.vibrates);
            Frames(6);
        }
        Feedback::Emit(&Feedback::OnCarving, true);
        Feedback::Emit(&Feedback::OnPortFilling, true);
        // With sound off, not even a LoopStart may be recorded, whatever the vibration setting.
        EXPECT_EQ(Heard().empty(), !t.sound);
        // Ends both loops so that the next pair of settings starts without them.
        Feedback::Emit(&Feedback::OnCarving, false);
        Feedback::Emit(&Feedback::OnPortFilling, false);
        Frames(1);
    }
}

TEST_F(FeedbackTest, EmitWithoutAFeedbackDoesNothing) {
    Start("Quiet");
    // Fatal, because with a Feedback present the rest would not test the missing one.
    ASSERT_FALSE(Feedback::instance);
    for (const EventCase& c : Events()) c.emit();
    Feedback::Emit(&Feedback::OnCarving, true);
    // Nothing was drained since Start, so this also shows that the scene began without music.
    EXPECT_EQ(Heard(), Words{});
}

TEST_F(FeedbackTest, CoinPitchRisesAlongThePayInAndStopsAtTheTop) {
    Heard();
    // Pays count coins and returns their pitches in order. Reading the record empties it, so each
    // call returns only its own coins.
    auto payPitches = [&](std::function<void(int)> pay, int count) {
        std::vector<float> pitches;
        for (int i = 0; i < count; ++i) {
            pay(i);
            Frames(6);  // 0.1 s apart, as a pay-in ticks
        }
        for (const AudioEvent& e : Audio::TakeRecord())
            if (e.name == "coinPay") pitches.push_back(e.pitch);
        return pitches;
    };
    // Steps given by the caller.
    auto given = payPitches([](int i) { Feedback::Emit(&Feedback::OnCoinPaid, i); }, 40);
    ASSERT_EQ(given.size(), 40u);
    EXPECT_FLOAT_EQ(given[0], 1.0f);
    // Pitch is 2^(semitones / 12): coin 12 is 6 semitones up, so 2^(6/12), about 1.414. At that
    // rate coin 24 reaches 12 semitones and pitch 2.0, so 40 coins run well past the top.
    EXPECT_NEAR(given[12], std::pow(2.0f, 0.5f),
                1e-4);  // 0.5 semitone a coin: half an octave after 12
    // Equal neighbours count as sorted, so the flat stretch at the top passes.
    EXPECT_TRUE(std::is_sorted(given.begin(), given.end()));
    EXPECT_FLOAT_EQ(given.back(), 2.0f);  // held at the top
    // Steps counted by Feedback: the same ramp, and a pause starts a new one.
    Seconds(1);
    // A step of -1 leaves the counting to Feedback. The 0.1 s between coins must not break the
    // run, while the one-second pauses around it must.
    auto counted = payPitches([](int) { Feedback::Emit(&Feedback::OnCoinPaid, -1); }, 5);
    EXPECT_EQ(counted, std::vector<float>(given.begin(), given.begin() + 5));
    Seconds(1);
    auto again = payPitches([](int) { Feedback::Emit(&Feedback::OnCoinPaid, -1); }, 1);
    EXPECT_EQ(again, std::vector<float>{1.0f});
}

TEST_F(FeedbackTest, TheSameEventInOneFrameIsPlayedOnce) {
    Heard();
    // Three blocks of one throw can land together; a batch sells several boxes at once.
    Feedback::Emit(&Feedback::OnWoodSold);
    // The repeat in the same frame is dropped, but the coin below still plays: the limit is per
    // event, not per frame.
    Feedback::Emit(&Feedback::OnWoodSold);
    Feedback::Emit(&Feedback::OnCoinPicked);
    EXPECT_EQ(Heard(), (Words{"Play:woodSold", "Play:coinPick"}));
    Frames(3);
    Feedback::Emit(&Feedback::OnWoodSold);
    EXPECT_EQ(Heard(), Words{"Play:woodSold"});
    // An island that sinks fills every open slot at once: one landing, one vibration.
    for (int slot = 0; slot < 6; ++slot) Feedback::Emit(&Feedback::OnBlockLanded);
    // Six emits give one sound and one vibration, so the limit covers both.
    EXPECT_EQ(Heard(), (Words{"Play:blockLand", "Vibrate:15"}));
}

TEST_F(FeedbackTest, TheCrunchLastsWhileTheCutterBitesAndStopsByItself) {
    Heard();
    for (int i = 0; i < 30; ++i) {  // the cutter carves every second frame
        // The loop must bridge the frame without a carve; otherwise the record would show repeated
        // starts and stops instead of one LoopStart.
        if (i % 2 == 0) Feedback::Emit(&Feedback::OnCarving, true);
        Frames(1);
    }
    EXPECT_EQ(Heard(), Words{"LoopStart:carve"});
    EXPECT_TRUE(Audio::IsLoopAudible("carve"));
    // The finger lifts: no more carves. The loop ends within the hold time.
    Seconds(0.1f);
    // The last carve came at i = 28, two frames before the loop ended. Six more frames make 8,
    // about 0.13 s, and the sound still holds; the next six make 14, about 0.23 s, and it must
    // have stopped.
    EXPECT_TRUE(Audio::IsLoopAudible("carve"));
    Seconds(0.1f);
    EXPECT_EQ(Heard(), Words{"LoopStop:carve"});
    EXPECT_FALSE(Audio::IsLoopWanted("carve"));
}

TEST_F(FeedbackTest, PortFillingHumsUntilStoppedAndNoLoopOutlivesTheGame) {
    Heard();
    Feedback::Emit(&Feedback::OnPortFilling, true);
    // Far longer than the carve loop would last without a new emit: this one ends only when told
    // to.
    Seconds(2);
    EXPECT_TRUE(Audio::IsLoopAudible("portFill"));
    Feedback::Emit(&Feedback::OnPortFilling, false);
    EXPECT_EQ(Heard(), (Words{"LoopStart:portFill", "LoopStop:portFill"}));

    Feedback::Emit(&Feedback::OnPortFilling, true);
    Feedback::Emit(&Feedback::OnCarving, true);
    Heard();
    // Only the world goes, not the audio service, so the stops can still be read from the record.
    world.reset();  // the game ends mid-fill
    auto heard = Heard();
    // Looked up one by one, so the order in which the loops and the music stop does not matter.
    EXPECT_TRUE(Has(heard, "LoopStop:portFill"));
    EXPECT_TRUE(Has(heard, "LoopStop:carve"));
    EXPECT_TRUE(Has(heard, "MusicStop:music"));
    EXPECT_FALSE(Audio::IsLoopWanted("portFill"));
    EXPECT_FALSE(Feedback::instance);
}

TEST_F(FeedbackTest, SceneHooksAndTheDriverReachTheEventsByName) {
    Heard();
    GameObject* game = world->FindByPath("/Game");
    ASSERT_NE(game, nullptr);
    const ComponentType* type = TypeOf(*game->GetComponent<Feedback>());
    ASSERT_NE(type, nullptr);
    // Scene hooks store method names as text, so renaming one of these breaks scene data without a
    // compile error.
    for (const char* name :
         {"OnCoinPicked", "OnCoinPaid", "OnBoxPicked", "OnWoodSold", "OnUpgradeBought",
          "OnBlockLanded", "OnBuildingFinished", "OnIslandCompleted", "OnLevelCompleted",
          "OnCarving", "OnPortFilling", "OnShipHorn", "OnShipArrived", "OnButtonTap", "OnAlert"})
        EXPECT_NE(type->FindMethod(name), nullptr) << name;
    // An alert hook in scene data, as the exchange building's alertEvent would carry it.
    EventHook hook;
    hook.listeners.push_back({Ref<GameObject>(game), "Feedback", "OnAlert", {}});
    hook.Invoke();
    std::string error;
    // Calls by name with a JSON argument, which must arrive as the int step; a failed call returns
    // false and fills error.
    EXPECT_TRUE(
        type->FindMethod("OnCoinPaid")->call(*game->GetComponent<Feedback>(), {Json(3)}, error))
        << error;
    EXPECT_EQ(Heard(), (Words{"Play:alert", "Play:coinPay"}));
}

}  // namespace
