#pragma once

#include <QVector>
#include <QString>

#include <vector>

#include "analyzer/vamp/vamppluginadapter.h"

// Runs one Vamp plug-in over one track: feeds the stereo samples in the
// plug-in's block and step sizes and collects the features of one output.
class VampAnalyzer {
  public:
    VampAnalyzer() = default;
    virtual ~VampAnalyzer();

    // pluginId: "<identifier>:<output number>".
    bool Init(const QString library, const QString pluginId,
            const int sampleRate, const int totalSamples, bool bFastAnalysis);
    // count interleaved stereo samples.
    bool Process(const float* pIn, const int iLen);
    bool Finish();

    // Feature time stamps as frame positions at the track's rate.
    QVector<double> GetFeatureFrames() const;
    // The last value of each feature that has values.
    QVector<double> GetFeatureLastValues() const;

    // Frames the plug-in has advanced by so far (whole steps).
    int processedFrames() const {
        return m_iSampleCount;
    }

  private:
    void collect(const Vamp::Plugin::FeatureSet& features);

    tarvo::VampPluginAdapter m_plugin;
    int m_iOutput = 0;
    int m_iBlockSize = 0;
    int m_iStepSize = 0;
    int m_iSampleCount = 0;
    int m_iOUT = 0;
    int m_iRemainingSamples = 0;
    int m_rate = 0;
    std::vector<float> m_left;
    std::vector<float> m_right;
    bool m_bDone = false;
    bool m_bFastAnalysis = false;
    int m_iMaxSamplesToAnalyse = 0;
    Vamp::Plugin::FeatureList m_results;
};
