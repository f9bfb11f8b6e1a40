#pragma once

#include "util/duration.h"

class ControlObject;

// Keeps a hardware knob from making its control jump after the control was
// changed some other way: late values that lie far from the control, on
// the same side of it as the previous value, are dropped until the knob
// reaches or crosses the control. Works in parameter units (0..1 over the
// control's range). One thread at a time, that of the owner; allocates
// nothing.
class SoftTakeover {
  public:
    // A value that follows the last accepted one within this span is never
    // dropped.
    static constexpr tarvo::Duration kMovementWindow = tarvo::Duration::fromMillis(50);
    // 3/128 of the parameter range.
    static constexpr double kDefaultThreshold = 0.0234375;

    SoftTakeover() = default;

    // True when newParameter must be dropped; the caller applies it
    // otherwise. The first value after construction or ignoreNext() is
    // always dropped. The control must not be null; its current parameter
    // is read only for late values.
    bool ignore(ControlObject* control, double newParameter);
    // Drops the next value, whatever it is.
    void ignoreNext();
    void setThreshold(double threshold);

  private:
    // Program-clock time of the last accepted value; 0 while no value has
    // come, and 1 ms after the dropped first value.
    tarvo::Duration m_lastAcceptedTime;
    // The most recent value passed to ignore(), dropped or not.
    double m_previousParameter = 0.0;
    double m_threshold = kDefaultThreshold;
};
