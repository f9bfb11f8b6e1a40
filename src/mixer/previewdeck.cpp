/*
 * Hands its arguments on to BaseTrackPlayerImpl and adds two fixed defaults, master off and
 * headphones on; the class brings no other behaviour of its own.
 */
#include "mixer/previewdeck.h"

PreviewDeck::PreviewDeck(QObject* pParent,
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
                  /*defaultMaster*/ false,
                  /*defaultHeadphones*/ true) {
}
