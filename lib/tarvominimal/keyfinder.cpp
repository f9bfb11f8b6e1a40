#include "keyfinder.h"

#include <algorithm>
#include <cmath>

namespace tarvominimal {

namespace {

// Probe-tone ratings, tonic first (Krumhansl and Kessler, 1982).
constexpr double kMajorProfile[12] = {
        6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
constexpr double kMinorProfile[12] = {
        6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

// Below this summed magnitude a chroma has no key.
constexpr double kSilence = 1e-4;

bool hasSound(const Chromagram::Chroma& chroma) {
    double total = 0.0;
    for (float value : chroma) {
        total += value;
    }
    return total >= kSilence;
}

double correlation(const Chromagram::Chroma& chroma, const double* profile, int tonic) {
    double meanChroma = 0.0;
    double meanProfile = 0.0;
    for (int i = 0; i < 12; ++i) {
        meanChroma += chroma[i];
        meanProfile += profile[i];
    }
    meanChroma /= 12.0;
    meanProfile /= 12.0;
    double products = 0.0, chromaSquares = 0.0, profileSquares = 0.0;
    for (int i = 0; i < 12; ++i) {
        const double c = chroma[(tonic + i) % 12] - meanChroma;
        const double p = profile[i] - meanProfile;
        products += c * p;
        chromaSquares += c * c;
        profileSquares += p * p;
    }
    const double norm = std::sqrt(chromaSquares * profileSquares);
    return norm > 0.0 ? products / norm : 0.0;
}

} // namespace

int KeyFinder::keyOf(const Chromagram::Chroma& chroma) {
    double total = 0.0;
    for (float value : chroma) {
        total += value;
    }
    if (total < kSilence) {
        return kNoKey;
    }
    int best = kNoKey;
    double bestCorrelation = -2.0;
    for (int tonic = 0; tonic < 12; ++tonic) {
        const double major = correlation(chroma, kMajorProfile, tonic);
        if (major > bestCorrelation) {
            bestCorrelation = major;
            best = tonic + 1;
        }
        const double minor = correlation(chroma, kMinorProfile, tonic);
        if (minor > bestCorrelation) {
            bestCorrelation = minor;
            best = tonic + 13;
        }
    }
    return best;
}

std::vector<KeyFinder::Change> KeyFinder::keyChanges(
        const std::vector<Chromagram::Chroma>& frames, int window, int minRun) {
    const int n = static_cast<int>(frames.size());
    std::vector<Chromagram::Chroma> sums(frames.size() + 1, Chromagram::Chroma{});
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < 12; ++c) {
            sums[i + 1][c] = sums[i][c] + frames[i][c];
        }
    }
    // The music spans the frames from the first to the last one with sound;
    // silence before and after it is no part of any window.
    int first = 0;
    while (first < n && !hasSound(frames[first])) {
        ++first;
    }
    int last = n;
    while (last > first && !hasSound(frames[last - 1])) {
        --last;
    }
    // Every window holds `span` frames of the music. Near its edges the
    // window stays inside the music instead of shrinking, so the frames
    // there share the key of the nearest frame with a centred window. They
    // add nothing the key of that frame did not see, so they do not count
    // towards the length of a run.
    const int half = std::max(0, window / 2);
    const int span = std::min(last - first, 2 * half + 1);
    std::vector<Change> runs;
    std::vector<int> lengths;
    for (int i = first; i < last; ++i) {
        const int from = std::clamp(i - half, first, last - span);
        const int to = from + span;
        Chromagram::Chroma chroma;
        for (int c = 0; c < 12; ++c) {
            chroma[c] = sums[to][c] - sums[from][c];
        }
        const int key = keyOf(chroma);
        if (key == kNoKey) {
            continue;
        }
        const bool centred = from == i - half && to == i + half + 1;
        if (runs.empty() || runs.back().key != key) {
            runs.push_back({static_cast<size_t>(i), key});
            lengths.push_back(0);
        }
        if (centred) {
            ++lengths.back();
        }
    }
    std::vector<Change> changes;
    int lastLength = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        if (changes.empty()) {
            changes.push_back(runs[r]);
            lastLength = lengths[r];
        } else if (runs[r].key == changes.back().key) {
            lastLength += lengths[r];
        } else if (lengths[r] < minRun) {
            continue;
        } else if (changes.size() == 1 && lastLength < minRun) {
            // A short first run takes the key that follows it.
            changes.back().key = runs[r].key;
            lastLength = lengths[r];
        } else {
            changes.push_back(runs[r]);
            lastLength = lengths[r];
        }
    }
    return changes;
}

} // namespace tarvominimal
