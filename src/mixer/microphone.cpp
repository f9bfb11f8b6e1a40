/*
 * Creates the engine channel of a microphone and watches its talkover control: when that is
 * switched on while input_configured is not above 0, it is set back to 0 and a signal tells that
 * no input is configured.
 */
#include "mixer/microphone.h"

#include "control/controlproxy.h"
#include "engine/enginemicrophone.h"
#include "mixer/liveinputchannel.h"

Microphone::Microphone(QObject* pParent,
        const QString& group,
        int index,
        SoundManager* pSoundManager,
        EngineMaster* pMixingEngine,
        EffectsManager* pEffectsManager)
        : BasePlayer(pParent, group) {
    // The returned channel is not kept, since the master owns it.
    addLiveInputChannel<EngineMicrophone>(
            group, AudioPath::MICROPHONE, index, pSoundManager, pMixingEngine, pEffectsManager);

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
