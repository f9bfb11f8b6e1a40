/*
 * Gives both processing bases their out-of-line constructors and destructors, and collectFeatures
 * an empty default body.
 */
#include "engine/engineobject.h"

EngineObject::EngineObject() = default;

EngineObject::~EngineObject() = default;

void EngineObject::collectFeatures(GroupFeatureState* /*pGroupFeatures*/) const {
}

EngineObjectConstIn::EngineObjectConstIn() = default;

EngineObjectConstIn::~EngineObjectConstIn() = default;
