/*
 * Builds a fixed set of sound effects and two looping music tracks from arithmetic alone and
 * writes them as 16-bit mono WAV files. Tones and noise bursts are added into a growing buffer of
 * doubles at absolute times, so layers may be mixed in any order and may overlap. Music is then
 * folded onto its loop length, effects are faded at the end, and both are scaled to a chosen peak
 * before encoding. The encoder embeds a text marker ahead of the sample data. The directory writer
 * reads that marker back to tell its own files, which it may replace, from other sounds, which it
 * leaves alone.
 */
#include "soundgen/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <system_error>

namespace soundgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kSampleRate;

using Buffer = std::vector<double>;

double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Rounds to the nearest sample. Negative times clamp to 0, because converting a negative double to
// an unsigned size would be undefined.
std::size_t Samples(double seconds) { return static_cast<std::size_t>(std::max(0.0, seconds) * kRate + 0.5); }

// Only ever grows the buffer. New samples are zero and existing ones stay, which lets a later
// layer start before an earlier one ends.
void Ensure(Buffer& b, std::size_t n) {
    if (b.size() < n) b.resize(n, 0.0);
}

// A fixed-seed generator: the same noise on every machine.
class Noise {
public:
    // A zero state would stay zero under shifts and xors and make every output -1, so seed 0 is
    // swapped for a fixed non-zero value.
    explicit Noise(std::uint32_t seed) : state_(seed != 0 ? seed : 0x9E3779B9u) {}
    // A 32-bit xorshift step. The state is between 1 and 2^32 - 1, so dividing by 2^31 and
    // subtracting 1 gives a value strictly between -1 and 1.
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state_;
};

// Sine, Triangle, Square and Saw go through AdditiveSample. Bell and Clang are summed in AddTone
// from their own partial tables, and would come out as a saw if passed to AdditiveSample.
enum class Wave { Sine, Triangle, Square, Saw, Bell, Clang };

// One note: gate `length` seconds, then a release. The pitch may glide from freq to freqEnd.
struct Tone {
    // Callers fill this struct by position, so reordering or inserting fields silently changes the
    // meaning of the numbers in every call.
    double start = 0.0;
    double length = 0.1;
    double freq = 440.0;
    double freqEnd = 0.0;  // 0: no glide
    double amp = 0.3;
    Wave wave = Wave::Sine;
    // An upper bound only: AdditiveSample uses fewer for high notes. Sine, Bell and Clang ignore
    // it.
    int harmonics = 8;      // for the additive waves
    double attack = 0.005;
    // The decay starts when the attack ends and keeps running through the release.
    double decay = 0.0;     // exponential decay time constant; 0: sustained
    double release = 0.05;
    double vibratoHz = 0.0;
    double vibratoDepth = 0.0;  // semitones
};

double Envelope(const Tone& t, double time) {
    double a = t.attack > 0.0 && time < t.attack ? time / t.attack : 1.0;
    if (t.decay > 0.0 && time > t.attack) a *= std::exp(-(time - t.attack) / t.decay);
    if (time > t.length) {
        const double x = t.release > 0.0 ? (time - t.length) / t.release : 1.0;
        if (x >= 1.0) return 0.0;
        a *= (1.0 - x) * (1.0 - x);
    }
    return a;
}

double AdditiveSample(Wave wave, double phase, double freq, int harmonics) {
    if (wave == Wave::Sine) return std::sin(phase);
    // Keeps the highest harmonic at or below 0.45 of the sample rate, since anything above half
    // the rate would fold back as a false lower tone. The lower bound of 1 means the fundamental
    // is summed even when the caller asks for 0 harmonics.
    const int limit = std::max(1, std::min(harmonics, static_cast<int>(kRate * 0.45 / std::max(freq, 1.0))));
    // sin(k x) for k = 1, 2, ... by the recurrence sin((k+1)x) = 2 cos(x) sin(kx) - sin((k-1)x).
    const double c2 = 2.0 * std::cos(phase);
    // Starting values for the recurrence: sin(0) and sin(x). At the top of round k, cur holds
    // sin(k x), so the steps at the bottom must run for the skipped even harmonics too.
    double prev = 0.0;
    double cur = std::sin(phase);
    double v = 0.0;
    for (int k = 1; k <= limit; ++k) {
        switch (wave) {
            case Wave::Triangle:
                // Odd harmonics with alternating signs and 1/k^2 weights: 1, -1/9, 1/25. For k =
                // 3, (k - 1) / 2 is 1, which is odd, hence the minus.
                if (k % 2 == 1) v += (((k - 1) / 2) % 2 == 0 ? 1.0 : -1.0) * cur / (k * k);
                break;
            case Wave::Square:
                if (k % 2 == 1) v += cur / k;
                break;
            default:  // saw
                // All harmonics with alternating signs: 1, -1/2, 1/3, -1/4.
                v += (k % 2 == 1 ? 1.0 : -1.0) * cur / k;
                break;
        }
        const double next = c2 * cur - prev;
        prev = cur;
        cur = next;
    }
    // Brings the shapes to similar levels. A full triangle series peaks at pi^2 / 8, about 1.234,
    // and 0.81 times that is about 1.
    switch (wave) {
        case Wave::Triangle: return v * 0.81;
        case Wave::Square: return v * 0.9;
        default: return v * 0.6;
    }
}

