#pragma once

#include "mixer/basetrackplayer.h"

// The library's preview deck: heard in the headphones, off the master
// output until its master control is switched on.
class PreviewDeck : public BaseTrackPlayerImpl {
    Q_OBJECT
  public:
    PreviewDeck(QObject* pParent,
            UserSettingsPointer pConfig,
            EngineMaster* pMixingEngine,
            EffectsManager* pEffectsManager,
            EngineChannel::Orientation defaultOrientation,
            const QString& group);
    ~PreviewDeck() override = default;
};
