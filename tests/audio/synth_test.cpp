/*
 * Checks the sound code at two levels: named effects made by SynthesizeEffect, and text scores
 * that ParseMusicScore turns into notes and RenderMusic turns into one looping clip. The clip
 * checks judge samples by peak level, by the jump at the ends and by comparing whole sample
 * arrays, since no one listens to the result. The score tests build on one another: parsing is
 * pinned down to single notes first, then rendering in one go, then MusicRenderer's stepped
 * rendering, which has to match the one-go result sample for sample.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/audio/audio.hpp"

using namespace floe;

namespace {

// Each sample is widened to int before abs, because -32768 has no positive counterpart in 16 bits.
// An empty clip has a peak of 0.
int Peak(const SoundClip& c) {
    int peak = 0;
    for (int16_t s : c.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// The largest step between neighbouring samples inside the clip.
int LargestStep(const SoundClip& c) {
    int step = 0;
    // Starting at 1 keeps i - 1 in range, so a clip with no samples or just one gives a step of 0.
    for (size_t i = 1; i < c.samples.size(); ++i)
        step = std::max(step, std::abs(c.samples[i] - c.samples[i - 1]));
    return step;
}

TEST(Synth, EveryEffectIsAudibleUnclippedAndClickFree) {
    const auto& names = EffectNames();
    // Fatal on purpose: with an empty list the loop below would pass without testing a single
    // effect.
    ASSERT_GE(names.size(), 12u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        SoundClip c = SynthesizeEffect(name);
        EXPECT_EQ(c.name, name);
        EXPECT_EQ(c.sampleRate, kAudioSampleRate);
        EXPECT_GT(c.durationSeconds(), 0.05f);
        EXPECT_LT(c.durationSeconds(), 2.5f);
        // Normalised below full scale, and loud enough to hear.
        EXPECT_LT(Peak(c), 32000);
        EXPECT_GT(Peak(c), 6000);
        // A looping clip runs from its last sample straight into its first, so that jump is what
        // could click. A one-shot meets silence at both ends instead, so it has to start and stop
        // at exactly 0.
        if (c.loopable) {
            // The seam is no bigger a jump than the clip makes anywhere inside.
            int seam = std::abs(c.samples.front() - c.samples.back());
            EXPECT_LE(seam, LargestStep(c));
        } else {
            EXPECT_EQ(c.samples.front(), 0);
            EXPECT_EQ(c.samples.back(), 0);
        }
    }
}

TEST(Synth, OnlyTheHeldSoundsLoopAndMakingIsDeterministic) {
    for (const std::string& name : EffectNames()) {
        bool shouldLoop = name == "carve" || name == "portFill";
        EXPECT_EQ(SynthesizeEffect(name).loopable, shouldLoop) << name;
    }
    // Two separate syntheses are compared sample by sample, so any noise in the sound has to come
    // from a repeatable source.
    EXPECT_EQ(SynthesizeEffect("carve").samples, SynthesizeEffect("carve").samples);
    // A different rate makes the same length of sound.
    SoundClip fast = SynthesizeEffect("coinPick", 44100);
    // The sample count is a whole number, so the two rates can differ slightly in length. A
    // thousandth of a second is about 44 samples at 44100.
    EXPECT_NEAR(fast.durationSeconds(), SynthesizeEffect("coinPick").durationSeconds(), 0.001f);
}

TEST(Synth, UnknownNamesAndBadRatesGiveEmptyClips) {
    EXPECT_TRUE(SynthesizeEffect("nope").samples.empty());
    EXPECT_TRUE(SynthesizeEffect("").samples.empty());
    // The rate is checked at zero, below zero and far too high. Each gives an empty clip rather
    // than an error or a huge allocation.
    EXPECT_TRUE(SynthesizeEffect("tap", 0).samples.empty());
    EXPECT_TRUE(SynthesizeEffect("tap", -44100).samples.empty());
    EXPECT_TRUE(SynthesizeEffect("tap", 10000000).samples.empty());
}

TEST(Score, NotesChordsRestsAndLengths) {
    MusicScore s;
    std::string error;
    // A voice line gives a start, a step and then items. Bell starts at 0 with step 1: C4 lands on
    // 0, the rest moves on to 2, F#3:2 lasts two steps and Bb2 lands on 4. A chord's notes share
    // one start. The bass steps by 0.5 from 6.5, so its last note ends at 8, exactly the loop
    // length, which is allowed.
    ASSERT_TRUE(ParseMusicScore(R"(# a tiny tune
tempo 120
length 8
bell 0 1 C4 - F#3:2 Bb2     # four items: 1 + 1 + 2 + 1 beats
pad  4 4 C3,E3,G3
bass 6.5 0.5 A0 C8 C-1
)",
                                s, error))
        << error;
    EXPECT_FLOAT_EQ(s.beatsPerMinute, 120);
    EXPECT_FLOAT_EQ(s.lengthBeats, 8);
    struct Want {
        const char* voice;
        int midi;
        float start, length;
    };
    const Want want[] = {{"bell", 60, 0, 1},       {"bell", 54, 2, 2},     {"bell", 46, 4, 1},
                         {"pad", 48, 4, 4},        {"pad", 52, 4, 4},      {"pad", 55, 4, 4},
                         {"bass", 21, 6.5f, 0.5f}, {"bass", 108, 7, 0.5f}, {"bass", 0, 7.5f, 0.5f}};
    // Notes come out in written order, chord notes included, so the table is compared by index.
    // The fatal size check keeps that indexing in range.
    ASSERT_EQ(s.notes.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.notes[i].voice, want[i].voice);
        EXPECT_EQ(s.notes[i].midi, want[i].midi);
        EXPECT_FLOAT_EQ(s.notes[i].startBeats, want[i].start);
        EXPECT_FLOAT_EQ(s.notes[i].lengthBeats, want[i].length);
    }
}

TEST(Score, BadLinesAreRefusedWithTheLineAndTheReason) {
    struct Case {
        const char* text;
        const char* expect;  // part of the error
    };
    const Case cases[] = {
        {"bell 0 1 C4", "no \"length"},
        {"length 4\nflute 0 1 C4", "line 2: unknown voice \"flute\""},
        {"length 4\nbell 0 1", "line 2: expected"},
        {"length 4\nbell x 1 C4", "start must be"},
        {"length 4\nbell -1 1 C4", "start must be"},
        {"length 4\nbell 0 0 C4", "step must be"},
        {"length 4\nbell 0 nan C4", "step must be"},
        {"length 4\nbell 0 1 H4", "bad note \"H4\""},
        {"length 4\nbell 0 1 C", "bad note \"C\""},
        {"length 4\nbell 0 1 C44", "bad note"},
        {"length 4\nbell 0 1 C4,,E4", "bad note \"\""},
        {"length 4\nbell 0 1 A9", "bad note"},  // past MIDI 127
        {"length 4\nbell 0 1 C4:0", "bad length"},
        {"length 4\nbell 0 1 C4:x", "bad length"},
        {"length 4\nbell 5 1 C4", "past the loop"},
        {"length 0", "length must be"},
        {"length 4 4", "expected \"length <number>\""},
        {"length 4\ntempo 1000", "line 2: tempo must be"},
        {"length 4\ntempo", "expected \"tempo <number>\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MusicScore s;
        // No case sets a tempo of 77, so finding it afterwards shows that a refused text wrote
        // nothing into the caller's score.
        s.beatsPerMinute = 77;
        std::string error;
        EXPECT_FALSE(ParseMusicScore(c.text, s, error));
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        EXPECT_FLOAT_EQ(s.beatsPerMinute, 77);  // left as it was
        EXPECT_TRUE(s.notes.empty());
    }
}

TEST(Score, RendersExactlyOneLoopWhoseTailsWrapToTheStart) {
    MusicScore s;
    std::string error;
    // A long bell on the last beat rings past the end of the loop.
    ASSERT_TRUE(ParseMusicScore("tempo 120\nlength 4\nbass 0 1 C2 G2 C3\nbell 3 1 C5:1", s, error))
        << error;
    SoundClip c = RenderMusic(s, "tune");
    EXPECT_EQ(c.name, "tune");
    EXPECT_TRUE(c.loopable);
    // Four beats at 120 a minute last 2 seconds, and the ringing bell must not make the clip any
    // longer. One sample is allowed for rounding.
    EXPECT_NEAR(static_cast<double>(c.samples.size()), 2.0 * kAudioSampleRate, 1.0);
    EXPECT_GT(Peak(c), 6000);
    EXPECT_LT(Peak(c), 32000);
    // The bell's tail is heard in the first beat, where only the bass would otherwise play.
    MusicScore bassOnly;
    ASSERT_TRUE(ParseMusicScore("tempo 120\nlength 4\nbass 0 1 C2 G2 C3", bassOnly, error));
    SoundClip d = RenderMusic(bassOnly, "bass");
    ASSERT_EQ(c.samples.size(), d.samples.size());
    // Both clips have the same length, so these windows cover the same moment of the tune. The
    // bell is struck on beat 3, so it can reach the start only by wrapping.
    EXPECT_NE(std::vector<int16_t>(c.samples.begin(), c.samples.begin() + 2000),
              std::vector<int16_t>(d.samples.begin(), d.samples.begin() + 2000));
    EXPECT_LE(std::abs(c.samples.front() - c.samples.back()), LargestStep(c));

    EXPECT_TRUE(RenderMusic(MusicScore{}, "empty").samples.empty());
    // The score is the one that rendered well above, so only the rate of 100 can be what empties
    // this clip.
    EXPECT_TRUE(RenderMusic(s, "bad rate", 100).samples.empty());
}

TEST(Score, RenderingInStepsMakesTheSameClip) {
    MusicScore s;
    std::string error;
    ASSERT_TRUE(ParseMusicScore(
        "tempo 96\nlength 8\npad 0 4 C3,E3,G3 A2,C3,E3\nbass 0 1 C2 - G2 - A2 - E2 -\n"
        "bell 1 2 E5 G5 C6 B5\npluck 0 0.5 C4 E4 G4 C5 G4 E4 C4 -",
        s, error))
        << error;
    const SoundClip whole = RenderMusic(s, "tune");
    // One note at a time, a few, and all at once: the step size may change the number of calls but
    // not a single sample.
    for (size_t notesPerStep : {size_t{1}, size_t{3}, s.notes.size()}) {
        SCOPED_TRACE(notesPerStep);
        MusicRenderer renderer(s, "tune");
        // Counting starts at 1 because the call that returns true ends the loop without running
        // its body.
        int steps = 1;
        while (!renderer.Step(notesPerStep)) ++steps;
        // This is the note count divided by the step size, rounded up. The score has 21 notes, so
        // steps of 3 give (21 + 2) / 3 = 7. Step must report the end on the call that renders the
        // last note, not on one after it.
        EXPECT_EQ(steps, static_cast<int>((s.notes.size() + notesPerStep - 1) / notesPerStep));
        const SoundClip stepped = renderer.Finish();
        EXPECT_EQ(stepped.name, whole.name);
        EXPECT_EQ(stepped.loopable, whole.loopable);
        EXPECT_EQ(stepped.samples, whole.samples);
    }
    // Finishing early renders the rest; a score that renders to nothing steps to an empty clip.
    MusicRenderer early(s, "tune");
    early.Step(2);
    EXPECT_EQ(early.Finish().samples, whole.samples);
    MusicRenderer empty(MusicScore{}, "empty");
    EXPECT_TRUE(empty.Step(1));
    EXPECT_TRUE(empty.Finish().samples.empty());
}

}  // namespace
