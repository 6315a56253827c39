/*
 * Drives the static Audio interface and checks the events it records, mostly on the silent
 * backend, so no sound hardware is needed. Requests for sounds, loops, music and vibration pass
 * through the toggles, pause and suspend states, and what comes out is read back as short words. A
 * loop or track can be wanted without being audible, and many tests turn on that difference. The
 * last tests switch to OpenAL through an environment variable that has to be set before Init.
 * Reading the record or the captured log empties it, so each check sees just what happened since
 * the previous one.
 */
#include "engine/audio/audio.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/core/core.hpp"

using namespace floe;
using Kind = AudioEvent::Kind;

namespace {

// Audio and Log keep global state, so the fixture resets both around each test; otherwise a
// toggle, a loop or a track left by one test would change the next.
class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Audio::Shutdown();
        Log::StartCapture(true);
    }
    void TearDown() override {
        Audio::Shutdown();
        Log::StopCapture();
        // The environment belongs to the whole process, so a driver chosen by one test has to be
        // removed before another initialises audio.
        unsetenv("ALSOFT_DRIVERS");
    }
    // The record as "Kind:name" words, and cleared.
    static std::vector<std::string> Take() {
        std::vector<std::string> out;
        for (const AudioEvent& e : Audio::TakeRecord()) {
            const char* k = "";
            switch (e.kind) {
                case Kind::Play:
                    k = "Play";
                    break;
                case Kind::LoopStart:
                    k = "LoopStart";
                    break;
                case Kind::LoopStop:
                    k = "LoopStop";
                    break;
                case Kind::MusicStart:
                    k = "MusicStart";
                    break;
                case Kind::MusicStop:
                    k = "MusicStop";
                    break;
                case Kind::Vibrate:
                    k = "Vibrate";
                    break;
            }
            // A vibration is told by its duration instead of a name: 40 milliseconds become
            // "Vibrate:40", while a one-shot becomes "Play:tap".
            out.push_back(std::string(k) + ":" +
                          (e.kind == Kind::Vibrate ? std::to_string(e.milliseconds) : e.name));
        }
        return out;
    }
    // Takes the captured lines, so a second call counts only newer ones. Lines of other levels are
    // not counted but are dropped as well.
    static int Warnings() {
        int n = 0;
        for (const auto& line : Log::TakeCaptured()) n += line.level == Log::Level::Warning;
        return n;
    }
    using Words = std::vector<std::string>;
};

// A short valid score shared by the tests that need a defined track; they check its state and
// events, not its notes.
constexpr const char* kTune = "tempo 100\nlength 4\nbass 0 1 C2 G2 C2 G2";

TEST_F(AudioTest, SilentBackendRecordsNameVolumePitchAndGameTime) {
    EXPECT_EQ(Audio::backend(), AudioBackendKind::Silent);
    EXPECT_EQ(Audio::ContextState(), "none");
    Audio::Play("coinPick", 0.5f, 1.25f);  // no world yet: time 0
    World world;
    // Thirty frames of 1/60 s bring the game time to 0.5 s. The steps are floats and add up with
    // rounding, hence the tolerance in the check below.
    for (int i = 0; i < 30; ++i) world.Frame(1 / 60.f);
    Audio::Play("tap");
    auto rec = Audio::TakeRecord();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].kind, Kind::Play);
    EXPECT_EQ(rec[0].name, "coinPick");
    EXPECT_FLOAT_EQ(rec[0].volume, 0.5f);
    EXPECT_FLOAT_EQ(rec[0].pitch, 1.25f);
    EXPECT_DOUBLE_EQ(rec[0].timeSeconds, 0.0);
    EXPECT_EQ(rec[1].name, "tap");
    EXPECT_FLOAT_EQ(rec[1].volume, 1.0f);
    EXPECT_NEAR(rec[1].timeSeconds, 0.5, 1e-4);
    // TakeRecord above has already emptied the record.
    EXPECT_TRUE(Audio::record().empty());
}

