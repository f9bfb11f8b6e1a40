#pragma once

#include "controllers/controllerpreset.h"

// The preset of a HID or USB bulk controller: header and scripts only, the
// scripts do all the mapping.
class HidControllerPreset : public ControllerPreset {
  public:
    void accept(ConstControllerPresetVisitor* pVisitor) const override;
    void accept(ControllerPresetVisitor* pVisitor) override;
    bool isMappable() const override {
        return false;
    }
};
