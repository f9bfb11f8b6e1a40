#pragma once

#include <QObject>

#include "preferences/configkey.h"

class ControlProxy;
class ControlPushButton;

// The ten companion buttons of a potmeter ("_up", "_down", "_up_small",
// "_down_small", "_set_default", "_set_zero", "_set_one", "_set_minus_one",
// "_toggle", "_minus_toggle") that step, reset or toggle it, so that a
// keyboard, a controller or a skin can move a knob without knowing its
// range. The slots run in the potmeter's thread and act on presses only.
class PotmeterControls : public QObject {
    Q_OBJECT
  public:
    explicit PotmeterControls(const ConfigKey& key);
    ~PotmeterControls() override;

    void setStepCount(int count) {
        m_stepCount = count;
    }
    void setSmallStepCount(double count) {
        m_smallStepCount = count;
    }

  public slots:
    void incValue(double value);
    void decValue(double value);
    void incSmallValue(double value);
    void decSmallValue(double value);
    void setToOne(double value);
    void setToMinusOne(double value);
    void setToZero(double value);
    void setToDefault(double value);
    void toggleValue(double value);
    void toggleMinusValue(double value);

  private:
    void addButton(const ConfigKey& key, const char* suffix, void (PotmeterControls::*slot)(double));
    void stepParameter(double step);

    ControlProxy* m_pControl;
    int m_stepCount;
    double m_smallStepCount;
};
