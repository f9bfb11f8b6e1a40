#pragma once

#include <memory>
#include <vector>

#include "analyzer/analyzer.h"
#include "preferences/usersettings.h"
#include "track/replaygainsettings.h"

class ReplayGain;

// Stores the ReplayGain 1.0 gain of a track as its ReplayGain ratio; runs
// only when the settings choose ReplayGain version 1.
class AnalyzerGain : public Analyzer {
  public:
    explicit AnalyzerGain(UserSettingsPointer pConfig);
    ~AnalyzerGain() override;

    bool initialize(TrackPointer tio, int sampleRate, int totalSamples) override;
    bool isDisabledOrLoadStoredSuccess(TrackPointer tio) const override;
    void process(const float* pIn, const int iLen) override;
    void cleanup(TrackPointer tio) override;
    void finalize(TrackPointer tio) override;

  private:
    bool m_initalized = false;
    ReplayGainSettings m_rgSettings;
    std::vector<float> m_pLeftTempBuffer;
    std::vector<float> m_pRightTempBuffer;
    std::unique_ptr<ReplayGain> m_pReplayGain;
};
