// The game's sounds, made from oscillators, filtered noise and envelopes. Every effect is a
// short function over a float buffer; Finish() normalises it and turns it into 16-bit PCM.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>

#include "engine/audio/audio.hpp"

namespace floe {

namespace {

constexpr float kTwoPi = 6.28318530718f;

// Deterministic white noise in [-1, 1].
class Noise {
  public:
    // Zero is a fixed point of the xorshift steps below: the state would stay 0 and the noise
    // would be constant. A zero seed is therefore replaced.
    explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The low 24 bits fit a float exactly. 0 gives -1 and 0xFFFFFF gives about 1.
        return static_cast<float>(state_ & 0xFFFFFF) / static_cast<float>(0x7FFFFF) - 1.0f;
    }
    // Uses up one value of the sequence, so adding or reordering calls changes whatever is drawn
    // after them. Range(0.3, 1) yields 0.65 when Next() gives 0.
    float Range(float a, float b) { return a + (b - a) * (Next() * 0.5f + 0.5f); }

  private:
    uint32_t state_;
};

// One-pole low-pass.
struct LowPass {
    float a = 1;
    float y = 0;
    LowPass(float cutoffHz, float rate) { SetCutoff(cutoffHz, rate); }
    // The share of the gap to the input closed per sample. 1400 Hz at a rate of 22050 gives about
    // 0.33; a higher cutoff moves it towards 1, where the input passes unchanged. The output y is
    // kept, so the cutoff can move mid-sound without a jump.
    void SetCutoff(float cutoffHz, float rate) { a = 1.0f - std::exp(-kTwoPi * cutoffHz / rate); }
    float operator()(float x) { return y += a * (x - y); }
};

// State-variable band-pass (stable well below a sixth of the rate, which is all we use).
struct BandPass {
    float f = 0, q = 1, low = 0, band = 0;
    BandPass(float centreHz, float resonance, float rate) {
        // The centre is capped at a sixth of the rate, where f reaches 1. At 8000 samples per
        // second a 2600 Hz band therefore sits at about 1333 Hz.
        f = 2.0f * std::sin(3.14159265f * std::min(centreHz, rate / 6.0f) / rate);
        // q is the damping, the inverse of the resonance: more resonance means a narrower band
        // that rings longer. The floor of 0.5 keeps q at 2 or below.
        q = 1.0f / std::max(resonance, 0.5f);
    }
    float operator()(float x) {
        // The order matters: low takes the previous band, high takes the new low, and band then
        // takes the new high.
        low += f * band;
        float high = x - low - q * band;
        band += f * high;
        return band;
    }
};

// A sine oscillator with a running phase, so that its frequency may glide.
struct Osc {
    float phase = 0;  // cycles
    float Sine(float hz, float rate) {
        // The value is read before the phase moves, so a fresh oscillator starts at exactly 0.
        float v = std::sin(kTwoPi * phase);
        Advance(hz, rate);
        return v;
    }
    float Triangle(float hz, float rate) {
        // Phase 0 gives 1, 0.25 gives 0 and 0.5 gives -1, so unlike Sine a fresh triangle starts
        // at its peak.
        float v = 4.0f * std::fabs(phase - 0.5f) - 1.0f;
        Advance(hz, rate);
        return v;
    }
    void Advance(float hz, float rate) {
        phase += hz / rate;
        // Dropping whole cycles leaves the waveform unchanged and keeps the phase in a small
        // range, where a float still resolves fine steps in long sounds.
        phase -= std::floor(phase);
    }
};

float Decay(float t, float tau) {
    // After tau seconds about 0.37 is left. Times before the start give 0, so callers can pass a
    // shifted time without testing it.
    return t < 0 ? 0.0f : std::exp(-t / tau);
}
// Linear rise over `attack`, then exponential decay.
float Pluck(float t, float attack, float tau) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    // The decay counts from the end of the attack, where both branches give 1, so the envelope has
    // no step at the join.
    return std::exp(-(t - attack) / tau);
}
float NoteHz(int midi) {
    // 12 semitones double the frequency: 69 gives 440 Hz, 81 gives 880 Hz and 60 about 261.6 Hz.
    return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
}

// Working buffer in floats, where layers may add up beyond 1 because Finish() scales the sum.
// Samples start at 0, which lets the Add functions mix with +=. There is at least one sample even
// for a tiny duration.
struct Buffer {
    int rate;
    std::vector<float> s;
    Buffer(int sampleRate, float seconds)
        : rate(sampleRate),
          s(static_cast<size_t>(std::max(1.0f, seconds * static_cast<float>(sampleRate)))) {}
    size_t size() const { return s.size(); }
    float T(size_t i) const { return static_cast<float>(i) / static_cast<float>(rate); }
};

