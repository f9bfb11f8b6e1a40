#pragma once

#include <memory>
#include <vector>

#include "analyzer/analyzer.h"
#include "util/performancetimer.h"
#include "waveform/waveform.h"

class AnalysisDao;
class EngineFilterBessel4Low;
class EngineFilterBessel4Band;
class EngineFilterBessel4High;

// Builds the scrolling waveform (441 visual samples per second) and the
// overview summary (at most 3840 visual samples) of a track from its
// stereo samples, split into low, mid and high band by Bessel filters.
// Loads current stored waveforms instead of analysing.
class AnalyzerWaveform : public Analyzer {
  public:
    explicit AnalyzerWaveform(AnalysisDao* pAnalysisDao);
    ~AnalyzerWaveform() override;

    bool initialize(TrackPointer tio, int sampleRate, int totalSamples) override;
    bool isDisabledOrLoadStoredSuccess(TrackPointer tio) const override;
    void process(const float* buffer, const int bufferLength) override;
    void cleanup(TrackPointer tio) override;
    void finalize(TrackPointer tio) override;

    // The first frame position after p that ends a visual sample of the
    // length (in frames): the next position with fmod(position, length) < 1.
    static int nextVisualSampleEnd(int p, double length);

  private:
    enum FilterIndex { Low = 0, Mid = 1, High = 2, FilterCount = 3 };
    enum ChannelIndex { Left = 0, Right = 1, ChannelCount = 2 };

    struct StrideAccumulator {
        void init(double strideLength, double summaryStrideLength);
        void storePeaks(WaveformData* pEntries);
        void storeAverages(WaveformData* pEntries);

        int m_position = 0;
        // The positions at which the next waveform and summary visual
        // samples end: the next p with fmod(p, length) < 1.
        int m_nextStore = 0;
        int m_nextSummaryStore = 0;
        double m_length = 0.0;
        double m_summaryLength = 0.0;
        int m_averageDivisor = 0;
        float m_overallData[ChannelCount] = {};
        float m_filteredData[ChannelCount][FilterCount] = {};
        float m_averageOverallData[ChannelCount] = {};
        float m_averageFilteredData[ChannelCount][FilterCount] = {};
        float m_scale = 255.0f;
    };

    void destroyFilters();
    void releaseWaveforms();

    AnalysisDao* m_pAnalysisDao;
    bool m_skipProcessing = false;

    WaveformPointer m_waveform;
    WaveformPointer m_waveformSummary;
    WaveformData* m_waveformData = nullptr;
    WaveformData* m_waveformSummaryData = nullptr;

    StrideAccumulator m_stride;
    int m_currentStride = 0;
    int m_currentSummaryStride = 0;

    std::unique_ptr<EngineFilterBessel4Low> m_pLowFilter;
    std::unique_ptr<EngineFilterBessel4Band> m_pBandFilter;
    std::unique_ptr<EngineFilterBessel4High> m_pHighFilter;
    std::vector<float> m_buffers[FilterCount];

    PerformanceTimer m_timer;
};
