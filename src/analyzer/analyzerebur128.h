#pragma once

#include "analyzer/analyzer.h"
#include "preferences/usersettings.h"
#include "track/replaygainsettings.h"

#include <ebur128.h>

// Stores the gain that brings the EBU R128 integrated loudness of a track to
// -18 LUFS as its ReplayGain ratio (ReplayGain version 2).
class AnalyzerEbur128 : public Analyzer {
  public:
    explicit AnalyzerEbur128(UserSettingsPointer pConfig);
    ~AnalyzerEbur128() override;

    bool initialize(TrackPointer tio, int sampleRate, int totalSamples) override;
    bool isDisabledOrLoadStoredSuccess(TrackPointer tio) const override;
    void process(const float* pIn, const int iLen) override;
    void cleanup(TrackPointer tio) override;
    void finalize(TrackPointer tio) override;

  private:
    ReplayGainSettings m_rgSettings;
    ebur128_state* m_pState = nullptr;
};