TEST_F(AudioTest, VolumeAndPitchAreClampedAndNonFiniteReadsAsDefault) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float volume, pitch, wantVolume, wantPitch;
    };
    // Volume is held to 0..1 and pitch to 0.25..4. Values that are not finite become the default 1
    // instead of the nearest bound: a pitch of minus infinity gives 1, where clamping would give
    // 0.25.
    const Case cases[] = {{2, 10, 1, 4},
                          {-1, 0, 0, 0.25f},
                          {nan, nan, 1, 1},
                          {inf, -inf, 1, 1},
                          {0.3f, 0.5f, 0.3f, 0.5f}};
    for (const Case& c : cases) {
        Audio::Play("tap", c.volume, c.pitch);
        auto rec = Audio::TakeRecord();
        ASSERT_EQ(rec.size(), 1u);
        EXPECT_FLOAT_EQ(rec[0].volume, c.wantVolume);
        EXPECT_FLOAT_EQ(rec[0].pitch, c.wantPitch);
    }
}

TEST_F(AudioTest, UnknownSoundsAreWarnedOnceAndNotRecorded) {
    Audio::Play("kaboom");
    Audio::Play("kaboom");
    Audio::StartLoop("hum");
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(Audio::IsLoopWanted("hum"));
    // One warning for "kaboom", although it was played twice, and one for "hum".
    EXPECT_EQ(Warnings(), 2);
    EXPECT_TRUE(Audio::IsKnownSound("carve"));
    EXPECT_FALSE(Audio::IsKnownSound("music"));
}

// Muting separates what is wanted from what is heard: a loop asked for while muted is remembered
// and starts when sound returns, whereas a one-shot asked for while muted is lost.
TEST_F(AudioTest, SoundToggleMutesOneShotsAndLoopsAndBringsWantedLoopsBack) {
    Audio::SetSoundEnabled(false);
    Audio::Play("coinPick");
    Audio::StartLoop("carve");
    EXPECT_EQ(Take(), Words{});
    EXPECT_TRUE(Audio::IsLoopWanted("carve"));
    EXPECT_FALSE(Audio::IsLoopAudible("carve"));

    Audio::SetSoundEnabled(true);  // still cutting: the crunch starts now
    EXPECT_EQ(Take(), Words{"LoopStart:carve"});
    EXPECT_TRUE(Audio::IsLoopAudible("carve"));
    Audio::StartLoop("carve", 0.5f);  // re-aimed, not restarted
    EXPECT_EQ(Take(), Words{});
    Audio::SetSoundEnabled(false);
    EXPECT_EQ(Take(), Words{"LoopStop:carve"});
    Audio::StopLoop("carve");  // stopped while muted: nothing to hear, nothing recorded
    Audio::SetSoundEnabled(true);
    EXPECT_EQ(Take(), Words{});
    // Stopping while muted must clear the wish itself, or turning sound on again would start a
    // loop for something that has ended.
    EXPECT_FALSE(Audio::IsLoopWanted("carve"));
}

TEST_F(AudioTest, PauseHoldsLoopsButNotMusicOrOneShots) {
    ASSERT_TRUE(Audio::DefineMusic("tune", kTune));
    Audio::StartMusic("tune", 0.6f);
    Audio::StartLoop("portFill");
    EXPECT_EQ(Take(), (Words{"MusicStart:tune", "LoopStart:portFill"}));
    Audio::SetPaused(true);
    Audio::Play("tap");  // the pause panel still answers
    Audio::StartLoop("carve");
    // The carve loop asked for during the pause leaves no event yet; it is just remembered.
    EXPECT_EQ(Take(), (Words{"LoopStop:portFill", "Play:tap"}));
    EXPECT_TRUE(Audio::IsMusicAudible());
    Audio::SetPaused(false);
    // Both wanted loops start on resume, carve first although portFill was asked for earlier. The
    // comparison depends on this order.
    EXPECT_EQ(Take(), (Words{"LoopStart:carve", "LoopStart:portFill"}));
}

