/*
 * Constructing a filter designs its coefficients at once through setFilterSpec; the first buffer
 * then fades in from silence unless cancelCrossfade runs before it.
 */
#include "engine/filters/enginefilterbessel4.h"

EngineFilterBessel4Low::EngineFilterBessel4Low(int sampleRate, double corner) {
    setFilterSpec(kBessel4LowSpec, sampleRate, corner, 0.0, 0);
}

EngineFilterBessel4Band::EngineFilterBessel4Band(
        int sampleRate, double lowCorner, double highCorner) {
    setFilterSpec(kBessel4BandSpec, sampleRate, lowCorner, highCorner, 0);
}

EngineFilterBessel4High::EngineFilterBessel4High(int sampleRate, double corner) {
    setFilterSpec(kBessel4HighSpec, sampleRate, corner, 0.0, 0);
}
