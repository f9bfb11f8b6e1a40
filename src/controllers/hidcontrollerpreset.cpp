/*
 * Passes the preset to the visitor's overload for its own type; a null visitor is ignored.
 */
#include "controllers/hidcontrollerpreset.h"

#include "controllers/controllerpresetvisitor.h"

void HidControllerPreset::accept(ConstControllerPresetVisitor* pVisitor) const {
    if (pVisitor) {
        pVisitor->visit(this);
    }
}

void HidControllerPreset::accept(ControllerPresetVisitor* pVisitor) {
    if (pVisitor) {
        pVisitor->visit(this);
    }
}
