#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Generated test signals for the program's own beat and key plug-ins:
// interleaved stereo at the given rate, both channels alike.
namespace tarvominimaltest {

constexpr double kPi = 3.14159265358979323846;

enum class Pattern { Clicks, Drums };

struct Noise {
    uint32_t state = 22222;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

inline void addMono(std::vector<float>* pSamples, size_t frame, float value) {
    if (2 * frame + 1 < pSamples->size()) {
        (*pSamples)[2 * frame] += value;
        (*pSamples)[2 * frame + 1] += value;
    }
}

// A 2 kHz burst decaying in a few milliseconds.
inline void addClick(std::vector<float>* pSamples, size_t start, int rate) {
    for (int i = 0; i < rate / 30; ++i) {
        const double t = static_cast<double>(i) / rate;
        addMono(pSamples, start + i,
                static_cast<float>(0.7 * std::exp(-t / 0.005) * std::sin(2 * kPi * 2000 * t)));
    }
}

// A bass drum: a sine falling from 120 to 50 Hz.
inline void addKick(std::vector<float>* pSamples, size_t start, int rate) {
    double phase = 0.0;
    for (int i = 0; i < rate * 4 / 10; ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += 2 * kPi * (50.0 + 70.0 * std::exp(-t / 0.03)) / rate;
        addMono(pSamples, start + i, static_cast<float>(0.8 * std::exp(-t / 0.12) * std::sin(phase)));
    }
}

// A snare drum: noise over a 180 Hz body.
inline void addSnare(std::vector<float>* pSamples, size_t start, int rate, Noise* pNoise) {
    for (int i = 0; i < rate / 4; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double value = 0.35 * std::exp(-t / 0.07) * pNoise->next() +
                0.3 * std::exp(-t / 0.05) * std::sin(2 * kPi * 180 * t);
        addMono(pSamples, start + i, static_cast<float>(value));
    }
}

// A closed hi-hat: noise through a first-order high-pass at 7 kHz, short
// and quiet.
inline void addHat(std::vector<float>* pSamples, size_t start, int rate, Noise* pNoise) {
    const double rc = 1.0 / (2 * kPi * 7000.0);
    const double a = rc / (rc + 1.0 / rate);
    double last = 0.0;
    double high = 0.0;
    for (int i = 0; i < rate / 20; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double noise = pNoise->next();
        high = a * (high + noise - last);
        last = noise;
        addMono(pSamples, start + i, static_cast<float>(0.2 * std::exp(-t / 0.015) * high));
    }
}

// Clicks on every beat, or a rock beat (bass drum on 1 and 3, snare on 2
// and 4, hi-hat on every eighth), from the first beat to the end.
inline std::vector<float> beatPattern(
        Pattern pattern, double bpm, double firstBeat, double seconds, int rate) {
    std::vector<float> samples(2 * static_cast<size_t>(seconds * rate), 0.0f);
    const double period = 60.0 / bpm;
    Noise noise;
    for (int beat = 0; firstBeat + beat * period < seconds; ++beat) {
        const double time = firstBeat + beat * period;
        const size_t start = static_cast<size_t>(std::lround(time * rate));
        if (pattern == Pattern::Clicks) {
            addClick(&samples, start, rate);
            continue;
        }
        if (beat % 2 == 0) {
            addKick(&samples, start, rate);
        } else {
            addSnare(&samples, start, rate, &noise);
        }
        addHat(&samples, start, rate, &noise);
        addHat(&samples, static_cast<size_t>(std::lround((time + period / 2) * rate)), rate, &noise);
    }
    return samples;
}

// Triads (with a bass note an octave below the root) of the given semitone
// offsets from the tonic, each for chordSeconds, repeated to the end. Notes
// have six harmonics falling as 1/h and a soft attack and release.
inline std::vector<float> chordProgression(int tonic, const std::vector<std::vector<int>>& chords,
        double chordSeconds, double seconds, int rate) {
    std::vector<float> samples(2 * static_cast<size_t>(seconds * rate), 0.0f);
    const size_t chordFrames = static_cast<size_t>(chordSeconds * rate);
    const size_t frames = samples.size() / 2;
    for (size_t start = 0, c = 0; start < frames; start += chordFrames, ++c) {
        const std::vector<int>& chord = chords[c % chords.size()];
        std::vector<int> notes;
        for (int offset : chord) {
            notes.push_back(48 + tonic + offset); // from C3 up
        }
        notes.push_back(36 + tonic + chord.front());
        for (int note : notes) {
            const double frequency = 440.0 * std::pow(2.0, (note - 69) / 12.0);
            for (size_t i = 0; i < chordFrames && start + i < frames; ++i) {
                const double t = static_cast<double>(i) / rate;
                const double envelope = std::min({1.0, t / 0.02, (chordSeconds - t) / 0.05});
                double value = 0.0;
                for (int h = 1; h <= 6; ++h) {
                    value += std::sin(2 * kPi * frequency * h * t) / h;
                }
                addMono(&samples, start + i, static_cast<float>(0.08 * envelope * value));
            }
        }
    }
    return samples;
}

// I IV V I and i iv V i (harmonic minor).
inline const std::vector<std::vector<int>>& majorCadence() {
    static const std::vector<std::vector<int>> chords = {{0, 4, 7}, {5, 9, 12}, {7, 11, 14}, {0, 4, 7}};
    return chords;
}

inline const std::vector<std::vector<int>>& minorCadence() {
    static const std::vector<std::vector<int>> chords = {{0, 3, 7}, {5, 8, 12}, {7, 11, 14}, {0, 3, 7}};
    return chords;
}

} // namespace tarvominimaltest
