#pragma once

#include "preferences/usersettings.h"
#include "track/trackpointer.h"

// Accessor over the "[ReplayGain]" group of the settings: which ReplayGain
// analyser runs and whether tracks are analysed again, plus the writers of
// the ReplayGain preferences page. Holds nothing but the shared pointer;
// the settings store locks itself, so any thread.
class ReplayGainSettings {
  public:
    explicit ReplayGainSettings(UserSettingsPointer pConfig);

    // Default true.
    bool getReplayGainAnalyzerEnabled() const;
    void setReplayGainAnalyzerEnabled(bool enabled);
    // Default 2.
    int getReplayGainAnalyzerVersion() const;
    void setReplayGainAnalyzerVersion(int version);
    // True when the stored integer is above 0; default false.
    bool getReplayGainReanalyze() const;
    void setReplayGainReanalyze(bool reanalyze);

    void setInitialDefaultBoost(int boost);
    void setInitialReplayGainBoost(int boost);
    void setReplayGainEnabled(bool enabled);

    // Whether the ReplayGain analyser of that version must skip the track:
    // it is off or another version is configured, or the track already has
    // a gain and re-analysis is off.
    bool isAnalyzerDisabled(int version, TrackPointer pTrack) const;

  private:
    UserSettingsPointer m_pConfig;
};
