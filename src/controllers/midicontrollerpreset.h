#pragma once

#include <QMultiHash>

#include "controllers/controllerpreset.h"
#include "controllers/midimessage.h"

// The preset of a MIDI controller: besides header and scripts, the rules
// that bind incoming messages to controls and controls to outgoing
// messages. Several rules may share one key; the order of rules within a
// table carries no meaning.
class MidiControllerPreset : public ControllerPreset {
  public:
    void accept(ConstControllerPresetVisitor* pVisitor) const override;
    void accept(ControllerPresetVisitor* pVisitor) override;
    bool isMappable() const override {
        return true;
    }

    // Keyed by MidiKey::key().
    QMultiHash<uint16_t, MidiInputMapping> inputMappings;
    QMultiHash<ConfigKey, MidiOutputMapping> outputMappings;
};
