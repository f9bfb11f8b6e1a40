#pragma once

#include <QString>

#include <memory>

#include "analyzer/analyzer.h"
#include "preferences/usersettings.h"

class VampAnalyzer;

// Detects the key of a track and its changes with a Vamp key detector and
// stores them as the track's keys, unless the stored keys were made with
// the current settings.
class AnalyzerKey : public Analyzer {
  public:
    explicit AnalyzerKey(UserSettingsPointer pConfig);
    ~AnalyzerKey() override;

    bool initialize(TrackPointer tio, int sampleRate, int totalSamples) override;
    bool isDisabledOrLoadStoredSuccess(TrackPointer tio) const override;
    void process(const float* pIn, const int iLen) override;
    void cleanup(TrackPointer tio) override;
    void finalize(TrackPointer tio) override;

  private:
    UserSettingsPointer m_pConfig;
    std::unique_ptr<VampAnalyzer> m_pVamp;
    QString m_pluginId;
    int m_iSampleRate = 0;
    int m_iTotalSamples = 0;
    bool m_bPreferencesKeyDetectionEnabled = true;
    bool m_bPreferencesFastAnalysisEnabled = false;
    bool m_bPreferencesReanalyzeEnabled = false;
};