// A struck bell-like tone: a sine with two fading overtones.
void AddBell(Buffer& b, float startSeconds, float hz, float amp, float tau) {
    const size_t start =
        static_cast<size_t>(std::max(0.0f, startSeconds) * static_cast<float>(b.rate));
    // After 7 time constants the envelope is below 0.001, so stopping there makes no audible step.
    // A bell that would outlast the buffer is cut at its end, and one starting beyond it adds
    // nothing.
    const size_t end =
        std::min(b.size(), start + static_cast<size_t>(tau * 7.0f * static_cast<float>(b.rate)));
    for (size_t i = start; i < end; ++i) {
        float t = static_cast<float>(i - start) / static_cast<float>(b.rate);
        float w = kTwoPi * hz * t;
        // The overtones fade faster than the fundamental, so the strike is bright and the ring is
        // pure. The ratio 3.01 is slightly off a whole number, which gives the metallic edge.
        float v = std::sin(w) + 0.35f * std::sin(2.0f * w) * Decay(t, tau * 0.3f) +
                  0.15f * std::sin(3.01f * w) * Decay(t, tau * 0.15f);
        b.s[i] += amp * v * Pluck(t, 0.004f, tau);
    }
}

// Normalises to `peak`, fades the ends of one-shots (no click), and converts to PCM.
SoundClip Finish(std::string name, Buffer& b, float peak, bool loopable) {
    float max = 0;
    for (float v : b.s) max = std::max(max, std::fabs(v));
    // A silent buffer gets gain 0 in place of a division by almost nothing. Otherwise the loudest
    // sample lands on `peak`: a maximum of 1.4 with a peak of 0.7 gives a gain of 0.5.
    const float gain = max > 1e-6f ? peak / max : 0.0f;
    // The fade lasts 1/400 second, 55 samples at 22050, and at most a quarter of a very short
    // clip. Loops get none, because a fade would be heard as a dip at each repeat.
    const size_t fade = loopable ? 0 : std::min(b.size() / 4, static_cast<size_t>(b.rate / 400));
    SoundClip clip;
    clip.name = std::move(name);
    clip.sampleRate = b.rate;
    clip.loopable = loopable;
    clip.samples.resize(b.size());
    for (size_t i = 0; i < b.size(); ++i) {
        float v = b.s[i] * gain;
        if (fade > 0) {
            // The first and the last sample are both multiplied by 0, so a one-shot begins and
            // ends at silence whatever its waveform does there.
            if (i < fade) v *= static_cast<float>(i) / static_cast<float>(fade);
            size_t fromEnd = b.size() - 1 - i;
            if (fromEnd < fade) v *= static_cast<float>(fromEnd) / static_cast<float>(fade);
        }
        // Scaling by 32767 keeps both +1 and -1 inside int16_t; the clamp catches a value that
        // rounding pushed just past the limit.
        clip.samples[i] = static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
    return clip;
}

// Snow under the cutter: dense little grains of band-passed noise over a soft rumble. The grain
// envelope wraps around the end and the filters run the loop twice, so the seam is silent.
SoundClip Carve(int rate) {
    Buffer b(rate, 1.2f);
    const size_t n = b.size();
    Noise noise(11);
    std::vector<float> env(n, 0.0f);
    // Grains start 6 to 28 ms apart, about 70 in the loop. The order of the Range calls fixes the
    // pattern for the seed.
    for (float t = 0; t < 1.2f;) {
        float amp = noise.Range(0.3f, 1.0f);
        float tau = noise.Range(0.003f, 0.012f);
        size_t at = static_cast<size_t>(t * static_cast<float>(rate));
        for (size_t k = 0; k < static_cast<size_t>(tau * 6 * static_cast<float>(rate)); ++k)
            env[(at + k) % n] += amp * Decay(static_cast<float>(k) / static_cast<float>(rate), tau);
        t += noise.Range(0.006f, 0.028f);
    }
    // The noise is stored so that both passes filter the same samples. The filters then enter the
    // second pass in the state the end of the loop leaves them in, which is what a listener hears
    // at the seam.
    std::vector<float> white(n);
    for (float& w : white) w = noise.Next();
    BandPass crunch(2600, 1.6f, static_cast<float>(rate));
    BandPass body(900, 1.2f, static_cast<float>(rate));
    LowPass rumble(220, static_cast<float>(rate));
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i) {
            float c = crunch(white[i]) * env[i];
            float d = body(white[i]) * env[i] * 0.5f;
            float r = rumble(white[i]) * 1.4f;
            // The first pass merely warms up the filters; its output, which starts from zeroed
            // filter state, is thrown away.
            if (pass == 1) b.s[i] = c + d + r;
        }
    return Finish("carve", b, 0.55f, true);
}

// A block settling into its slot: a falling thump and a puff of snow.
SoundClip BlockLand(int rate) {
    Buffer b(rate, 0.3f);
    Noise noise(23);
    Osc thump;
    LowPass puff(1400, static_cast<float>(rate));
    BandPass tick(3200, 2.0f, static_cast<float>(rate));
    for (size_t i = 0; i < b.size(); ++i) {
        float t = b.T(i);
        // The pitch drops from 180 Hz towards 70 Hz, passing about 110 Hz after 25 ms. The
        // oscillator's running phase keeps the glide free of jumps.
        float hz = 70.0f + 110.0f * Decay(t, 0.025f);
        // One noise value feeds both filters, so the puff and the tick are two bands of the same
        // burst.
        float w = noise.Next();
        b.s[i] = thump.Sine(hz, static_cast<float>(rate)) * Pluck(t, 0.002f, 0.07f) +
                 puff(w) * 1.6f * Decay(t, 0.045f) + tick(w) * 0.35f * Decay(t, 0.008f);
    }
    return Finish("blockLand", b, 0.8f, false);
}