TEST_F(AudioTest, MusicFollowsItsToggleAndTracksMustBeDefined) {
    Audio::StartMusic("tune");  // not defined yet
    EXPECT_EQ(Warnings(), 1);
    EXPECT_EQ(Audio::musicTrack(), "");
    // A score that does not parse is refused with an error giving the track and the line, counted
    // from 1: the bad note stands in the second line. The warning before it was already taken by
    // Warnings, so one line is left.
    EXPECT_FALSE(Audio::DefineMusic("tune", "length 4\nbell 0 1 Q4"));
    auto lines = Log::TakeCaptured();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, Log::Level::Error);
    EXPECT_NE(lines[0].text.find("music \"tune\": line 2: bad note"), std::string::npos)
        << lines[0].text;

    ASSERT_TRUE(Audio::DefineMusic("tune", kTune));
    Audio::SetMusicEnabled(false);
    Audio::StartMusic("tune");
    EXPECT_EQ(Take(), Words{});
    // The track is remembered while music is off, which lets the toggle start it without another
    // StartMusic.
    EXPECT_EQ(Audio::musicTrack(), "tune");
    Audio::SetMusicEnabled(true);
    Audio::SetSoundEnabled(false);  // sound and music are separate toggles
    EXPECT_EQ(Take(), Words{"MusicStart:tune"});
    ASSERT_TRUE(Audio::DefineMusic("other", kTune));
    Audio::StartMusic("other");
    // The old track stops before the new one starts, so two tracks never overlap in the record.
    EXPECT_EQ(Take(), (Words{"MusicStop:tune", "MusicStart:other"}));
    Audio::StopMusic();
    EXPECT_EQ(Take(), Words{"MusicStop:other"});
    EXPECT_FALSE(Audio::IsMusicAudible());
}

TEST_F(AudioTest, VibrationOnlyWhileOnAndClamped) {
    Audio::Vibrate(40);
    // Durations are clamped to 1..1000 milliseconds, so 0 is recorded as 1 and 100000 as 1000.
    Audio::Vibrate(0);
    Audio::Vibrate(100000);
    Audio::SetSoundEnabled(false);  // vibration does not depend on sound
    Audio::Vibrate(25);
    EXPECT_EQ(Take(), (Words{"Vibrate:40", "Vibrate:1", "Vibrate:1000", "Vibrate:25"}));
    Audio::SetVibrationEnabled(false);
    Audio::Vibrate(40);
    EXPECT_EQ(Take(), Words{});
}

TEST_F(AudioTest, SuspendHoldsEverythingWithoutForgettingIt) {
    ASSERT_TRUE(Audio::DefineMusic("tune", kTune));
    Audio::StartMusic("tune");
    Audio::StartLoop("carve");
    // Drops the two start events, so the checks below see just what suspending causes.
    Take();
    Audio::SetSuspended(true);
    Audio::Play("coinPick");
    EXPECT_EQ(Take(), Words{});
    EXPECT_FALSE(Audio::IsMusicAudible());
    EXPECT_FALSE(Audio::IsLoopAudible("carve"));
    Audio::SetSuspended(false);
    EXPECT_TRUE(Audio::IsMusicAudible());
    EXPECT_TRUE(Audio::IsLoopAudible("carve"));
    // Unlike a pause, which records a LoopStop and a new LoopStart, suspending leaves no events at
    // all. The one-shot played meanwhile is dropped, not delayed.
    EXPECT_EQ(Take(), Words{});  // held, not restarted
}

TEST_F(AudioTest, RecordKeepsTheLatestEventsOnly) {
    // The pitch carries the index of the event, from 1.0 up to 2.499, which stays below the upper
    // clamp of 4 and so comes back unchanged.
    for (int i = 0; i < 1500; ++i) Audio::Play("tap", 1.0f, 1.0f + static_cast<float>(i) / 1000.0f);
    auto rec = Audio::TakeRecord();
    ASSERT_EQ(rec.size(), 1024u);
    EXPECT_FLOAT_EQ(rec.back().pitch, 1.0f + 1499.0f / 1000.0f);
    // Of 1500 events the newest 1024 remain, so the oldest one kept has index 1500 - 1024 = 476.
    EXPECT_FLOAT_EQ(rec.front().pitch, 1.0f + 476.0f / 1000.0f);
}

// Each setting is first moved away from its default, so a value that Shutdown left untouched would
// show. The loop is inaudible here but still wanted, and that wish must go too.
TEST_F(AudioTest, ShutdownRestoresDefaults) {
    Audio::SetSoundEnabled(false);
    Audio::SetMusicEnabled(false);
    Audio::SetVibrationEnabled(false);
    Audio::SetMasterVolume(0.2f);
    Audio::SetPaused(true);
    Audio::StartLoop("carve");
    Audio::Shutdown();
    EXPECT_TRUE(Audio::soundEnabled());
    EXPECT_TRUE(Audio::musicEnabled());
    EXPECT_TRUE(Audio::vibrationEnabled());
    EXPECT_FLOAT_EQ(Audio::masterVolume(), 1.0f);
    EXPECT_FALSE(Audio::paused());
    EXPECT_FALSE(Audio::IsLoopWanted("carve"));
    EXPECT_TRUE(Audio::record().empty());
}