// Adds one note to whatever is already in the buffer. Phase is accumulated sample by sample
// instead of being computed as frequency times time, so glides and vibrato bend the pitch without
// jumps in the waveform.
void AddTone(Buffer& out, const Tone& t) {
    const std::size_t begin = Samples(t.start);
    const double total = t.length + t.release;
    const std::size_t count = Samples(total);
    Ensure(out, begin + count);
    // Inharmonic partials: a struck bell, or an anvil.
    static const double kBellRatios[] = {1.0, 2.0, 2.76, 4.07, 5.4};
    static const double kBellAmps[] = {1.0, 0.45, 0.32, 0.18, 0.1};
    static const double kClangRatios[] = {1.0, 2.41, 3.93, 5.32, 6.8};
    static const double kClangAmps[] = {1.0, 0.7, 0.5, 0.35, 0.2};
    double phase = 0.0;
    double partialPhase[5] = {0, 0, 0, 0, 0};
    // The glide is linear in the logarithm of frequency, so it sounds even, and it spans gate plus
    // release. From 150 to 42 Hz the midpoint is sqrt(150 * 42), about 79 Hz. The start frequency
    // must be above zero.
    const double glide = t.freqEnd > 0.0 ? std::log(t.freqEnd / t.freq) : 0.0;
    // Converts semitones to a natural-log factor: a depth of 0.12 gives 0.0069, a swing of about
    // 0.7 percent either way.
    const double vibrato = t.vibratoDepth / 12.0 * std::log(2.0);
    for (std::size_t i = 0; i < count; ++i) {
        const double time = static_cast<double>(i) / kRate;
        const double env = Envelope(t, time);
        // The envelope is also zero on the first sample of an attack, so the time test is needed;
        // without it such a note would stop before it began.
        if (env == 0.0 && time > t.length) break;
        double freq = t.freq;
        if (t.freqEnd > 0.0 && total > 0.0) freq = t.freq * std::exp(glide * std::min(1.0, time / total));
        if (t.vibratoDepth > 0.0) freq *= std::exp(vibrato * std::sin(2.0 * kPi * t.vibratoHz * time));
        double v = 0.0;
        if (t.wave == Wave::Bell || t.wave == Wave::Clang) {
            const double* ratios = t.wave == Wave::Bell ? kBellRatios : kClangRatios;
            const double* amps = t.wave == Wave::Bell ? kBellAmps : kClangAmps;
            for (int k = 0; k < 5; ++k) {
                const double f = freq * ratios[k];
                // Skips a partial too high for the sample rate. Its phase stands still meanwhile,
                // so it picks up from there if a glide brings it back down.
                if (f >= kRate * 0.45) continue;
                // Separate phases are needed because ratios such as 2.76 are not whole numbers:
                // the shared phase is wrapped below, and a multiple of it would jump at the wrap.
                partialPhase[k] += 2.0 * kPi * f / kRate;
                // Higher partials die away sooner, which is what makes it ring like metal.
                const double fade = std::exp(-time * (1.5 + 4.0 * k));
                v += amps[k] * fade * std::sin(partialPhase[k]);
            }
            // The bell amplitudes add up to 2.05, so this holds their sum to at most about 1.13.
            // The final level is set later by normalising.
            v *= 0.55;
        } else {
            v = AdditiveSample(t.wave, phase, freq, t.harmonics);
        }
        phase += 2.0 * kPi * freq / kRate;
        // Subtracts whole turns only, so the sine and its integer harmonics are unchanged while
        // the number stays small enough to keep its precision on long notes.
        if (phase > 2.0 * kPi * 1024.0) phase -= 2.0 * kPi * 1024.0;
        out[begin + i] += t.amp * env * v;
    }
}

// Filtered noise with its own envelope; the low-pass corner may sweep.
struct NoiseBurst {
    // Also filled by position. Unlike a tone there is no release: length is the whole duration,
    // including the short closing ramp.
    double start = 0.0;
    double length = 0.1;
    double amp = 0.3;
    double attack = 0.002;
    double decay = 0.05;      // 0: flat until the end
    double lowpass = 8000.0;  // corner at the start
    double lowpassEnd = 0.0;  // 0: no sweep
    double highpass = 0.0;    // 0: none
    std::uint32_t seed = 1;
};

// White noise passes a one-pole low-pass, then optionally a high-pass made by subtracting a slower
// average of the result. Both filters start at zero, and a given seed reproduces the same burst.
void AddNoise(Buffer& out, const NoiseBurst& n) {
    const std::size_t begin = Samples(n.start);
    const std::size_t count = Samples(n.length);
    Ensure(out, begin + count);
    Noise noise(n.seed);
    double low = 0.0;
    double highState = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double time = static_cast<double>(i) / kRate;
        double corner = n.lowpass;
        // Geometric sweep: from 1200 to 5000 Hz the corner is about 2449 Hz halfway. The floor on
        // the length avoids a division by zero.
        if (n.lowpassEnd > 0.0) corner = n.lowpass * std::pow(n.lowpassEnd / n.lowpass, time / std::max(n.length, 1e-6));
        // Turns the corner frequency into the share of the gap closed per sample. With a positive
        // corner it lies between 0 and 1, so the filter cannot overshoot or run away.
        const double a = 1.0 - std::exp(-2.0 * kPi * std::min(corner, kRate * 0.45) / kRate);
        low += a * (noise.Next() - low);
        double v = low;
        if (n.highpass > 0.0) {
            const double b = 1.0 - std::exp(-2.0 * kPi * n.highpass / kRate);
            // highState follows the slow part of the signal; taking it away leaves what lies above
            // the high-pass corner.
            highState += b * (v - highState);
            v -= highState;
        }
        double env = n.attack > 0.0 && time < n.attack ? time / n.attack : 1.0;
        if (n.decay > 0.0 && time > n.attack) env *= std::exp(-(time - n.attack) / n.decay);
        // Time left, counted from the end, drives a linear ramp over the last 4 ms. In a 6 ms
        // burst that ramp already covers two thirds of the sound.
        const double tail = static_cast<double>(count - i) / kRate;
        if (tail < 0.004) env *= tail / 0.004;  // no click at the end
        out[begin + i] += n.amp * env * v;
    }
}