// A finished building: a bright rising arpeggio of bells.
SoundClip BuildingDone(int rate) {
    Buffer b(rate, 1.3f);
    const int notes[] = {72, 76, 79, 84};
    const float at[] = {0.0f, 0.08f, 0.16f, 0.26f};
    for (int k = 0; k < 4; ++k)
        AddBell(b, at[k], NoteHz(notes[k]), k == 3 ? 1.0f : 0.7f, k == 3 ? 0.45f : 0.25f);
    // The fourth bell, at 0.26 s, is louder and longer than the others; this softer note joins it
    // so that the arpeggio ends on a chord.
    AddBell(b, 0.26f, NoteHz(79), 0.35f, 0.4f);
    return Finish("buildingDone", b, 0.75f, false);
}

// A coin: two quick rising tones.
SoundClip CoinPick(int rate) {
    Buffer b(rate, 0.4f);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = b.T(i);
        float v = 0;
        if (t < 0.07f) {
            float w = kTwoPi * NoteHz(83) * t;
            // The smallest of three terms makes a trapezoid: up over 3 ms, flat at 1, down over
            // the last 12 ms. At 1.5 ms it is 0.5, and it reaches 0 at 70 ms.
            float env = std::min({t / 0.003f, (0.07f - t) / 0.012f, 1.0f});
            v += (std::sin(w) + 0.25f * std::sin(3 * w)) * 0.6f * env;
        }
        // The second tone starts 10 ms before the first ends, so there is no gap between them. Its
        // own clock makes it start at phase 0.
        float t2 = t - 0.06f;
        if (t2 >= 0) {
            float w = kTwoPi * NoteHz(88) * t2;
            v += (std::sin(w) + 0.2f * std::sin(2 * w) * Decay(t2, 0.04f)) *
                 Pluck(t2, 0.003f, 0.11f);
        }
        b.s[i] = v;
    }
    return Finish("coinPick", b, 0.7f, false);
}

// One coin paid in: a short bright tick (the caller raises its pitch along the pay-in).
SoundClip CoinPay(int rate) {
    Buffer b(rate, 0.2f);
    Noise noise(37);
    BandPass click(4000, 2.0f, static_cast<float>(rate));
    for (size_t i = 0; i < b.size(); ++i) {
        float t = b.T(i);
        float w = kTwoPi * NoteHz(86) * t;
        b.s[i] = (std::sin(w) + 0.4f * std::sin(2 * w)) * Pluck(t, 0.002f, 0.045f) +
                 click(noise.Next()) * 0.5f * Decay(t, 0.003f);
    }
    return Finish("coinPay", b, 0.6f, false);
}

// A knock of wood: band-passed noise and a short low tone.
void AddKnock(Buffer& b, float startSeconds, float hz, float amp, uint32_t seed) {
    // Each call has its own generator, so two knocks in one effect differ by seed and neither
    // shifts the other's noise.
    Noise noise(seed);
    // The noise band is tied to the pitch of the knock: 330 Hz puts it at 924 Hz.
    BandPass wood(hz * 2.8f, 4.0f, static_cast<float>(b.rate));
    const size_t start = static_cast<size_t>(startSeconds * static_cast<float>(b.rate));
    for (size_t i = start; i < b.size(); ++i) {
        float t = static_cast<float>(i - start) / static_cast<float>(b.rate);
        // By 0.15 s both envelopes have fallen below 0.01, so the rest of the buffer is skipped.
        if (t > 0.15f) break;
        b.s[i] += amp * (wood(noise.Next()) * 2.0f * Decay(t, 0.018f) +
                         std::sin(kTwoPi * hz * t) * Pluck(t, 0.001f, 0.03f));
    }
}

// A wooden box lifted into the cargo.
SoundClip BoxPick(int rate) {
    Buffer b(rate, 0.22f);
    AddKnock(b, 0.0f, 330, 0.8f, 41);
    Osc pop;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = b.T(i);
        // The tone rises from 500 Hz towards 1000 Hz, about 816 Hz after 40 ms, and is added to
        // the knock already in the buffer.
        b.s[i] += 0.35f *
                  pop.Sine(500.0f + 500.0f * (1 - Decay(t, 0.04f)), static_cast<float>(rate)) *
                  Pluck(t, 0.004f, 0.05f);
    }
    return Finish("boxPick", b, 0.7f, false);
}

// A box sold: two wooden knocks and a sparkle of coin.
SoundClip WoodSold(int rate) {
    Buffer b(rate, 0.6f);
    AddKnock(b, 0.0f, 300, 1.0f, 53);
    AddKnock(b, 0.07f, 360, 0.8f, 59);
    AddBell(b, 0.16f, NoteHz(91), 0.45f, 0.09f);
    AddBell(b, 0.22f, NoteHz(96), 0.4f, 0.12f);
    return Finish("woodSold", b, 0.7f, false);
}

