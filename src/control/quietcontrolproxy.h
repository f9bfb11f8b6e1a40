#pragma once

#include "control/controlproxy.h"

// A proxy on a control that may be absent, made without the missing-control
// warning; an empty proxy reads 0 and drops sets.
inline ControlProxy* newQuietControlProxy(const ConfigKey& key, QObject* pParent = nullptr) {
    auto* pProxy = new ControlProxy(pParent);
    pProxy->initialize(key, false);
    return pProxy;
}
