#include "soundio/devices/audiothreadsetup.h"

#include <cfloat>

#if defined(__SSE__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

#include "control/controlproxy.h"
#include "util/logger.h"

void enableDenormalsToZero(const tarvo::Logger& logger, const char* checkPrefix) {
#if defined(__SSE__)
    if (!_MM_GET_DENORMALS_ZERO_MODE()) {
        logger.debug() << "SSE: Enabling denormals to zero mode";
        _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
    } else {
        logger.debug() << "SSE: Denormals to zero mode already enabled";
    }
    if (!_MM_GET_FLUSH_ZERO_MODE()) {
        logger.debug() << "SSE: Enabling flush to zero mode";
        _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    } else {
        logger.debug() << "SSE: Flush to zero mode already enabled";
    }
#endif
    // Half the smallest normal number is a denormal unless it is flushed.
    volatile double smallest = DBL_MIN;
    volatile double half = smallest / 2.0;
    if (half == 0.0) {
        logger.debug().noquote() << QString::fromLatin1(checkPrefix) +
                        QStringLiteral("Denormals to zero mode is working");
    } else {
        logger.warning().noquote() << QString::fromLatin1(checkPrefix) +
                        QStringLiteral(
                                "Denormals to zero mode is not working. EQs and effects "
                                "may suffer high CPU load");
    }
}

void setDenormalsToZero() {
#if defined(__SSE__)
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
#endif
}

AudioLatencyUsage::AudioLatencyUsage()
        : m_pControl(new ControlProxy("[Master]", "audio_latency_usage")),
          m_timeInAudioCallbackNs(0),
          m_framesSinceUpdate(0) {
}

AudioLatencyUsage::~AudioLatencyUsage() {
    delete m_pControl;
}

void AudioLatencyUsage::update(SINT frames, double sampleRate, qint64 callbackNs) {
    m_framesSinceUpdate += frames;
    if (m_framesSinceUpdate > sampleRate / 30) {
        if (m_pControl->valid()) {
            const double secInAudioCb = m_timeInAudioCallbackNs / 1e9;
            m_pControl->set(secInAudioCb / (m_framesSinceUpdate / sampleRate));
        }
        m_timeInAudioCallbackNs = 0;
        m_framesSinceUpdate = 0;
    }
    m_timeInAudioCallbackNs += callbackNs;
}
