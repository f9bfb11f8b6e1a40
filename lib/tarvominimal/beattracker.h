#pragma once

#include <vector>

namespace tarvominimal {

// Beats from an onset strength signal. The beat period comes from the
// autocorrelation of the onset signal, scored over its first multiples
// with a broad tempo prior; the beats are then the best path through the
// onset signal whose steps stay near that period (dynamic programming),
// each placed on the nearby onset peak. The accents along the path may
// double or halve the period once.
class BeatTracker {
  public:
    static constexpr double kMinBpm = 80.0;
    static constexpr double kMaxBpm = 180.0;

    struct Result {
        // Beat period in onset frames, 0 when no tempo was found.
        double period = 0.0;
        // Beat positions in (fractional) onset frames, ascending.
        std::vector<double> beats;
    };

    // frameRate: onset values per second.
    static Result track(const std::vector<float>& onset, double frameRate);

    // The tempo in BPM of the beats by a least-squares line through their
    // positions (seconds) over their beat numbers; 0 for fewer than two.
    static double fitTempo(const std::vector<double>& beatTimes, double periodSeconds);
};

} // namespace tarvominimal
