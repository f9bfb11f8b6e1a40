#pragma once

#include <QString>

#include "engine/enginemaster.h"
#include "soundio/audiopath.h"
#include "soundio/devices/soundmanager.h"

// The channel of a live-input player (microphone, auxiliary): registered
// with the engine master under the group, added to it, and fed by the
// sound card's two-channel input of that type and index. The master owns
// the channel.
template<typename InputChannel>
InputChannel* addLiveInputChannel(const QString& group,
        AudioPath::AudioPathType type,
        int index,
        SoundManager* pSoundManager,
        EngineMaster* pMixingEngine,
        EffectsManager* pEffectsManager) {
    auto* pChannel = new InputChannel(pMixingEngine->registerChannelGroup(group), pEffectsManager);
    pMixingEngine->addChannel(pChannel);
    pSoundManager->registerInput(
            AudioInput(type, 0, 2, static_cast<unsigned char>(index)), pChannel);
    return pChannel;
}
