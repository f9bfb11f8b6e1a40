/*
 * Sets up a player without a track: the base keeps the group, and addLiveInputChannel gets the
 * auxiliary audio path with the index.
 */
#include "mixer/auxiliary.h"

#include "engine/engineaux.h"
#include "mixer/liveinputchannel.h"

Auxiliary::Auxiliary(QObject* pParent,
        const QString& group,
        int index,
        SoundManager* pSoundManager,
        EngineMaster* pMixingEngine,
        EffectsManager* pEffectsManager)
        : BasePlayer(pParent, group) {
    addLiveInputChannel<EngineAux>(
            group, AudioPath::AUXILIARY, index, pSoundManager, pMixingEngine, pEffectsManager);
}
