#include "engine/enginedelay.h"

#include <cstring>

#include "control/controlpotmeter.h"
#include "control/controlproxy.h"
#include "util/sampleutil.h"

namespace {

constexpr double kdMaxDelayPot = 500; // ms

} // namespace

EngineDelay::EngineDelay(const char* group, const ConfigKey& delayControl, bool persist)
        : m_pDelayBuffer(SampleUtil::alloc(kDelayBufferSize)) {
    SampleUtil::clear(m_pDelayBuffer, kDelayBufferSize);
    m_pDelayPot = new ControlPotmeter(delayControl, 0, kdMaxDelayPot, false, true, false, persist);
    m_pDelayPot->setDefaultValue(0);
    connect(m_pDelayPot,
            &ControlObject::valueChanged,
            this,
            &EngineDelay::slotDelayChanged,
            Qt::DirectConnection);

    m_pSampleRate = new ControlProxy(group, "samplerate", this);
    m_pSampleRate->connectValueChanged(this, &EngineDelay::slotDelayChanged, Qt::DirectConnection);
}

EngineDelay::~EngineDelay() {
    SampleUtil::free(m_pDelayBuffer);
    delete m_pDelayPot;
}

void EngineDelay::slotDelayChanged() {
    const double newDelay = m_pDelayPot->get();
    const double sampleRate = m_pSampleRate->get();
    int delay = static_cast<int>(sampleRate * newDelay * 0.001) * 2;
    if (delay > kMaxDelayLength) {
        delay = kMaxDelayLength;
    }
    // A delay of 0 clears the ring, but the engine does it (see process):
    // this slot runs in another thread.
    m_iDelay.store(delay, std::memory_order_relaxed);
}

void EngineDelay::process(CSAMPLE* pInOut, const int iBufferSize) {
    const int delay = m_iDelay.load(std::memory_order_relaxed);
    if (delay <= 0) {
        if (m_iLastDelay > 0) {
            // The next non-zero delay starts with silence.
            SampleUtil::clear(m_pDelayBuffer, kDelayBufferSize);
        }
        m_iLastDelay = delay;
        return;
    }
    m_iLastDelay = delay;

    int iDelaySourcePos = (kDelayBufferSize + m_iDelayPos - delay) % kDelayBufferSize;
    if (iDelaySourcePos < 0 || iDelaySourcePos >= kDelayBufferSize) {
        return;
    }
    // Write before read in each step: the ring holds the last delay
    // samples, so each output sample is the input of delay samples ago.
    // Done in segments that cross neither end of the ring and are short
    // enough that no write of a segment lands on a sample it still reads.
    int remaining = iBufferSize;
    CSAMPLE* pSample = pInOut;
    while (remaining > 0) {
        const int chunk = std::min({remaining,
                kDelayBufferSize - m_iDelayPos,
                kDelayBufferSize - iDelaySourcePos,
                kDelayBufferSize - delay});
        std::memcpy(m_pDelayBuffer + m_iDelayPos, pSample, sizeof(CSAMPLE) * chunk);
        std::memcpy(pSample, m_pDelayBuffer + iDelaySourcePos, sizeof(CSAMPLE) * chunk);
        m_iDelayPos = (m_iDelayPos + chunk) % kDelayBufferSize;
        iDelaySourcePos = (iDelaySourcePos + chunk) % kDelayBufferSize;
        pSample += chunk;
        remaining -= chunk;
    }
}
