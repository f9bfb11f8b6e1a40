#pragma once

#include "control/controlproxy.h"

// A proxy that can tell whether the control it names still exists: a plain
// proxy keeps the value cell of a destroyed control alive and would go on
// reading it. Holders that outlive controls (process-wide records) rebind
// through refresh() before they read. Not for proxies with connections.
class LiveControlProxy : public ControlProxy {
  public:
    // Looks the control up without a warning when it is missing.
    explicit LiveControlProxy(const ConfigKey& key) {
        initialize(key, false);
    }

    // True while the control that created the cell still exists.
    bool controlExists() const {
        return m_pControl && m_pControl->getCreatorCO() != nullptr;
    }

    // Binds to the key's current control when the old one is gone; true
    // when a control exists.
    bool refresh() {
        if (!controlExists()) {
            initialize(getKey(), false);
        }
        return controlExists();
    }
};
