#pragma once

#include "mixer/basetrackplayer.h"

// A deck: on the master output, not in the headphones by default.
class Deck : public BaseTrackPlayerImpl {
    Q_OBJECT
  public:
    Deck(QObject* pParent,
            UserSettingsPointer pConfig,
            EngineMaster* pMixingEngine,
            EffectsManager* pEffectsManager,
            EngineChannel::Orientation defaultOrientation,
            const QString& group);
    ~Deck() override = default;
};
