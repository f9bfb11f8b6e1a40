/*
 * Each visit(this) passes the preset as a MidiControllerPreset, const or not, and a null visitor
 * is ignored.
 */
#include "controllers/midicontrollerpreset.h"

#include "controllers/controllerpresetvisitor.h"

void MidiControllerPreset::accept(ConstControllerPresetVisitor* pVisitor) const {
    if (pVisitor) {
        pVisitor->visit(this);
    }
}

void MidiControllerPreset::accept(ControllerPresetVisitor* pVisitor) {
    if (pVisitor) {
        pVisitor->visit(this);
    }
}
