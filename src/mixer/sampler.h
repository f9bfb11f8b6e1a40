#pragma once

#include "mixer/basetrackplayer.h"

// A sampler: on the master output, not in the headphones by default.
class Sampler : public BaseTrackPlayerImpl {
    Q_OBJECT
  public:
    Sampler(QObject* pParent,
            UserSettingsPointer pConfig,
            EngineMaster* pMixingEngine,
            EffectsManager* pEffectsManager,
            EngineChannel::Orientation defaultOrientation,
            const QString& group);
    ~Sampler() override = default;
};
