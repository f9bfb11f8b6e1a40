/*
 * Passes the host's blocks on to a subclass's analysis, remembering the first timestamp and the
 * number of samples taken so that results can be timed at the end.
 */
#include "monostreamplugin.h"

#include <algorithm>

namespace tarvominimal {

bool MonoStreamPlugin::initialise(size_t channels, size_t stepSize, size_t blockSize) {
    if (channels != 1 || stepSize == 0 || blockSize == 0 || m_inputSampleRate <= 0.0f) {
        return false;
    }
    // The minimum keeps analyse from reading past the end of a block.
    m_stepSize = std::min(stepSize, blockSize);
    createAnalysis();
    m_initialised = true;
    // createAnalysis must come before the flag and the flag before reset, because reset then calls
    // clearAnalysis, which needs the analysis to exist.
    reset();
    return true;
}

void MonoStreamPlugin::reset() {
    if (m_initialised) {
        clearAnalysis();
    }
    m_started = false;
    m_origin = Vamp::RealTime::zeroTime;
    m_processedFrames = 0;
}

Vamp::Plugin::FeatureSet MonoStreamPlugin::process(
        const float* const* inputBuffers, Vamp::RealTime timestamp) {
    if (!m_initialised) {
        return FeatureSet();
    }
    // Later timestamps are ignored; times are counted in samples from this one.
    if (!m_started) {
        m_origin = timestamp;
        m_started = true;
    }
    analyse(inputBuffers[0], m_stepSize);
    m_processedFrames += m_stepSize;
    return FeatureSet();
}

} // namespace tarvominimal
