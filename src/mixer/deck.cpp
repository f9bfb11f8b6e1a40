/*
 * Adds no behaviour to BaseTrackPlayerImpl: it fixes the two routing defaults and passes the rest
 * on, leaving setupEqControls to be called separately where equalizer resets are wanted.
 */
#include "mixer/deck.h"

Deck::Deck(QObject* pParent,
        UserSettingsPointer pConfig,
        EngineMaster* pMixingEngine,
        EffectsManager* pEffectsManager,
        EngineChannel::Orientation defaultOrientation,
        const QString& group)
        : BaseTrackPlayerImpl(pParent,
                  pConfig,
                  pMixingEngine,
                  pEffectsManager,
                  defaultOrientation,
                  group,
                  /*defaultMaster*/ true,
                  /*defaultHeadphones*/ false) {
}
