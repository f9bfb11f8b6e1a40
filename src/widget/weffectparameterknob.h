#pragma once

#include "effects/defs.h"
#include "widget/wknob.h"

class ConfigKey;
class EffectsManager;

// A knob on an effect parameter's control that describes the parameter
// in its tooltip. GUI thread.
class WEffectParameterKnob : public WKnob {
    Q_OBJECT
  public:
    WEffectParameterKnob(QWidget* pParent, EffectsManager* pEffectsManager);

    // With the key of the knob's first connection, after Init.
    void setupEffectParameterSlot(const ConfigKey& configKey);

  private slots:
    void parameterUpdated();

  private:
    void attachParameterSlot(EffectParameterSlotPointer pParameterSlot);

    EffectsManager* m_pEffectsManager;
    EffectParameterSlotPointer m_pParameterSlot;
};
