#pragma once

#include <cstddef>
#include <vector>

#include "chromagram.h"

namespace tarvominimal {

// Keys from pitch-class energy: the major or minor key whose tonal
// hierarchy profile (Krumhansl and Kessler's probe-tone ratings) correlates
// best with the energy.
class KeyFinder {
  public:
    // Key numbers: 1 to 12 C major to B major, 13 to 24 C minor to B minor
    // (semitone steps from C); 0 is no key.
    static constexpr int kNoKey = 0;

    // kNoKey when the chroma holds (next to) no energy.
    static int keyOf(const Chromagram::Chroma& chroma);

    struct Change {
        size_t frame;
        int key;
    };
    // The music runs from the first to the last frame with sound. The key
    // of each frame is that of the energy summed over `window` frames
    // centred on it; within half a window of the music's start or end the
    // window keeps its length and ends there, and such frames do not count
    // towards a run. A run of frames with one key that holds for fewer than
    // `minRun` frames joins the key before it, so a change needs about
    // minRun + window / 2 frames before the end; frames without a key keep
    // the key before them. The first change is at the first frame with a
    // key; none without any.
    static std::vector<Change> keyChanges(
            const std::vector<Chromagram::Chroma>& frames, int window, int minRun);
};

} // namespace tarvominimal
