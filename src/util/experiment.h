#pragma once

// The process-wide mode of a developer comparison run: reports made while
// the mode is BASE or EXPERIMENT are also accumulated apart. Any thread.
class Experiment final {
  public:
    enum Mode {
        OFF = 0,
        BASE = 1,
        EXPERIMENT = 2,
    };

    static Mode mode();
    static bool isEnabled() {
        return mode() != OFF;
    }
    static bool isBase() {
        return mode() == BASE;
    }
    static bool isExperiment() {
        return mode() == EXPERIMENT;
    }

    static void disable();
    static void setBase();
    static void setExperiment();

  private:
    Experiment() = delete;
};
