#pragma once

#include <QStringList>

#include "engine/enginechannel.h"
#include "util/sampleutil.h"

// A mixer channel for the master mixer's tests: fills its buffer with a
// constant (or leaves it alone), answers the routing of its controls and
// counts every question the mixer asks; optionally logs its process
// and postProcess calls.
class MockEngineChannel : public EngineChannel {
  public:
    struct Calls {
        int isActive = 0;
        int talkover = 0;
        int master = 0;
        int pfl = 0;
        int orientation = 0;
        int process = 0;
        int postProcess = 0;
    };

    MockEngineChannel(const ChannelHandleAndGroup& handleGroup,
            Orientation orientation,
            QStringList* pLog = nullptr)
            : EngineChannel(handleGroup, orientation, nullptr),
              m_pLog(pLog) {
    }

    void process(CSAMPLE* pOut, const int iBufferSize) override {
        ++m_calls.process;
        if (m_pLog) {
            m_pLog->append("process " + getGroup());
        }
        if (m_fill) {
            for (int i = 0; i < iBufferSize; ++i) {
                pOut[i] = m_value;
            }
        }
    }
    void collectFeatures(GroupFeatureState* /*pGroupFeatures*/) const override {
    }
    bool isActive() override {
        ++m_calls.isActive;
        return m_active;
    }
    Orientation getOrientation() const override {
        ++m_calls.orientation;
        return EngineChannel::getOrientation();
    }
    bool isPflEnabled() const override {
        ++m_calls.pfl;
        return EngineChannel::isPflEnabled();
    }
    bool isMasterEnabled() const override {
        ++m_calls.master;
        return EngineChannel::isMasterEnabled();
    }
    bool isTalkoverEnabled() const override {
        ++m_calls.talkover;
        return EngineChannel::isTalkoverEnabled();
    }
    void postProcess(const int /*iBufferSize*/) override {
        ++m_calls.postProcess;
        if (m_pLog) {
            m_pLog->append("postProcess " + getGroup());
        }
    }

    bool m_active = true;
    bool m_fill = true; // false: the buffer keeps what it holds
    CSAMPLE m_value = 0.1f;
    mutable Calls m_calls;

  private:
    QStringList* m_pLog; // "process <group>" and "postProcess <group>"
};
