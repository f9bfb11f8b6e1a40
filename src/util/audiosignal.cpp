/*
 * Keeps a stream's channel count and sample rate under two levels of checking. The setters turn
 * away only negative values, so a signal can hold 0 or a number outside the valid ranges until
 * verifyReadable tests it against them. Refusals are logged and returned as false.
 */
#include "util/audiosignal.h"

#include <QDebug>

#include "util/logger.h"

namespace tarvo {

namespace {

const Logger kLogger("AudioSignal");

} // anonymous namespace

// Uses the setters, so a negative argument is logged and leaves its field at the default 0.
AudioSignal::AudioSignal(SINT channelCount, SINT sampleRate) {
    setChannelCount(channelCount);
    setSampleRate(sampleRate);
}

bool AudioSignal::setChannelCount(SINT channelCount) {
    if (channelCount < 0) {
        kLogger.warning() << "Invalid channel count" << channelCount;
        return false;
    }
    m_channelCount = channelCount;
    return true;
}

bool AudioSignal::setSampleRate(SINT sampleRate) {
    if (sampleRate < 0) {
        kLogger.warning() << "Invalid sample rate" << sampleRate;
        return false;
    }
    m_sampleRate = sampleRate;
    return true;
}

// Tests both rules without an early return: 0 channels at 4000 Hz logs two warnings in one call.
bool AudioSignal::verifyReadable() const {
    bool readable = true;
    if (!hasValidChannelCount()) {
        kLogger.warning()
                << "Invalid number of channels:"
                << channelCount()
                << "is out of range ["
                << kChannelCountMin
                << ","
                << kChannelCountMax
                << "]";
        readable = false;
    }
    if (!hasValidSampleRate()) {
        kLogger.warning()
                << "Invalid sample rate [Hz]:"
                << sampleRate()
                << "is out of range ["
                << kSampleRateMin
                << ","
                << kSampleRateMax
                << "]";
        readable = false;
    }
    return readable;
}

} // namespace tarvo
