/*
 * Keeps a worker's own stream rate, channel count and start time, and turns the network clock into
 * elapsed frames with them.
 */
#include "engine/sidechain/networkoutputstreamworker.h"

#include "engine/sidechain/enginenetworkstream.h"

void NetworkOutputStreamWorker::startStream(double sampleRate, int numOutputChannels) {
    m_sampleRate.store(sampleRate, std::memory_order_relaxed);
    m_numOutputChannels.store(numOutputChannels, std::memory_order_relaxed);
    m_streamStartTimeUs.store(EngineNetworkStream::getNetworkTimeUs(), std::memory_order_relaxed);
    m_framesWritten.store(0, std::memory_order_relaxed);
}

void NetworkOutputStreamWorker::stopStream() {
    // With a rate of 0, getStreamTimeFrames returns 0 whatever the clock says.
    m_sampleRate.store(0, std::memory_order_relaxed);
    m_numOutputChannels.store(0, std::memory_order_relaxed);
    m_streamStartTimeUs.store(-1, std::memory_order_relaxed);
}

int NetworkOutputStreamWorker::getStreamTimeFrames() const {
    const qint64 elapsedUs = EngineNetworkStream::getNetworkTimeUs() -
            m_streamStartTimeUs.load(std::memory_order_relaxed);
    // Microseconds times frames per second, scaled to seconds and truncated: 10000 us at 48000 Hz
    // are 480 frames.
    return static_cast<int>(static_cast<double>(elapsedUs) *
            m_sampleRate.load(std::memory_order_relaxed) * 0.000001);
}
