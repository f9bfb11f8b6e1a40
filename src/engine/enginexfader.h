#pragma once

// The crossfader curve: pure functions, callable from any thread.
class EngineXfader {
  public:
    static const char* const kConfigGroup; // "[Mixer Profile]"

    // The calibration c with c^transform = 0.5, so that in constant-power
    // mode each side's raw gain at the centre is 0.5.
    static double getPowerCalibration(double transform);

    // position -1 full left to 1 full right; curve mode exactly 1.0 is
    // constant power, anything else additive. Writes nothing when either
    // output is null.
    static void getXfadeGains(double xfadePosition,
            double transform,
            double powerCalibration,
            double curve,
            bool reverse,
            double* gain1,
            double* gain2);
};
