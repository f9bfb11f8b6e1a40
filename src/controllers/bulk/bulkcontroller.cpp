/*
 * Dispatches to the visitor's overload for bulk controllers; a null visitor is skipped.
 */
#include "controllers/bulk/bulkcontroller.h"

#include "controllers/controllervisitor.h"

void BulkController::accept(ControllerVisitor* pVisitor) {
    if (pVisitor) {
        pVisitor->visit(this);
    }
}
