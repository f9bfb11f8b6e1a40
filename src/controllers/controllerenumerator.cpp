/*
 * Builds the enumerator base without a QObject parent; destruction is default.
 */
#include "controllers/controllerenumerator.h"

ControllerEnumerator::ControllerEnumerator()
        : QObject() {
}

ControllerEnumerator::~ControllerEnumerator() = default;
