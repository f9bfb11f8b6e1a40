#pragma once

#include "util/duration.h"

namespace tarvo {

// The process clock. Test fixtures may freeze it at a fixed time so that
// timestamps are reproducible. Any thread.
class Time final {
  public:
    // The fixed test time while the test mode is on, else the monotonic
    // clock's time since its origin.
    static Duration elapsed();

    static void setTestMode(bool testMode);
    static void setTestElapsedTime(Duration elapsed);

  private:
    Time() = delete;
};

} // namespace tarvo
