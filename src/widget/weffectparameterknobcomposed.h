#pragma once

#include "effects/defs.h"
#include "widget/wknobcomposed.h"

class ConfigKey;
class EffectsManager;

// A knob on an effect parameter's control that describes the parameter
// in its tooltip. GUI thread.
class WEffectParameterKnobComposed : public WKnobComposed {
    Q_OBJECT
  public:
    WEffectParameterKnobComposed(QWidget* pParent, EffectsManager* pEffectsManager);

    // With the key of the knob's first connection, after Init.
    void setupEffectParameterSlot(const ConfigKey& configKey);

  private slots:
    void parameterUpdated();

  private:
    void attachParameterSlot(EffectParameterSlotPointer pParameterSlot);

    EffectsManager* m_pEffectsManager;
    EffectParameterSlotPointer m_pParameterSlot;
};
