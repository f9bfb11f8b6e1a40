/*
 * Hands the auxiliary path to the base class EngineInputChannel and logs a warning when a wrong
 * input type is connected.
 */
#include "engine/engineaux.h"

#include <QDebug>

EngineAux::EngineAux(const ChannelHandleAndGroup& handleGroup, EffectsManager* pEffectsManager)
        : EngineInputChannel(handleGroup, pEffectsManager, AudioPath::AUXILIARY, true) {
}

EngineAux::~EngineAux() = default;

void EngineAux::warnWrongInputType() const {
    qDebug() << "WARNING: EngineAux connected to AudioInput for a non-auxiliary type!";
}