// Noise through a swept resonant band-pass: water, wind.
void AddResonantNoise(Buffer& out, double start, double length, double amp, double centre, double centreEnd,
                      double lfoHz, double lfoDepth, double q, std::uint32_t seed) {
    // The sweep divides by centre and raises the ratio to a power, so both centre frequencies must
    // be above zero. A length of 0 gives no samples, and the division by it below is not reached.
    const std::size_t begin = Samples(start);
    const std::size_t count = Samples(length);
    Ensure(out, begin + count);
    Noise noise(seed);
    double low = 0.0, band = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double time = static_cast<double>(i) / kRate;
        const double x = time / length;
        double fc = centre * std::pow(centreEnd / centre, x);
        // The wobble is measured in octaves: a depth of 0.6 moves the centre between about 0.66
        // and 1.52 times its swept value.
        fc *= std::pow(2.0, lfoDepth * std::sin(2.0 * kPi * lfoHz * time));
        // The cap keeps f at or below 2 * sin(0.2 * pi), about 1.18. This kind of filter becomes
        // unstable when f grows too large.
        const double f = 2.0 * std::sin(kPi * std::min(fc, kRate * 0.2) / kRate);
        // A state-variable filter. The order matters: high uses the previous low and band, band
        // uses the new high, and low uses the new band. q is the damping, so a smaller q rings
        // more sharply and louder.
        const double high = noise.Next() - low - q * band;
        band += f * high;
        low += f * band;
        // Half a sine wave, zero at the start and close to zero at the end, with an extra ramp
        // over the first tenth for a softer entry. At x = 0.05 the level is 0.156 * 0.5, about
        // 0.08.
        const double env = std::sin(kPi * std::min(1.0, x)) * (x < 0.1 ? x / 0.1 : 1.0);
        out[begin + i] += amp * env * band;
    }
}

// A sine dropping quickly from 150 to 42 Hz gives the body, and 12 ms of noise at a quarter of the
// level gives the beater's click. The seed is fixed, so that click is the same in every kick.
void Kick(Buffer& out, double start, double amp) {
    AddTone(out, {start, 0.16, 150.0, 42.0, amp, Wave::Sine, 1, 0.001, 0.11, 0.06});
    AddNoise(out, {start, 0.012, amp * 0.25, 0.0005, 0.004, 5000.0, 0.0, 0.0, 77});
}

// High-passed noise carries the rattle, with a short tone near 200 Hz at half its level for the
// drum's body. The caller varies the seed so repeated hits differ.
void Snare(Buffer& out, double start, double amp, std::uint32_t seed) {
    AddNoise(out, {start, 0.2, amp, 0.001, 0.07, 7000.0, 0.0, 1200.0, seed});
    AddTone(out, {start, 0.08, 200.0, 170.0, amp * 0.5, Wave::Sine, 1, 0.001, 0.04, 0.03});
}

// The high-pass at 7000 Hz strips the body and leaves a thin tick.
void HiHat(Buffer& out, double start, double amp, std::uint32_t seed) {
    AddNoise(out, {start, 0.05, amp, 0.0005, 0.018, 16000.0, 0.0, 7000.0, seed});
}

// A bell-like chord of notes, each entering `spread` seconds after the one before.
void Arpeggio(Buffer& out, double start, std::initializer_list<double> notes, double spread, double amp,
              double ring, Wave wave = Wave::Bell) {
    // A note lasts 1.3 times ring, counting its release: a ring of 0.5 sounds for 0.65 s. Notes
    // therefore overlap when spread is shorter than that, and a spread of 0 strikes them together
    // as a chord.
    double t = start;
    for (double n : notes) {
        AddTone(out, {t, ring, Midi(n), 0.0, amp, wave, 6, 0.003, ring * 0.45, ring * 0.3});
        t += spread;
    }
}

// Glitter: short high pings at fixed pseudo-random places.
void Sparkle(Buffer& out, double start, double length, int count, double amp, std::uint32_t seed) {
    // One generator supplies time, pitch and level in that order for each ping, so adding or
    // moving a draw changes the ones after it.
    Noise rng(seed);
    static const double kScale[] = {84, 88, 91, 93, 96, 100, 103};  // C major pentatonic, high
    for (int i = 0; i < count; ++i) {
        // A random share of a window that widens with i. With length 0.4 and count 6, the first
        // ping falls within 0.067 s of the start, while the last may fall anywhere in the 0.4 s.
        const double t = start + length * (0.5 + 0.5 * rng.Next()) * (static_cast<double>(i) + 1.0) / count;
        // Maps the draw to 0 through 6: a draw of 0 gives 3.5, so index 3. The remainder keeps the
        // index inside the table, whose size of 7 is written into both constants.
        const int idx = static_cast<int>((rng.Next() + 1.0) * 3.5) % 7;
        AddTone(out, {t, 0.12, Midi(kScale[idx]), 0.0, amp * (0.6 + 0.4 * std::fabs(rng.Next())), Wave::Sine, 1,
                      0.002, 0.06, 0.05});
    }
}

// ---- music ----

struct Note {
    // In the melodies beat counts from the start of the piece and note is a MIDI number. In the
    // menu bass pattern beat counts from the start of the bar and note is an offset in semitones
    // from the bar's root.
    double beat;
    double beats;
    double note;
};

struct Bar {
    double bassRoot;  // MIDI
    double chord[3];  // MIDI, around octave 4
};

// Mixes `buffer` (the loop plus its ringing tail) back onto a loop of `loopSamples`.
std::vector<float> FoldLoop(const Buffer& buffer, std::size_t loopSamples) {
    Buffer loop(loopSamples, 0.0);
    // A sample at loopSamples + 100 is added at 100, so the ringing of the last notes sounds under
    // the start of the next pass and the seam is not heard. loopSamples must not be 0, or the
    // remainder is undefined.
    for (std::size_t i = 0; i < buffer.size(); ++i) loop[i % loopSamples] += buffer[i];
    std::vector<float> out(loop.begin(), loop.end());
    return out;
}

