/*
 * Lets a test wait, by polling the reader with short sleeps, until a range of samples is cached or
 * a time limit has passed.
 */
#include "test/readerwait.h"

#include <QThread>
#include <algorithm>
#include <chrono>

#include "engine/cachingreader.h"
#include "engine/enginebuffer.h"

bool waitUntilReadAhead(EngineBuffer* pBuffer,
        SINT numSamples,
        const std::function<void()>& wake,
        int timeLimitMillis) {
    // From the track's start at the earliest, in whole frames (the reader
    // counts the samples of both channels).
    const auto reading = std::max<SINT>(
            0, static_cast<SINT>(pBuffer->getReadPositionForTest()) & ~SINT{1});
    // An odd position such as 1001 was lowered to 1000, so the range starts with the first
    // channel.
    return waitUntilCached(pBuffer, reading, numSamples, wake, timeLimitMillis);
}

bool waitUntilCached(EngineBuffer* pBuffer,
        SINT startSample,
        SINT numSamples,
        const std::function<void()>& wake,
        int timeLimitMillis) {
    CachingReader* pReader = pBuffer->getReaderForTest();
    const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMillis);
    // The cache is checked before the deadline, so samples already present give true even with a
    // limit of zero.
    while (!pReader->isCached(startSample, numSamples)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // Calling an empty std::function would throw.
        if (wake) {
            wake();
        }
        QThread::usleep(200);
    }
    return true;
}
