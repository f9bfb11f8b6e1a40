#pragma once

#include "mixer/baseplayer.h"

class ControlProxy;
class EffectsManager;
class EngineMaster;
class SoundManager;

// A microphone: a live-input channel of the master mixer fed by the
// sound card's microphone input of its index.
class Microphone : public BasePlayer {
    Q_OBJECT
  public:
    Microphone(QObject* pParent,
            const QString& group,
            int index,
            SoundManager* pSoundManager,
            EngineMaster* pMixingEngine,
            EffectsManager* pEffectsManager);
    ~Microphone() override = default;

  signals:
    void noMicrophoneInputConfigured();

  private slots:
    void slotTalkoverEnabled(double value);

  private:
    ControlProxy* m_pInputConfigured;
    ControlProxy* m_pTalkoverEnabled;
};
