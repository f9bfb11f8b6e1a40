#pragma once

#include "mixer/baseplayer.h"

class EffectsManager;
class EngineMaster;
class SoundManager;

// An auxiliary (line-level) input: a live-input channel of the master
// mixer fed by the sound card's auxiliary input of its index.
class Auxiliary : public BasePlayer {
    Q_OBJECT
  public:
    Auxiliary(QObject* pParent,
            const QString& group,
            int index,
            SoundManager* pSoundManager,
            EngineMaster* pMixingEngine,
            EffectsManager* pEffectsManager);
    ~Auxiliary() override = default;
};