// An upgrade: a rising sweep that opens into a bright chord.
SoundClip Upgrade(int rate) {
    Buffer b(rate, 1.0f);
    Osc sweep;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = b.T(i);
        if (t > 0.34f) break;
        // The sweep climbs evenly in pitch, not in hertz: 440 Hz at the start, about 762 Hz at
        // 0.15 s and 1320 Hz from 0.3 s on. The last factor is a vibrato of 1.5 percent, 8 times a
        // second.
        float hz = 440.0f * std::pow(3.0f, std::min(t / 0.3f, 1.0f)) *
                   (1.0f + 0.015f * std::sin(kTwoPi * 8 * t));
        float env = std::min(t / 0.05f, 1.0f) * (t > 0.3f ? Decay(t - 0.3f, 0.015f) : 1.0f);
        // Taken before Sine() advances the phase; read afterwards, the octave above would run one
        // sample ahead of its fundamental.
        float ph = sweep.phase;
        b.s[i] += 0.5f *
                  (sweep.Sine(hz, static_cast<float>(rate)) + 0.3f * std::sin(2.0f * kTwoPi * ph)) *
                  env;
    }
    // The chord enters as the sweep reaches its top and starts to fade. Its middle note, 88, is
    // about 1319 Hz, so the sweep lands on a chord tone.
    for (int m : {84, 88, 91}) AddBell(b, 0.3f, NoteHz(m), 0.5f, 0.3f);
    AddBell(b, 0.42f, NoteHz(96), 0.35f, 0.25f);
    return Finish("upgrade", b, 0.75f, false);
}

// The port filling: a soft pulsing chord. Every frequency makes whole cycles in the loop.
SoundClip PortFill(int rate) {
    Buffer b(rate, 1.0f);
    const float n = static_cast<float>(b.size());
    for (size_t i = 0; i < b.size(); ++i) {
        // Position counts as a fraction of the loop, so the whole numbers below are cycles per
        // loop and close exactly at the seam whatever the rate. New partials or pulse speeds must
        // be whole numbers too.
        float x = static_cast<float>(i) / n;  // 0..1 over the loop
        float chord = std::sin(kTwoPi * 262 * x) + 0.8f * std::sin(kTwoPi * 330 * x) +
                      0.6f * std::sin(kTwoPi * 392 * x) + 0.25f * std::sin(kTwoPi * 524 * x);
        float pulse = 0.65f + 0.35f * std::sin(kTwoPi * 4 * x);
        b.s[i] = chord * pulse;
    }
    return Finish("portFill", b, 0.35f, true);
}

// The ship's horn: two low reedy voices a fifth apart, bending up into the note.
SoundClip ShipHorn(int rate, const char* name, float baseHz, float seconds) {
    Buffer b(rate, seconds);
    LowPass tone(750, static_cast<float>(rate));
    LowPass tone2(750, static_cast<float>(rate));
    // Each harmonic has its own running phase, because the bend and the vibrato change the
    // frequency from sample to sample.
    std::array<Osc, 10> low{}, fifth{};
    const float release = 0.4f;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = b.T(i);
        // The pitch starts 6 percent low and approaches the note, reaching about 0.978 of it after
        // 90 ms.
        float bend = 0.94f + 0.06f * (1.0f - Decay(t, 0.09f));
        float vib = 1.0f + 0.004f * std::sin(kTwoPi * 5.0f * t);
        float v = 0, v2 = 0;
        for (int h = 0; h < 10; ++h) {
            float k = static_cast<float>(h + 1);
            // Ten harmonics, each divided by its number, approximate a sawtooth; the low-pass then
            // takes off the harshness.
            v += low[h].Sine(baseHz * bend * vib * k, static_cast<float>(rate)) / k;
            // 1.5 is the fifth, and the extra 1.003 detunes it slightly so that the two voices
            // beat against each other.
            v2 += fifth[h].Sine(baseHz * 1.5f * 1.003f * bend * vib * k, static_cast<float>(rate)) /
                  k;
        }
        float env = std::min(t / 0.08f, 1.0f);
        // The last 0.4 s fade linearly to 0. For a horn of 1.6 s the fade starts at 1.2 s and is
        // half way down at 1.4 s.
        if (t > seconds - release) env *= std::max(0.0f, (seconds - t) / release);
        b.s[i] = (tone(v) + 0.55f * tone2(v2)) * env;
    }
    return Finish(name, b, 0.7f, false);
}

// A light tap for buttons.
SoundClip Tap(int rate) {
    Buffer b(rate, 0.07f);
    Noise noise(71);
    BandPass click(4200, 2.0f, static_cast<float>(rate));
    for (size_t i = 0; i < b.size(); ++i) {
        float t = b.T(i);
        b.s[i] = std::sin(kTwoPi * 1600 * t) * Pluck(t, 0.001f, 0.012f) +
                 click(noise.Next()) * 0.6f * Decay(t, 0.003f);
    }
    return Finish("tap", b, 0.55f, false);
}

// Two soft square beeps.
SoundClip Alert(int rate) {
    Buffer b(rate, 0.42f);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = b.T(i);
        for (float at : {0.0f, 0.2f}) {
            float u = t - at;
            // Each beep lasts 0.14 s, so the first ends 60 ms before the second begins at 0.2 s.
            if (u < 0 || u > 0.14f) continue;
            float env = std::min({u / 0.008f, (0.14f - u) / 0.02f, 1.0f});
            float w = kTwoPi * 932 * u;
            // These are the first three terms of a square wave, odd harmonics at 1/3 and 1/5
            // strength. Leaving out the higher ones keeps the beep soft.
            b.s[i] += (std::sin(w) + std::sin(3 * w) / 3.0f + std::sin(5 * w) / 5.0f) * env;
        }
    }
    return Finish("alert", b, 0.4f, false);
}

