#pragma once

#include <QHash>
#include <QString>

#include <memory>

#include "analyzer/analyzer.h"
#include "preferences/usersettings.h"

class VampAnalyzer;

// Detects beat positions with a Vamp beat tracker and stores them as the
// track's beats, unless the stored beats were made with the current
// settings or the track is BPM-locked.
class AnalyzerBeats : public Analyzer {
  public:
    AnalyzerBeats(UserSettingsPointer pConfig, bool forceBeatDetection);
    ~AnalyzerBeats() override;

    bool initialize(TrackPointer tio, int sampleRate, int totalSamples) override;
    bool isDisabledOrLoadStoredSuccess(TrackPointer tio) const override;
    void process(const float* pIn, const int iLen) override;
    void cleanup(TrackPointer tio) override;
    void finalize(TrackPointer tio) override;

    // The settings recorded with the beats and keys of an analysis.
    static QHash<QString, QString> makeAnalyzerVersionInfo(
            const QString& pluginId, bool bFastAnalysis);

  private:
    void readBpmRange(int* pMinBpm, int* pMaxBpm) const;

    UserSettingsPointer m_pConfig;
    bool m_bForceBeatDetection;
    std::unique_ptr<VampAnalyzer> m_pVamp;
    QString m_pluginId;
    bool m_bPreferencesReanalyzeOldBpm = false;
    bool m_bPreferencesFixedTempo = true;
    bool m_bPreferencesOffsetCorrection = false;
    bool m_bPreferencesFastAnalysis = false;
    int m_iSampleRate = 0;
    int m_iTotalSamples = 0;
    int m_iMinBpm = 0;
    int m_iMaxBpm = 9999;
};
