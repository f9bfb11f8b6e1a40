#pragma once

#include <array>

// What the waveform layers and the overview read of the "[Waveform]"
// settings while they draw. The waveform widget factory, which owns the
// settings and sits above them, publishes its values here; without a
// factory the defaults count. Process-wide; GUI thread only.
class WaveformDisplaySettings {
  public:
    static constexpr int kDefaultEndOfTrackWarningSeconds = 30;

    // True while a factory publishes its values.
    static bool isPublished() {
        return s_published;
    }
    // Band 0 whole signal, 1 low, 2 mid, 3 high; 1 for any other band.
    static double visualGain(int band) {
        return band >= 0 && band < static_cast<int>(s_visualGain.size()) ? s_visualGain[band] : 1.0;
    }
    static int endOfTrackWarningTime() {
        return s_endOfTrackWarningTime;
    }
    static bool overviewNormalized() {
        return s_overviewNormalized;
    }

    // The factory's side.
    static void publish(const std::array<double, 4>& visualGain,
            int endOfTrackWarningTime,
            bool overviewNormalized);
    // Back to the defaults, unpublished.
    static void withdraw();

  private:
    static bool s_published;
    static std::array<double, 4> s_visualGain;
    static int s_endOfTrackWarningTime;
    static bool s_overviewNormalized;
};