// An island going under: a washing swell, a deep boom and a few bubbles.
SoundClip IslandSink(int rate) {
    Buffer b(rate, 1.4f);
    Noise noise(83);
    LowPass wash(2000, static_cast<float>(rate)), wash2(2000, static_cast<float>(rate));
    Osc boom;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = b.T(i);
        // The wash darkens as it fades: the cutoff falls from 2000 Hz towards 300 Hz and is about
        // 925 Hz after 0.4 s. Two filters in series cut more steeply than one.
        float cutoff = 300.0f + 1700.0f * Decay(t, 0.4f);
        wash.SetCutoff(cutoff, static_cast<float>(rate));
        wash2.SetCutoff(cutoff, static_cast<float>(rate));
        float swell = std::min(t / 0.15f, 1.0f) * Decay(t, 0.45f);
        b.s[i] = wash2(wash(noise.Next())) * 2.0f * swell +
                 0.8f * boom.Sine(55, static_cast<float>(rate)) * Pluck(t, 0.01f, 0.35f);
    }
    // The bubbles draw from a separate generator because the wash uses one value per sample.
    // Sharing it would make bubble times and pitches depend on the sample rate.
    Noise when(89);
    for (int k = 0; k < 6; ++k) {
        float at = 0.25f + when.Range(0.0f, 0.8f);
        float hz = when.Range(260, 480);
        Osc bub;
        for (size_t i = static_cast<size_t>(at * static_cast<float>(rate)); i < b.size(); ++i) {
            // Rounding the first index down can make u slightly negative; Pluck returns 0 there.
            float u = static_cast<float>(i) / static_cast<float>(rate) - at;
            if (u > 0.08f) break;
            // Each bubble climbs to three times its starting pitch within its 80 ms.
            b.s[i] += 0.3f * bub.Sine(hz * (1.0f + 2.0f * u / 0.08f), static_cast<float>(rate)) *
                      Pluck(u, 0.003f, 0.025f);
        }
    }
    return Finish("islandSink", b, 0.75f, false);
}

// A level done: three rising notes and a held major chord.
SoundClip LevelComplete(int rate) {
    Buffer b(rate, 1.8f);
    const int lead[] = {67, 72, 76};
    for (int k = 0; k < 3; ++k)
        AddBell(b, 0.12f * static_cast<float>(k), NoteHz(lead[k]), 0.7f, 0.18f);
    for (int m : {72, 76, 79, 84}) AddBell(b, 0.4f, NoteHz(m), 0.55f, 0.6f);
    Osc pad[3];
    const int padNotes[] = {60, 64, 67};
    for (size_t i = 0; i < b.size(); ++i) {
        float t = b.T(i) - 0.4f;
        if (t < 0) {
            // The pad is silent during the lead, but its phases keep running. Otherwise the three
            // triangles would all enter at phase 0, lined up on their peaks.
            for (int k = 0; k < 3; ++k)
                pad[k].Advance(NoteHz(padNotes[k]), static_cast<float>(rate));
            continue;
        }
        float env = std::min(t / 0.05f, 1.0f) * Decay(t, 0.5f);
        for (int k = 0; k < 3; ++k)
            b.s[i] += 0.25f * env * pad[k].Triangle(NoteHz(padNotes[k]), static_cast<float>(rate));
    }
    return Finish("levelComplete", b, 0.8f, false);
}

// The ship arriving: a two-note chime.
SoundClip Arrive(int rate) {
    Buffer b(rate, 1.0f);
    AddBell(b, 0.0f, NoteHz(79), 0.8f, 0.3f);
    AddBell(b, 0.18f, NoteHz(84), 0.9f, 0.4f);
    return Finish("arrive", b, 0.65f, false);
}

using Maker = std::function<SoundClip(int)>;
// The single table of effects: EffectNames() lists it in this order and SynthesizeEffect()
// searches it. A key must equal the name its maker passes to Finish(), as the clip is later played
// under that name.
const std::vector<std::pair<std::string, Maker>>& Makers() {
    static const std::vector<std::pair<std::string, Maker>> makers = {
        {"carve", Carve},
        {"blockLand", BlockLand},
        {"buildingDone", BuildingDone},
        {"coinPick", CoinPick},
        {"coinPay", CoinPay},
        {"boxPick", BoxPick},
        {"woodSold", WoodSold},
        {"upgrade", Upgrade},
        {"portFill", PortFill},
        {"shipHorn", [](int r) { return ShipHorn(r, "shipHorn", 98.0f, 1.6f); }},
        {"arrive", Arrive},
        {"tap", Tap},
        {"alert", Alert},
        {"islandSink", IslandSink},
        {"levelComplete", LevelComplete},
    };
    return makers;
}

