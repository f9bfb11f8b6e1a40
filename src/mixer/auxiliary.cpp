#include "mixer/auxiliary.h"

#include "engine/engineaux.h"
#include "engine/enginemaster.h"
#include "soundio/audiopath.h"
#include "soundio/devices/soundmanager.h"

Auxiliary::Auxiliary(QObject* pParent,
        const QString& group,
        int index,
        SoundManager* pSoundManager,
        EngineMaster* pMixingEngine,
        EffectsManager* pEffectsManager)
        : BasePlayer(pParent, group) {
    auto* pAuxiliary = new EngineAux(pMixingEngine->registerChannelGroup(group), pEffectsManager);
    pMixingEngine->addChannel(pAuxiliary);
    pSoundManager->registerInput(
            AudioInput(AudioPath::AUXILIARY, 0, 2, static_cast<unsigned char>(index)),
            pAuxiliary);
}
