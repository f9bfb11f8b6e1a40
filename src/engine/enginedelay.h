#pragma once

#include <atomic>

#include "engine/engineobject.h"
#include "preferences/configkey.h"

class ControlPotmeter;
class ControlProxy;

// Delays the stereo buffers that pass it by 0 to 500 ms (the control under
// the given key) through a fixed ring.
class EngineDelay : public EngineObject {
    Q_OBJECT
  public:
    static constexpr int kDelayBufferSize = 195072; // 508 ms at 192 kHz
    static constexpr int kMaxDelayLength = kDelayBufferSize - 2;

    EngineDelay(const char* group, const ConfigKey& delayControl, bool persist);
    ~EngineDelay() override;

    // Engine thread.
    void process(CSAMPLE* pInOut, const int iBufferSize) override;

  public slots:
    // Runs in the thread that changed the delay or the sample rate.
    void slotDelayChanged();

  private:
    ControlPotmeter* m_pDelayPot;
    ControlProxy* m_pSampleRate; // child of this object
    CSAMPLE* m_pDelayBuffer;
    int m_iDelayPos = 0; // engine thread only
    // Written by slotDelayChanged, read once per buffer by the engine.
    std::atomic<int> m_iDelay{0};
    // Engine thread: the delay of the previous buffer, to notice a switch
    // to 0, on which the engine itself clears the ring.
    int m_iLastDelay = 0;
};
