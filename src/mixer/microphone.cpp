#include "mixer/microphone.h"

#include "control/controlproxy.h"
#include "engine/enginemaster.h"
#include "engine/enginemicrophone.h"
#include "soundio/audiopath.h"
#include "soundio/devices/soundmanager.h"

Microphone::Microphone(QObject* pParent,
        const QString& group,
        int index,
        SoundManager* pSoundManager,
        EngineMaster* pMixingEngine,
        EffectsManager* pEffectsManager)
        : BasePlayer(pParent, group) {
    auto* pMicrophone = new EngineMicrophone(
            pMixingEngine->registerChannelGroup(group), pEffectsManager);
    pMixingEngine->addChannel(pMicrophone);
    pSoundManager->registerInput(
            AudioInput(AudioPath::MICROPHONE, 0, 2, static_cast<unsigned char>(index)),
            pMicrophone);

    m_pInputConfigured = new ControlProxy(group, "input_configured", this);
    m_pTalkoverEnabled = new ControlProxy(group, "talkover", this);
    m_pTalkoverEnabled->connectValueChanged(this, &Microphone::slotTalkoverEnabled);
}

void Microphone::slotTalkoverEnabled(double value) {
    if (m_pInputConfigured->get() > 0.0) {
        return;
    }
    // Talkover without a configured input would be silent: refuse it.
    if (value > 0.0) {
        m_pTalkoverEnabled->set(0.0);
        emit noMicrophoneInputConfigured();
    }
}
