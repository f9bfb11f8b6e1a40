#pragma once

#include <QString>

#include "waveform/waveform.h"

// The current version texts of stored waveforms and the classification of
// stored versions. Static only; no state.
class WaveformFactory {
  public:
    enum class VersionClass {
        Use = 0,     // the current version: load it
        Keep = 1,    // leave the stored analysis untouched
        Remove = 2,  // delete the stored analysis
    };

    static QString currentWaveformVersion();
    static QString currentWaveformDescription();
    static QString currentWaveformSummaryVersion();
    static QString currentWaveformSummaryDescription();

    // Exact, case-sensitive comparison of the version text.
    static VersionClass waveformVersionToVersionClass(const QString& version);
    static VersionClass waveformSummaryVersionToVersionClass(const QString& version);

    // A new waveform from a stored analysis (an AnalysisDao::AnalysisInfo:
    // the storage sits above this folder, so its record is a parameter of
    // the template); the caller owns the result.
    template<typename AnalysisInfo>
    static Waveform* loadWaveformFromAnalysis(const AnalysisInfo& analysis) {
        Waveform* pWaveform = new Waveform(analysis.data);
        pWaveform->setId(analysis.analysisId);
        pWaveform->setVersion(analysis.version);
        pWaveform->setDescription(analysis.description);
        return pWaveform;
    }
};
