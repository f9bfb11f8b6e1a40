#pragma once

#include "engine/filters/enginefilteriir.h"

// Spec texts of the fourth-order Bessel filters.
constexpr char kBessel4LowSpec[] = "LpBe4";
constexpr char kBessel4BandSpec[] = "BpBe4";
constexpr char kBessel4HighSpec[] = "HpBe4";

// Fourth-order Bessel low-pass at corner (Hz).
class EngineFilterBessel4Low : public EngineFilterIIR<4, IirLowPass> {
    Q_OBJECT
  public:
    EngineFilterBessel4Low(int sampleRate, double corner);
};

// Fourth-order Bessel band-pass from lowCorner to highCorner (Hz).
class EngineFilterBessel4Band : public EngineFilterIIR<8, IirBandPass> {
    Q_OBJECT
  public:
    EngineFilterBessel4Band(int sampleRate, double lowCorner, double highCorner);
};

// Fourth-order Bessel high-pass at corner (Hz).
class EngineFilterBessel4High : public EngineFilterIIR<4, IirHighPass> {
    Q_OBJECT
  public:
    EngineFilterBessel4High(int sampleRate, double corner);
};
