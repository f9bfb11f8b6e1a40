#pragma once

#include <QVarLengthArray>

// A read hint: frames that the caching reader should keep cached. Deck
// controls add them to the deck's hint list once per callback.
struct Hint {
    // First frame of interest.
    int frame;
    // Number of frames; 0 means kDefaultHintFrames forward from frame, -1
    // that many backward, ending at frame; any other value <= 0 is invalid.
    int frameCount;
    // Carried, not used by the reader.
    int priority;
};

// 512 hints fit without allocation.
typedef QVarLengthArray<Hint, 512> HintVector;
