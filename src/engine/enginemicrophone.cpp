/*
 * Sets up a microphone as an EngineInputChannel on the MICROPHONE audio path and logs a warning
 * when told of a wrong input type.
 */
#include "engine/enginemicrophone.h"

#include <QDebug>

EngineMicrophone::EngineMicrophone(
        const ChannelHandleAndGroup& handleGroup, EffectsManager* pEffectsManager)
        : EngineInputChannel(handleGroup, pEffectsManager, AudioPath::MICROPHONE, false) {
}

EngineMicrophone::~EngineMicrophone() = default;

void EngineMicrophone::warnWrongInputType() const {
    qWarning() << "EngineMicrophone connected to AudioInput for a non-Microphone type!";
}
