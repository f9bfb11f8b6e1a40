#pragma once

#include "control/controlobject.h"
#include "control/potmetercontrols.h"

// A knob or fader between min and max, with its ten companion buttons
// (PotmeterControls). Its default value is the middle of the range.
class ControlPotmeter : public ControlObject {
    Q_OBJECT
  public:
    explicit ControlPotmeter(const ConfigKey& key,
            double minValue = 0.0,
            double maxValue = 1.0,
            bool allowOutOfBounds = false,
            bool ignoreNops = true,
            bool track = false,
            bool persist = false,
            double defaultValue = 0.0);
    ~ControlPotmeter() override;

    // The number of "_up"/"_down" presses that cross the whole range.
    void setStepCount(int count);
    // The same for "_up_small"/"_down_small".
    void setSmallStepCount(int count);

  protected:
    // Installs the potmeter behaviour, sets the default value to the middle
    // of the range and, unless persistent, the value too.
    void setRange(double minValue, double maxValue, bool allowOutOfBounds, bool persist);

    bool m_allowOutOfBounds;
    PotmeterControls m_controls;
};