// Eight bars of four beats at 92 bpm: a beat is about 0.652 s and the loop about 20.9 s.
// Accompaniment is laid down bar by bar, then the melody over the whole piece.
std::vector<float> MenuMusic() {
    const double bpm = 92.0;
    const double beat = 60.0 / bpm;
    const Bar bars[8] = {
        {45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {55, 60, 64}}, {43, {55, 59, 62}},
        {45, {57, 60, 64}}, {41, {57, 60, 65}}, {43, {55, 59, 62}}, {40, {56, 59, 64}},
    };
    const Note melody[] = {
        {0, 1, 76}, {1, 1, 81}, {2, 0.5, 83}, {2.5, 1.5, 84},          // Am
        {4, 1, 81}, {5, 1, 84}, {6, 1, 81}, {7, 1, 77},                // F
        {8, 1.5, 79}, {9.5, 0.5, 76}, {10, 1, 79}, {11, 1, 84},        // C
        {12, 1, 83}, {13, 1, 86}, {14, 0.5, 83}, {14.5, 0.5, 81}, {15, 1, 79},  // G
        {16, 1, 76}, {17, 1, 81}, {18, 1, 84}, {19, 1, 88},            // Am
        {20, 1, 86}, {21, 1, 84}, {22, 1.5, 81}, {23.5, 0.5, 84},      // F
        {24, 1, 83}, {25, 1, 79}, {26, 1, 86}, {27, 1, 83},            // G
        {28, 1, 83}, {29, 1, 80}, {30, 2, 76},                         // E
    };
    Buffer buf;
    // The 32 beats must match the eight bars and the melody's last beat. A shorter value would
    // fold real notes onto the opening, a longer one would leave a gap.
    const double loopSeconds = 32 * beat;
    for (int b = 0; b < 8; ++b) {
        const double t0 = b * 4 * beat;
        const Bar& bar = bars[b];
        // Bass: a soft, round pulse.
        const Note bass[] = {{0, 1.5, 0}, {1.5, 0.5, 7}, {2, 1, 12}, {3, 1, 7}};
        for (const Note& n : bass) {
            // The gate is 92 percent of the written length, which leaves a small breath between
            // notes.
            AddTone(buf, {t0 + n.beat * beat, n.beats * beat * 0.92, Midi(bar.bassRoot + n.note), 0.0, 0.30,
                          Wave::Triangle, 5, 0.01, 0.9, 0.08});
        }
        // Pad: the chord, two slightly detuned voices, slow in and out.
        for (double c : bar.chord) {
            // No decay, and a 0.7 s release that overlaps the next bar's slow attack, so one chord
            // melts into the next.
            AddTone(buf, {t0, 4 * beat, Midi(c), 0.0, 0.045, Wave::Sine, 1, 0.45, 0.0, 0.7});
            // The detuned voice beats gently against the first: at 220 Hz, 0.08 semitone is about
            // 1 Hz, one swell per second.
            AddTone(buf, {t0, 4 * beat, Midi(c + 0.08), 0.0, 0.035, Wave::Triangle, 3, 0.5, 0.0, 0.7});
        }
        // Frost: quiet bell arpeggio in eighths.
        const double arp[8] = {bar.chord[0] + 12, bar.chord[1] + 12, bar.chord[2] + 12, bar.chord[0] + 24,
                               bar.chord[2] + 12, bar.chord[1] + 12, bar.chord[0] + 12, bar.chord[1] + 12};
        for (int i = 0; i < 8; ++i) {
            AddTone(buf, {t0 + i * 0.5 * beat, 0.3, Midi(arp[i]), 0.0, 0.05, Wave::Bell, 5, 0.002, 0.35, 0.3});
        }
    }
    for (const Note& n : melody) {
        AddTone(buf, {n.beat * beat, n.beats * beat * 0.9, Midi(n.note), 0.0, 0.17, Wave::Triangle, 7, 0.025, 0.0,
                      0.18, 5.0, 0.12});
        // A faint sine an octave above the lead, without vibrato, that fades while the lead is
        // held.
        AddTone(buf, {n.beat * beat, n.beats * beat * 0.9, Midi(n.note + 12), 0.0, 0.025, Wave::Sine, 1, 0.02, 0.5,
                      0.15});
    }
    // The last pad releases 0.7 s past the loop's end; folding carries that tail to the front.
    return FoldLoop(buf, Samples(loopSeconds));
}

// Built like the menu track, with drums added: 32 beats at 132 bpm, about 14.5 s.
std::vector<float> BattleMusic() {
    const double bpm = 132.0;
    const double beat = 60.0 / bpm;
    const Bar bars[8] = {
        {38, {57, 62, 65}}, {34, {58, 62, 65}}, {41, {57, 60, 65}}, {36, {55, 60, 64}},
        {38, {57, 62, 65}}, {34, {58, 62, 65}}, {36, {55, 60, 64}}, {33, {57, 61, 64}},
    };
    const Note melody[] = {
        {0, 0.5, 74}, {0.5, 0.5, 77}, {1, 1, 81}, {2, 0.5, 79}, {2.5, 0.5, 77}, {3, 0.5, 76}, {3.5, 0.5, 77},
        {4, 1, 74}, {5, 1, 77}, {6, 1.5, 82}, {7.5, 0.5, 81},
        {8, 1, 81}, {9, 1, 84}, {10, 0.5, 81}, {10.5, 0.5, 79}, {11, 1, 77},
        {12, 1, 76}, {13, 1, 79}, {14, 1, 84}, {15, 1, 79},
        {16, 1, 86}, {17, 0.5, 84}, {17.5, 0.5, 81}, {18, 1, 77}, {19, 1, 81},
        {20, 1, 82}, {21, 0.5, 81}, {21.5, 0.5, 79}, {22, 1, 77}, {23, 1, 74},
        {24, 0.5, 76}, {24.5, 0.5, 79}, {25, 1, 84}, {26, 1, 88}, {27, 0.5, 86}, {27.5, 0.5, 84},
        {28, 1.5, 85}, {29.5, 0.5, 81}, {30, 1, 76}, {31, 1, 73},
    };
    Buffer buf;
    const double loopSeconds = 32 * beat;
    // Raised before every snare and hat, so hits do not share their noise while the track still
    // comes out the same on each run. The first bar uses 12 to 21. Adding a hit shifts the seeds
    // of all later ones.
    std::uint32_t seed = 11;
    for (int b = 0; b < 8; ++b) {
        const double t0 = b * 4 * beat;
        const Bar& bar = bars[b];
        // Drums: kick on 1, the "and" of 2 and on 3; snare on 2 and 4; hats on every eighth.
        for (double k : {0.0, 1.5, 2.0}) Kick(buf, t0 + k * beat, 0.55);
        // Every second bar gets an extra, softer kick half a beat before the next bar.
        if (b % 2 == 1) Kick(buf, t0 + 3.5 * beat, 0.4);
        for (double s : {1.0, 3.0}) Snare(buf, t0 + s * beat, 0.22, ++seed);
        // The eighths between the beats are the louder ones.
        for (int h = 0; h < 8; ++h) HiHat(buf, t0 + h * 0.5 * beat, h % 2 == 1 ? 0.09 : 0.05, ++seed);
        // Bass: driving eighths with an octave jump.
        for (int e = 0; e < 8; ++e) {
            // The fourth and eighth notes jump up: a root of 38 plays 50 there.
            const double note = bar.bassRoot + (e == 3 || e == 7 ? 12.0 : 0.0);
            AddTone(buf, {t0 + e * 0.5 * beat, 0.42 * beat, Midi(note), 0.0, 0.2, Wave::Saw, 7, 0.004, 0.25, 0.04});
        }
        // Strings: the chord held through the bar.
        for (double c : bar.chord) {
            AddTone(buf, {t0, 4 * beat, Midi(c), 0.0, 0.03, Wave::Saw, 9, 0.15, 0.0, 0.25, 4.5, 0.06});
        }
        // Stabs on the off-beats of 2 and 4 for drive.
        for (double s : {1.5, 3.5}) {
            for (double c : bar.chord) {
                AddTone(buf, {t0 + s * beat, 0.2 * beat, Midi(c + 12), 0.0, 0.025, Wave::Square, 5, 0.003, 0.08, 0.05});
            }
        }
    }
    for (const Note& n : melody) {
        AddTone(buf, {n.beat * beat, n.beats * beat * 0.88, Midi(n.note), 0.0, 0.14, Wave::Square, 7, 0.01, 0.0, 0.08,
                      5.5, 0.1});
        // A quieter saw an octave below thickens the lead; it has no vibrato of its own.
        AddTone(buf, {n.beat * beat, n.beats * beat * 0.88, Midi(n.note - 12), 0.0, 0.05, Wave::Saw, 6, 0.01, 0.0,
                      0.08});
    }
    return FoldLoop(buf, Samples(loopSeconds));
}