TEST_F(AudioTest, NoSoundDeviceFallsBackToSilentWithOneWarning) {
    // ALSOFT_DRIVERS tells OpenAL Soft which drivers to try; with an unknown name it finds no
    // device.
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    EXPECT_FALSE(Audio::Init(AudioBackendKind::OpenAL));
    // The second attempt fails as well but adds no line to the log, which is why exactly one is
    // expected.
    EXPECT_FALSE(Audio::Init(AudioBackendKind::OpenAL));
    auto lines = Log::TakeCaptured();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, Log::Level::Warning);
    EXPECT_NE(lines[0].text.find("silent"), std::string::npos) << lines[0].text;
    EXPECT_EQ(Audio::backend(), AudioBackendKind::Silent);
    Audio::Play("tap");
    EXPECT_EQ(Take(), Words{"Play:tap"});
}

// With OpenAL's own null device (no sound card needed) the real backend runs every path.
TEST_F(AudioTest, OpenAlBackendPlaysLoopsAndSuspendsOnANullDevice) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    if (!Audio::Init(AudioBackendKind::OpenAL))
        GTEST_SKIP() << "no OpenAL device: the build has no OpenAL, or OpenAL was set up earlier "
                        "in this process";
    EXPECT_EQ(Audio::backend(), AudioBackendKind::OpenAL);
    EXPECT_EQ(Audio::ContextState(), "running");
    ASSERT_TRUE(Audio::DefineMusic("tune", kTune));
    Audio::StartMusic("tune");
    // Plays cycle through the effect names, forty in all. The count further down must still be 40:
    // a request is recorded even when more sounds are asked for than there are voices.
    for (int i = 0; i < 40; ++i)
        Audio::Play(
            EffectNames()[static_cast<size_t>(i) % EffectNames().size()]);  // more than the voices
    Audio::StartLoop("carve");
    Audio::SetMasterVolume(0.5f);
    Audio::SetSuspended(true);
    // Started while suspended, so the backend has to take on a new loop without playing it until
    // the next line.
    Audio::StartLoop("portFill");
    Audio::SetSuspended(false);
    // The playing track is given a new score under the same name, so the backend has to let go of
    // the old music while it is in use.
    ASSERT_TRUE(Audio::DefineMusic(
        "tune", "tempo 90\nlength 2\nbell 0 1 C5 E5"));  // replaced while playing
    Audio::StopLoop("carve");
    Audio::StopMusic();
    auto rec = Audio::TakeRecord();
    EXPECT_EQ(std::count_if(rec.begin(), rec.end(),
                            [](const AudioEvent& e) { return e.kind == Kind::Play; }),
              40);
    Audio::Shutdown();
    EXPECT_EQ(Audio::backend(), AudioBackendKind::Silent);
}

// A gradual start plays what is asked at once and makes the rest a step at a time.
TEST_F(AudioTest, OpenAlBackendStartsGraduallyAndPlaysMeanwhile) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    // The track is defined and started before Init, on the silent backend, and must carry over to
    // OpenAL. The final record shows a single MusicStart, so the change of backend does not
    // announce it again.
    ASSERT_TRUE(Audio::DefineMusic("tune", kTune));
    Audio::StartMusic("tune");
    if (!Audio::Init(AudioBackendKind::OpenAL, AudioClips::Gradually))
        GTEST_SKIP() << "no OpenAL device: the build has no OpenAL, or OpenAL was set up earlier "
                        "in this process";
    Audio::Play("coinPick");  // before its turn
    Audio::StartLoop("carve");
    // Starts at 1 to include the closing call that returns false and ends the loop.
    int calls = 1;
    while (Audio::MakeClips()) ++calls;
    // The two effects asked for above were made at once and may need no call of their own. With 10
    // effects, at least 8 calls must remain; fewer would mean that one call made several clips and
    // held up its frame.
    EXPECT_GE(calls, static_cast<int>(EffectNames().size()) - 2);  // one effect per call at most
    EXPECT_FALSE(Audio::MakeClips());
    EXPECT_TRUE(Audio::IsMusicAudible());
    EXPECT_TRUE(Audio::IsLoopAudible("carve"));
    EXPECT_EQ(Take(), (Words{"MusicStart:tune", "Play:coinPick", "LoopStart:carve"}));
}

}  // namespace
