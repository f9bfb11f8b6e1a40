#pragma once

#include <functional>

#include "util/types.h"

class EngineBuffer;

// The engine plays silence where its reader's worker has not read yet, as
// it should; a test that expects audio waits for the worker instead of
// counting on it keeping up. Engine thread (the one running the deck's
// callbacks), between callbacks: true once the deck's reader holds the
// samples from where the deck reads next to numSamples beyond it, false
// after the time limit. (What is heard lies behind that by what the scaler
// holds; after a seek, the part of that the first callback read before the
// worker did played as silence and is not asked for again.) wake, when
// given, runs between the checks.
bool waitUntilReadAhead(EngineBuffer* pBuffer,
        SINT numSamples,
        const std::function<void()>& wake = {},
        int timeLimitMillis = 10000);

// The same from an explicit start, in samples.
bool waitUntilCached(EngineBuffer* pBuffer,
        SINT startSample,
        SINT numSamples,
        const std::function<void()>& wake = {},
        int timeLimitMillis = 10000);