// ---- effects ----

Buffer Effect(std::string_view name) {
    // Each branch mixes its layers at times in seconds from the start of the effect. Only the
    // balance between layers matters here, since Synthesize rescales the result to a fixed peak. A
    // name without a branch yields an empty buffer.
    Buffer b;
    if (name == "Cj001") {  // the ordinary click: a soft, short tick
        AddTone(b, {0.0, 0.03, 1900.0, 1250.0, 0.5, Wave::Sine, 1, 0.0008, 0.012, 0.02});
        AddTone(b, {0.0, 0.02, 950.0, 0.0, 0.18, Wave::Triangle, 3, 0.0008, 0.01, 0.02});
        AddNoise(b, {0.0, 0.006, 0.12, 0.0003, 0.0015, 9000.0, 0.0, 2500.0, 3});
    } else if (name == "Cj017") {  // navigation: two quick rising notes
        AddTone(b, {0.0, 0.04, Midi(81), 0.0, 0.35, Wave::Triangle, 5, 0.001, 0.03, 0.03});
        AddTone(b, {0.045, 0.06, Midi(88), 0.0, 0.35, Wave::Triangle, 5, 0.001, 0.05, 0.05});
    } else if (name == "Ptgj") {  // an ordinary blow: a swish and a thud
        // The noise brightens as its corner climbs from 1200 to 5000 Hz, and the thud enters at
        // 0.05 s, while the swish is still sounding.
        AddNoise(b, {0.0, 0.12, 0.5, 0.03, 0.03, 1200.0, 5000.0, 600.0, 5});
        AddTone(b, {0.05, 0.08, 140.0, 55.0, 0.6, Wave::Sine, 1, 0.001, 0.05, 0.04});
        AddNoise(b, {0.05, 0.03, 0.25, 0.0005, 0.008, 3000.0, 0.0, 0.0, 6});
    } else if (name == "Jn_shj") {  // a damage skill lands: impact, crash and a falling tone
        AddTone(b, {0.0, 0.2, 110.0, 38.0, 0.8, Wave::Sine, 1, 0.001, 0.12, 0.1});
        AddNoise(b, {0.0, 0.45, 0.55, 0.001, 0.13, 6000.0, 900.0, 150.0, 7});
        AddTone(b, {0.02, 0.3, 700.0, 160.0, 0.18, Wave::Saw, 8, 0.005, 0.12, 0.1});
    } else if (name == "Jn_buff") {  // a buff: a rising, shimmering arpeggio
        Arpeggio(b, 0.0, {72, 76, 79, 84, 88}, 0.06, 0.28, 0.45);
        AddTone(b, {0.0, 0.5, Midi(72), Midi(84), 0.08, Wave::Triangle, 5, 0.05, 0.0, 0.2, 6.0, 0.2});
        Sparkle(b, 0.15, 0.4, 6, 0.06, 8);
    } else if (name == "Jn_zl") {  // healing: a gentle chord swelling in, with glitter
        for (double n : {77.0, 81.0, 84.0}) {
            AddTone(b, {0.0, 0.45, Midi(n), 0.0, 0.16, Wave::Sine, 1, 0.12, 0.0, 0.35, 4.0, 0.08});
            AddTone(b, {0.05, 0.4, Midi(n + 12), 0.0, 0.05, Wave::Bell, 5, 0.05, 0.3, 0.3});
        }
        Sparkle(b, 0.1, 0.6, 7, 0.05, 9);
    } else if (name == "Cj002") {  // a new entry position: a clear ding
        AddTone(b, {0.0, 0.6, Midi(91), 0.0, 0.45, Wave::Bell, 5, 0.001, 0.35, 0.3});
        AddTone(b, {0.08, 0.5, Midi(96), 0.0, 0.25, Wave::Bell, 5, 0.001, 0.3, 0.3});
        Sparkle(b, 0.05, 0.35, 4, 0.05, 10);
    } else if (name == "Cj003") {  // a summon: a swelling gust, a rising sweep and a bright chord
        // The gust runs for 1 s and its envelope is falling by 0.85 s, when the chord and its low
        // note enter over it.
        AddResonantNoise(b, 0.0, 1.0, 0.35, 300.0, 3000.0, 3.0, 0.3, 0.4, 11);
        AddTone(b, {0.0, 0.9, 180.0, 900.0, 0.18, Wave::Saw, 6, 0.3, 0.0, 0.1, 6.0, 0.3});
        Arpeggio(b, 0.85, {72, 76, 79, 84}, 0.0, 0.22, 0.9);
        AddTone(b, {0.85, 0.6, Midi(48), 0.0, 0.35, Wave::Sine, 1, 0.002, 0.35, 0.3});
        Sparkle(b, 0.9, 0.6, 9, 0.06, 12);
    } else if (name == "Cj004" || name == "Cj006") {  // end of a battle: a short victory fanfare
        const double k = name == "Cj004" ? 2.0 : 0.0;  // the dungeon's is a tone higher
        const double notes[4] = {67 + k, 72 + k, 76 + k, 79 + k};
        // Three short notes 0.13 s apart lead to the last time, 0.39 s, where the held chord,
        // bass, kick and glitter all enter together.
        const double at[4] = {0.0, 0.13, 0.26, 0.39};
        for (int i = 0; i < 3; ++i) {
            AddTone(b, {at[i], 0.11, Midi(notes[i]), 0.0, 0.3, Wave::Saw, 8, 0.01, 0.0, 0.04, 0.0, 0.0});
        }
        for (double n : {72 + k, 76 + k, 79 + k, 84 + k}) {
            AddTone(b, {at[3], 0.9, Midi(n), 0.0, 0.16, Wave::Saw, 9, 0.02, 0.0, 0.4, 5.0, 0.1});
        }
        AddTone(b, {at[3], 0.9, Midi(48 + k), 0.0, 0.3, Wave::Triangle, 5, 0.01, 0.6, 0.3});
        Kick(b, at[3], 0.5);
        Sparkle(b, at[3], 0.8, 8, 0.05, 13);
    } else if (name == "Cj005" || name == "Cj007") {  // the tower falls: rumble and a sinking minor line
        const double k = name == "Cj005" ? 2.0 : 0.0;
        AddNoise(b, {0.0, 1.6, 0.6, 0.02, 0.55, 400.0, 120.0, 0.0, 14});
        AddTone(b, {0.0, 0.4, 90.0, 40.0, 0.5, Wave::Sine, 1, 0.002, 0.3, 0.2});
        const double line[4] = {67 + k, 65 + k, 63 + k, 60 + k};
        // The notes start at 0.15, 0.43, 0.71 and 0.99 s. The last is held with vibrato, and the
        // two low notes after the loop use the same 0.99, so the times must move together.
        for (int i = 0; i < 4; ++i) {
            const double len = i == 3 ? 0.9 : 0.26;
            AddTone(b, {0.15 + i * 0.28, len, Midi(line[i]), 0.0, 0.2, Wave::Square, 5, 0.01, 0.0, 0.3, 4.0,
                        i == 3 ? 0.15 : 0.0});
        }
        AddTone(b, {0.99, 0.9, Midi(48 + k), 0.0, 0.25, Wave::Triangle, 5, 0.02, 0.7, 0.4});
        AddTone(b, {0.99, 0.9, Midi(51 + k), 0.0, 0.12, Wave::Triangle, 5, 0.02, 0.7, 0.4});
    } else if (name == "Cj008") {  // a prop goes up a level: a quick rising fanfare
        Arpeggio(b, 0.0, {72, 76, 79, 84, 88}, 0.055, 0.22, 0.3, Wave::Square);
        for (double n : {84.0, 88.0, 91.0}) {
            AddTone(b, {0.28, 0.45, Midi(n), 0.0, 0.12, Wave::Triangle, 7, 0.005, 0.0, 0.3, 6.0, 0.12});
        }
        Sparkle(b, 0.3, 0.5, 7, 0.06, 15);
    } else if (name == "Cj009") {  // a tab switch or a miss: a soft falling tock
        AddTone(b, {0.0, 0.05, Midi(76), 0.0, 0.35, Wave::Triangle, 5, 0.001, 0.04, 0.04});
        AddTone(b, {0.06, 0.08, Midi(69), 0.0, 0.35, Wave::Triangle, 5, 0.001, 0.06, 0.06});
        AddNoise(b, {0.0, 0.01, 0.1, 0.0005, 0.003, 4000.0, 0.0, 800.0, 16});
    } else if (name == "Cj010") {  // a successful level-up of a piece: anvil strike and a rising chime
        AddTone(b, {0.0, 0.5, 820.0, 0.0, 0.45, Wave::Clang, 5, 0.0005, 0.25, 0.2});
        AddNoise(b, {0.0, 0.04, 0.3, 0.0005, 0.01, 9000.0, 0.0, 2000.0, 17});
        Arpeggio(b, 0.18, {79, 84, 88}, 0.07, 0.25, 0.5);
    } else if (name == "Cj011") {  // a plain chime
        Arpeggio(b, 0.0, {88, 83}, 0.12, 0.3, 0.5);
    } else if (name == "Cj012") {  // a purchase: the coin
        AddTone(b, {0.0, 0.07, Midi(83), 0.0, 0.3, Wave::Square, 7, 0.001, 0.0, 0.01});
        AddTone(b, {0.075, 0.35, Midi(88), 0.0, 0.3, Wave::Square, 7, 0.001, 0.12, 0.1});
    } else if (name == "Cj013") {  // a hero picked up: a short rising whoosh
        // With decay 0 the noise holds its level after the attack until the 4 ms closing ramp,
        // while the corner rises from 800 to 6000 Hz.
        AddNoise(b, {0.0, 0.2, 0.35, 0.05, 0.0, 800.0, 6000.0, 400.0, 18});
        AddTone(b, {0.0, 0.18, 300.0, 640.0, 0.25, Wave::Sine, 1, 0.03, 0.0, 0.05});
    } else if (name == "Cj014") {  // a new star: a big, bright fanfare
        Arpeggio(b, 0.0, {72, 79, 84, 88, 91, 96}, 0.05, 0.22, 0.9);
        for (double n : {60.0, 67.0, 72.0}) {
            AddTone(b, {0.3, 0.7, Midi(n), 0.0, 0.14, Wave::Saw, 8, 0.01, 0.0, 0.4, 5.0, 0.1});
        }
        Sparkle(b, 0.25, 0.9, 14, 0.07, 19);
    } else if (name == "Cj015") {  // washing: swirling water with bubbles
        AddResonantNoise(b, 0.0, 0.9, 0.4, 500.0, 1400.0, 5.0, 0.6, 0.25, 20);
        Noise rng(21);
        for (int i = 0; i < 7; ++i) {
            // The jitter of at most 0.02 s is small against the 0.11 s spacing, so bubbles stay in
            // order and start no earlier than 0.06 s. Time is drawn before pitch; swapping the
            // draws changes the sound.
            const double t = 0.08 + i * 0.11 + 0.02 * rng.Next();
            const double f = 400.0 + 120.0 * i + 60.0 * rng.Next();
            // Each bubble slides up to 1.9 times its starting pitch, and later ones begin about
            // 120 Hz higher than the one before.
            AddTone(b, {t, 0.05, f, f * 1.9, 0.15, Wave::Sine, 1, 0.002, 0.025, 0.03});
        }
    } else if (name == "Cj016") {  // a prop used: a pop and a chime
        AddTone(b, {0.0, 0.06, 220.0, 760.0, 0.45, Wave::Sine, 1, 0.001, 0.03, 0.03});
        AddTone(b, {0.07, 0.4, Midi(84), 0.0, 0.3, Wave::Bell, 5, 0.001, 0.25, 0.25});
    } else if (name == "Cj018") {  // a star step: three small sparkles
        Arpeggio(b, 0.0, {91, 95, 98}, 0.07, 0.22, 0.35);
    }
    return b;
}

