#include "test/readerwait.h"

#include <QThread>
#include <chrono>

#include "control/controlobject.h"
#include "engine/cachingreader.h"
#include "engine/enginebuffer.h"

bool waitUntilReadAhead(EngineBuffer* pBuffer,
        SINT numSamples,
        const std::function<void()>& wake,
        int timeLimitMillis) {
    const double trackSamples =
            ControlObject::get(ConfigKey(pBuffer->getGroup(), QStringLiteral("track_samples")));
    const auto heard = static_cast<SINT>(pBuffer->getVisualPlayPos() * trackSamples);
    // Whole frames: the reader counts samples of both channels.
    return waitUntilCached(pBuffer, heard & ~SINT{1}, numSamples, wake, timeLimitMillis);
}

bool waitUntilCached(EngineBuffer* pBuffer,
        SINT startSample,
        SINT numSamples,
        const std::function<void()>& wake,
        int timeLimitMillis) {
    CachingReader* pReader = pBuffer->getReaderForTest();
    const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMillis);
    while (!pReader->isCached(startSample, numSamples)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        if (wake) {
            wake();
        }
        QThread::usleep(200);
    }
    return true;
}
