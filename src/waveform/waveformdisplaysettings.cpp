/*
 * Holds the process-wide values that the waveform layers read while drawing; publish replaces them
 * all together and withdraw restores the starting values.
 */
#include "waveform/waveformdisplaysettings.h"

bool WaveformDisplaySettings::s_published = false;
std::array<double, 4> WaveformDisplaySettings::s_visualGain = {1.0, 1.0, 1.0, 1.0};
int WaveformDisplaySettings::s_endOfTrackWarningTime = kDefaultEndOfTrackWarningSeconds;
bool WaveformDisplaySettings::s_overviewNormalized = false;

void WaveformDisplaySettings::publish(
        const std::array<double, 4>& visualGain, int endOfTrackWarningTime, bool overviewNormalized) {
    s_published = true;
    s_visualGain = visualGain;
    s_endOfTrackWarningTime = endOfTrackWarningTime;
    s_overviewNormalized = overviewNormalized;
}

// These values have to match the initial ones above, so that drawing without a factory looks the
// same before and after one existed.
void WaveformDisplaySettings::withdraw() {
    s_published = false;
    s_visualGain = {1.0, 1.0, 1.0, 1.0};
    s_endOfTrackWarningTime = kDefaultEndOfTrackWarningSeconds;
    s_overviewNormalized = false;
}