// Scales the loudest sample to peakTarget: a peak of 1.7 with a target of 0.85 gives a gain of
// 0.5. Silence gets a gain of 0 instead of a division by zero, and an empty buffer stays empty.
std::vector<float> Normalise(const Buffer& b, double peakTarget) {
    double peak = 0.0;
    for (double v : b) peak = std::max(peak, std::fabs(v));
    const double gain = peak > 0.0 ? peakTarget / peak : 0.0;
    std::vector<float> out(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) out[i] = static_cast<float>(b[i] * gain);
    // A few milliseconds of fade at the end, so nothing stops with a click.
    const std::size_t fade = std::min<std::size_t>(out.size(), Samples(0.004));
    // Counts back from the end: the last sample is multiplied by 0 and the earlier ones by rising
    // fractions. Sounds shorter than the fade are faded over their whole length.
    for (std::size_t i = 0; i < fade; ++i) out[out.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    return out;
}

// Scales as Normalise does but leaves out the end fade, which would cut a dip into the music at
// each repeat.
std::vector<float> NormaliseLoop(std::vector<float> loop, double peakTarget) {
    double peak = 0.0;
    for (float v : loop) peak = std::max(peak, std::fabs(static_cast<double>(v)));
    const double gain = peak > 0.0 ? peakTarget / peak : 0.0;
    for (float& v : loop) v = static_cast<float>(v * gain);
    return loop;
}

// Low byte first, as WAV requires, whatever the byte order of the machine: 0x1234 is stored as 34
// 12.
void PutU16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The inverse of PutU32. The caller must make sure that four bytes exist at the offset. The cast
// to unsigned char stops bytes of 0x80 and above from being sign-extended over the higher ones.
std::uint32_t GetU32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// The ok flag tells a file that could not be opened from one that is merely empty, as both return
// an empty string. Binary mode matters because the bytes are compared exactly later.
std::string ReadFile(const std::filesystem::path& file, bool& ok) {
    std::ifstream in(file, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// The order here is the order in which WriteAll works and reports. A new effect needs both an
// entry here and a branch in Effect.
const std::vector<std::string>& SoundNames() {
    static const std::vector<std::string> names = {
        "Jn_buff", "Jn_shj", "Jn_zl", "Ptgj", "Yy001", "Yy002", "Cj001", "Cj002", "Cj003", "Cj004", "Cj005", "Cj006",
        "Cj007", "Cj008", "Cj009", "Cj010", "Cj011", "Cj012", "Cj013", "Cj014", "Cj015", "Cj016", "Cj017", "Cj018",
    };
    return names;
}

// Must name the same tracks that Synthesize sends to the music functions.
bool IsMusic(std::string_view name) { return name == "Yy001" || name == "Yy002"; }

std::vector<float> Synthesize(std::string_view name) {
    if (name == "Yy001") return NormaliseLoop(MenuMusic(), 0.8);
    if (name == "Yy002") return NormaliseLoop(BattleMusic(), 0.8);
    const auto& names = SoundNames();
    // Unknown names return no samples at all, without reaching Effect.
    if (std::find(names.begin(), names.end(), name) == names.end()) return {};
    // Clicks come often: they sit a little lower than the other effects.
    const bool click = name == "Cj001" || name == "Cj017" || name == "Cj009";
    return Normalise(Effect(name), click ? 0.6 : 0.85);
}

std::string EncodeWav(const std::vector<float>& samples, int sampleRate) {
    std::string info = "INFO";
    std::string software(kMarker);
    // The NUL is part of the stored text, and GeneratedMarker relies on it to find the end. A
    // second one may follow because RIFF chunks are aligned to even offsets; the stored size
    // counts both.
    software.push_back('\0');
    if (software.size() % 2 == 1) software.push_back('\0');
    info += "ISFT";
    PutU32(info, static_cast<std::uint32_t>(software.size()));
    info += software;

    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string wav = "RIFF";
    // RIFF counts everything after its own eight-byte header: the WAVE tag, the 24-byte format
    // chunk, then the LIST and data chunks with their headers. The info text is even and samples
    // take two bytes, so neither chunk needs a pad byte.
    PutU32(wav, 4 + (8 + 16) + (8 + static_cast<std::uint32_t>(info.size())) + (8 + dataBytes));
    wav += "WAVE";
    wav += "fmt ";
    PutU32(wav, 16);
    PutU16(wav, 1);  // PCM
    PutU16(wav, 1);  // mono
    PutU32(wav, static_cast<std::uint32_t>(sampleRate));
    // Bytes per second, then bytes per sample frame, then bits per sample. The three must agree
    // with each other and with the two bytes written per sample below.
    PutU32(wav, static_cast<std::uint32_t>(sampleRate) * 2);
    PutU16(wav, 2);
    PutU16(wav, 16);
    // The marker chunk has to come before the data, since GeneratedMarker stops looking once it
    // meets the data chunk.
    wav += "LIST";
    PutU32(wav, static_cast<std::uint32_t>(info.size()));
    wav += info;
    wav += "data";
    PutU32(wav, dataBytes);
    wav.reserve(wav.size() + dataBytes);
    for (float v : samples) {
        // Values beyond full scale would not fit in 16 bits and would turn into loud crackles, so
        // they are limited first. 1.0 becomes 32767 and -1.0 becomes -32767.
        const double clamped = std::clamp(static_cast<double>(v), -1.0, 1.0);
        const auto s = static_cast<std::int16_t>(std::lround(clamped * 32767.0));
        PutU16(wav, static_cast<std::uint16_t>(s));
    }
    return wav;
}

// Accepts whatever follows the marker's prefix, so files with a different marker text after it
// still count as generated and can be replaced.
bool IsGeneratedWav(const std::string& bytes) { return !GeneratedMarker(bytes).empty(); }

// Returns the marker text, or an empty string when the bytes are not a WAVE file, are cut short or
// carry no marker.
std::string GeneratedMarker(const std::string& bytes) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return {};
    // Walk the chunks up to the sound data; the marker sits in the INFO list before it.
    std::size_t at = 12;
    // kMarker must contain this text. Otherwise WriteAll would take its own files for real sounds
    // and stop updating them.
    const std::string prefix = "frostknight soundgen";
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        const std::uint32_t size = GetU32(bytes, at + 4);
        const std::size_t body = at + 8;
        // Compares against the bytes left instead of adding to the offset, which could overflow.
        // The loop condition has already ensured that body is within the string.
        if (size > bytes.size() - body) return {};
        if (id == "LIST" && size >= 4 && bytes.compare(body, 4, "INFO") == 0) {
            const std::string list = bytes.substr(body, size);
            const std::size_t pos = list.find(prefix);
            if (pos == std::string::npos) return {};
            // Copying from a C string stops at the first NUL, which drops the terminator, any
            // padding and whatever follows.
            return std::string(list.c_str() + pos);  // up to its terminating NUL
        }
        if (id == "data") return {};
        // Odd-sized chunks are followed by one pad byte: a size of 5 moves on by 8 + 6 = 14. Each
        // step advances at least 8 bytes, so the walk ends.
        at = body + size + (size % 2);
    }
    return {};
}

// Handles each name on its own: a failure is counted and reported, and the next name is still
// tried. Unchanged files are counted but get no line in the report.
WriteReport WriteAll(const std::filesystem::path& dir, bool force) {
    WriteReport report;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        // Without the directory none of the sounds can be written, so all of them count as failed.
        report.failed = static_cast<int>(SoundNames().size());
        report.lines.push_back("cannot create " + dir.string() + ": " + ec.message());
        return report;
    }
    for (const std::string& name : SoundNames()) {
        // A real sound of any kind under this name wins over a generated one.
        bool realFile = false;
        for (const char* ext : {"", ".ogg", ".mp3", ".flac"}) {
            // The error code overload does not throw; a path that cannot be examined simply counts
            // as no file.
            if (std::filesystem::is_regular_file(dir / (name + ext), ec)) realFile = true;
        }
        const std::filesystem::path target = dir / (name + ".wav");
        bool exists = std::filesystem::is_regular_file(target, ec);
        std::string current;
        if (exists) {
            bool ok = false;
            current = ReadFile(target, ok);
            if (!ok) {
                ++report.failed;
                report.lines.push_back("cannot read " + target.string());
                continue;
            }
            // A WAV without the marker came from elsewhere and is treated as real.
            if (!IsGeneratedWav(current)) realFile = true;
        }
        // Checked before force is looked at, so force rewrites generated files but does not
        // replace a real sound.
        if (realFile) {
            ++report.kept;
            report.lines.push_back("kept " + name + " (a real sound is in place)");
            continue;
        }
        // A file of this very generator version is what it would write again.
        if (exists && !force && GeneratedMarker(current) == kMarker) {
            ++report.unchanged;
            continue;
        }
        const std::string wav = EncodeWav(Synthesize(name));
        // With force the sound is rebuilt, but identical bytes are not written again, so the file
        // on disk is left untouched.
        if (exists && current == wav) {
            ++report.unchanged;
            continue;
        }
        // Write beside the target, then rename over it: readers never see half a file.
        const std::filesystem::path temp = dir / ("." + name + ".wav." + std::to_string(std::random_device{}()) + ".tmp");
        {
            // The inner block ends the stream's life, which flushes and closes the file before it
            // is renamed.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(wav.data(), static_cast<std::streamsize>(wav.size()));
            if (!out) {
                ++report.failed;
                report.lines.push_back("cannot write " + temp.string());
                std::filesystem::remove(temp, ec);
                continue;
            }
        }
        std::filesystem::rename(temp, target, ec);
        if (ec) {
            ++report.failed;
            // The message must be taken before the clean-up, because remove overwrites ec.
            report.lines.push_back("cannot replace " + target.string() + ": " + ec.message());
            std::filesystem::remove(temp, ec);
            continue;
        }
        ++report.written;
        report.lines.push_back("wrote " + name + ".wav");
    }
    return report;
}

}  // namespace soundgen