bool RateOk(int rate) {
    // Both limits are inclusive. Effects and music share this check, so a rate is accepted or
    // refused alike for both.
    return rate >= 8000 && rate <= 96000;
}

}  // namespace

const std::vector<std::string>& EffectNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [name, maker] : Makers()) out.push_back(name);
        return out;
    }();
    return names;
}

SoundClip SynthesizeEffect(std::string_view name, int sampleRate) {
    // A refused rate and an unknown name both give a clip without samples that still carries the
    // requested name and rate, so callers test `samples` for failure.
    if (!RateOk(sampleRate)) return SoundClip{std::string(name), sampleRate, {}, false};
    for (const auto& [n, maker] : Makers())
        if (n == name) return maker(sampleRate);
    return SoundClip{std::string(name), sampleRate, {}, false};
}

// ---------------------------------------------------------------------------------------------
// Scores

namespace {

// The words are views into `line` and stay valid only as long as its text does. A carriage return
// counts as a blank, so scores with CRLF line ends parse the same.
std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool ParseNumber(std::string_view word, float& out) {
    std::string text(word);
    std::istringstream in(text);
    // The classic locale fixes "." as the decimal point; under another global locale "0.5" might
    // not parse.
    in.imbue(std::locale::classic());
    float v = 0;
    // The whole word must be used up, so "12x" is refused instead of read as 12. On failure `out`
    // keeps its value.
    if (!(in >> v) || !in.eof() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// "C4", "F#3", "Bb2" -> MIDI number (C4 = 60); octaves -1..9.
bool ParseNote(std::string_view word, int& midi) {
    // Counted from C, since octave numbers change at C; that is why A and B hold the largest
    // values.
    static const int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (word.empty()) return false;
    char letter = word[0];
    if (letter < 'A' || letter > 'G') return false;
    int value = kSemitone[letter - 'A'];
    size_t i = 1;
    if (i < word.size() && (word[i] == '#' || word[i] == 'b')) {
        // The result may leave 0..11, which the sum below carries into the next octave: "Cb4"
        // gives -1 and so 59, the same as "B3".
        value += word[i] == '#' ? 1 : -1;
        ++i;
    }
    bool negative = false;
    if (i < word.size() && word[i] == '-') {
        negative = true;
        ++i;
    }
    // Exactly one digit must be left. The length test comes first, so word[i] is not read past the
    // end.
    if (i + 1 != word.size() || word[i] < '0' || word[i] > '9') return false;
    int octave = (word[i] - '0') * (negative ? -1 : 1);
    // "F#3" gives (3 + 1) * 12 + 6 = 54 and "Bb2" gives 36 + 10 = 46. The range check below
    // accepts "G9" as 127 and refuses "G#9".
    midi = (octave + 1) * 12 + value;
    return midi >= 0 && midi <= 127;
}

bool KnownVoice(std::string_view v) {
    return v == "pad" || v == "bass" || v == "bell" || v == "pluck";
}

}  // namespace

bool ParseMusicScore(std::string_view text, MusicScore& out, std::string& error) {
    // Parsing fills a local score that is moved into `out` at the very end, so an error on a late
    // line leaves the caller's score intact.
    MusicScore score;
    bool haveLength = false;
    int lineNumber = 0;
    size_t pos = 0;
    // With <= a last line without a newline is read too, and empty text counts as one blank line.
    // After the last line pos is size + 1, which ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        // A comment starts at a '#' that begins a word ("F#3" is a note).
        for (size_t h = 0; h < line.size(); ++h)
            if (line[h] == '#' && (h == 0 || line[h - 1] == ' ' || line[h - 1] == '\t')) {
                line = line.substr(0, h);
                break;
            }
        auto words = SplitWords(line);
        if (words.empty()) continue;
        // Returns false itself, so an error can be reported and the parse left in one return
        // statement.
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        if (words[0] == "tempo" || words[0] == "length") {
            float v = 0;
            if (words.size() != 2 || !ParseNumber(words[1], v))
                return fail("expected \"" + std::string(words[0]) + " <number>\"");
            if (words[0] == "tempo") {
                if (v < 20 || v > 300) return fail("tempo must be 20..300 beats per minute");
                score.beatsPerMinute = v;
            } else {
                if (v < 1 || v > 1024) return fail("length must be 1..1024 beats");
                score.lengthBeats = v;
                haveLength = true;
            }
            continue;
        }
        if (!KnownVoice(words[0]))
            return fail("unknown voice \"" + std::string(words[0]) +
                        "\" (expected pad, bass, bell, pluck, tempo or length)");
        float start = 0, step = 0;
        // The fourth word is the first item, so a voice line with nothing to play is an error.
        if (words.size() < 4) return fail("expected \"<voice> <start> <step> <notes>...\"");
        if (!ParseNumber(words[1], start) || start < 0)
            return fail("start must be a number of beats >= 0");
        if (!ParseNumber(words[2], step) || step <= 0)
            return fail("step must be a number of beats > 0");
        float at = start;
        for (size_t w = 3; w < words.size(); ++w) {
            std::string_view item = words[w];
            float length = step;
            // The length after the colon holds for the whole item, whether note, chord or rest.
            // With start 0 and step 1, "C4 E4:2 -:0.5 G4" puts the notes at beats 0, 1 and 3.5.
            if (size_t colon = item.find(':'); colon != std::string_view::npos) {
                if (!ParseNumber(item.substr(colon + 1), length) || length <= 0)
                    return fail("bad length in \"" + std::string(item) +
                                "\" (expected <note>:<beats>)");
                item = item.substr(0, colon);
            }
            if (item != "-") {
                size_t p = 0;
                // Running up to and including the end makes a trailing comma yield an empty piece,
                // so "C4," is reported as a bad note.
                while (p <= item.size()) {
                    size_t comma = item.find(',', p);
                    if (comma == std::string_view::npos) comma = item.size();
                    int midi = 0;
                    if (!ParseNote(item.substr(p, comma - p), midi))
                        return fail("bad note \"" + std::string(item.substr(p, comma - p)) +
                                    "\" (expected a letter A-G, an optional # or b and an octave, "
                                    "like C4 or F#3)");
                    score.notes.push_back({std::string(words[0]), midi, at, length});
                    p = comma + 1;
                }
            }
            // Time moves once per item, after its notes are stored, so the notes of a chord share
            // one start. A rest does nothing but move it.
            at += length;
        }
    }
    if (!haveLength) {
        error = "the score has no \"length <beats>\" line";
        return false;
    }
    // Checked after the last line because "length" may follow the notes. AddNote relies on starts
    // lying inside the loop; a note may still ring past the end.
    for (const MusicNote& n : score.notes)
        if (n.startBeats >= score.lengthBeats) {
            error = "a note starts at beat " + std::to_string(n.startBeats) +
                    ", past the loop's length of " + std::to_string(score.lengthBeats) + " beats";
            return false;
        }
    out = std::move(score);
    return true;
}

namespace {

// A sine at a fixed frequency by rotation (no sin() per sample); double keeps it on the circle
// over the few seconds of a note.
struct Rotor {
    double c, s, x, y;  // (x, y) = (cos, sin) of the phase; y is the output
    Rotor(float hz, float rate)
        : c(std::cos(kTwoPi * hz / rate)), s(std::sin(kTwoPi * hz / rate)), x(1), y(0) {}
    float Next() {
        float out = static_cast<float>(y);
        // Both new coordinates need the old x, hence the temporary; storing x first would distort
        // the rotation.
        double nx = x * c - y * s;
        y = x * s + y * c;
        x = nx;
        return out;
    }
};

// A triangle at a fixed frequency.
struct Tri {
    float phase = 0, inc;
    // The increment must stay below one cycle per sample, because Next() takes off at most one
    // cycle each time.
    Tri(float hz, float rate) : inc(hz / rate) {}
    float Next() {
        float v = 4.0f * std::fabs(phase - 0.5f) - 1.0f;
        phase += inc;
        if (phase >= 1.0f) phase -= 1.0f;
        return v;
    }
};

enum class Voice { Pad, Bass, Bell, Pluck };

Voice VoiceOf(const std::string& v) {
    if (v == "pad") return Voice::Pad;
    if (v == "bass") return Voice::Bass;
    if (v == "bell") return Voice::Bell;
    // Parsed scores hold just the four known names. In a score built by hand, another name sounds
    // as a pluck.
    return Voice::Pluck;
}

// Adds one note of the score into the loop buffer.
void AddNote(Buffer& b, const MusicNote& note, float secondsPerBeat) {
    const size_t n = b.size();
    const float rate = static_cast<float>(b.rate);
    // Per-sample factor of an exponential decay with time constant tau.
    auto factor = [rate](float tau) { return std::exp(-1.0f / (tau * rate)); };
    const Voice voice = VoiceOf(note.voice);
    const float hz = NoteHz(note.midi);
    // At 90 beats per minute a beat is about 0.667 s, so a pad note of 2 beats is held for 1.33 s
    // and rings for 2.13 s with its release.
    const float held = note.lengthBeats * secondsPerBeat;
    float release = 0.15f, level = 0.1f, longest = 1e9f;
    switch (voice) {
        case Voice::Pad:
            release = 0.8f, level = 0.07f;
            break;
        case Voice::Bass:
            release = 0.2f, level = 0.22f;
            break;
        case Voice::Bell:
            release = 1.2f, level = 0.11f, longest = 3.7f;
            break;  // faded out by then
        case Voice::Pluck:
            release = 0.4f, level = 0.09f;
            break;
    }
    const size_t start = static_cast<size_t>(note.startBeats * secondsPerBeat * rate);
    // Capping at the loop's length means a note wraps at most once and does not overlap itself.
    // The bell alone has a time limit as well.
    const size_t count = std::min(n, static_cast<size_t>(std::min(held + release, longest) * rate));
    const size_t heldSamples = static_cast<size_t>(held * rate);
    // Three triangles 0.4 percent apart make the pad shimmer: around 440 Hz, neighbours beat about
    // 1.8 times a second. The pluck uses just the first.
    Tri a(hz, rate), c(hz * 1.004f, rate), d(hz * 0.996f, rate);
    Rotor r1(hz, rate), r2(hz * 2.0f, rate), r3(hz * 3.01f, rate);
    LowPass soft(1800, rate);
    // Running envelopes: the note's body, two overtones, and the bell's release.
    float body = 1, over2 = 1, over3 = 1, tail = 1;
    // Multiplying by a fixed factor per sample gives the same curve as exp() without calling it in
    // the loop.
    const float bodyFactor = factor(voice == Voice::Bass   ? 0.7f
                                    : voice == Voice::Bell ? 0.6f
                                                           : 0.22f);
    const float over2Factor = factor(0.12f), over3Factor = factor(0.06f),
                tailFactor = factor(0.35f);
    const float attack = voice == Voice::Pad    ? 0.4f
                         : voice == Voice::Bass ? 0.006f
                         : voice == Voice::Bell ? 0.004f
                                                : 0.003f;
    for (size_t k = 0; k < count; ++k) {
        const float t = static_cast<float>(k) / rate;
        // Gate: 1 while held, then a linear fade over the release.
        const float gate = k < heldSamples ? 1.0f : std::max(0.0f, 1.0f - (t - held) / release);
        const float rise = t < attack ? t / attack : 1.0f;
        float v = 0;
        switch (voice) {
            case Voice::Pad:
                // The pad leaves `body` out, so it holds its level until the gate closes; bass and
                // pluck fade even while held.
                v = soft((a.Next() + c.Next() + d.Next()) / 3.0f) * rise * gate;
                break;
            case Voice::Bass:
                v = (r1.Next() + 0.25f * r2.Next()) * rise * body * gate;
                break;
            case Voice::Bell:
                // The bell does not use the gate. It rings on after its held time, with `tail`
                // making it fade faster from there.
                v = (r1.Next() + 0.3f * r2.Next() * over2 + 0.1f * r3.Next() * over3) * rise *
                    body * tail;
                over2 *= over2Factor;
                over3 *= over3Factor;
                if (k >= heldSamples) tail *= tailFactor;
                break;
            case Voice::Pluck:
                v = soft(a.Next()) * rise * body * gate;
                break;
        }
        // The decay waits for the attack to finish, so the note reaches its full level before it
        // starts to fall.
        if (t >= attack) body *= bodyFactor;
        // Tails past the loop's end ring on at its start.
        size_t at = start + k;
        // start and count are both at most n, so one subtraction is enough to bring the position
        // back into the buffer.
        b.s[at < n ? at : at - n] += level * v;
    }
}

}  // namespace

struct MusicRenderer::Work {
    Buffer buffer;
    MusicScore score;
    std::string name;
    float secondsPerBeat = 0;
    // Index of the first note not yet mixed in; Step() carries on from here.
    size_t nextNote = 0;
};

MusicRenderer::MusicRenderer(const MusicScore& score, std::string name, int sampleRate)
    : name_(std::move(name)), sampleRate_(sampleRate) {
    // Leaving work_ null marks a score that renders to nothing: Step() then reports done at once
    // and Finish() returns a clip without samples. A score with a length but no notes does get a
    // buffer and becomes silence of that length.
    if (!RateOk(sampleRate) || score.lengthBeats <= 0 || score.beatsPerMinute <= 0) return;
    const float secondsPerBeat = 60.0f / score.beatsPerMinute;
    // The score is copied, so the caller may change or drop its own while the notes are being
    // stepped. 32 beats at 90 per minute make a buffer of about 21.3 s.
    work_ = std::make_unique<Work>(
        Work{Buffer(sampleRate, score.lengthBeats * secondsPerBeat), score, {}, secondsPerBeat, 0});
}

// Defined here and not in the header because unique_ptr needs the complete Work type to delete it.
MusicRenderer::~MusicRenderer() = default;
MusicRenderer::MusicRenderer(MusicRenderer&&) noexcept = default;
MusicRenderer& MusicRenderer::operator=(MusicRenderer&&) noexcept = default;

bool MusicRenderer::Step(size_t notes) {
    if (!work_) return true;
    const std::vector<MusicNote>& all = work_->score.notes;
    // Notes go in strictly in score order, so the float sums, and with them the clip, are the same
    // for any batch size. Step(0) merely asks whether the work is done.
    for (; notes > 0 && work_->nextNote < all.size(); --notes, ++work_->nextNote)
        AddNote(work_->buffer, all[work_->nextNote], work_->secondsPerBeat);
    return work_->nextNote >= all.size();
}

SoundClip MusicRenderer::Finish() {
    if (!work_) return SoundClip{std::move(name_), sampleRate_, {}, true};
    // The total number of notes is at least what is left, so this finishes the job wherever
    // stepping stopped.
    Step(work_->score.notes.size());
    // Gentle saturation keeps stacked chords from clipping.
    for (float& v : work_->buffer.s) v = std::tanh(v * 1.2f);
    // The qualifier is needed because the member Finish hides the free function. Passing true
    // skips the end fades, as the tails already wrap round the seam.
    SoundClip clip = floe::Finish(std::move(name_), work_->buffer, 0.6f, true);
    // Frees the large float buffer right away. A later Step() returns true, and a second Finish()
    // would give a clip without samples.
    work_.reset();
    return clip;
}

SoundClip RenderMusic(const MusicScore& score, std::string name, int sampleRate) {
    return MusicRenderer(score, std::move(name), sampleRate).Finish();
}

}  // namespace floe
