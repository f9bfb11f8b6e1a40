#pragma once

#include <vamp-sdk/Plugin.h>

#include <string>

namespace tarvominimal {

// The common frame of this library's plug-ins: time domain, one channel,
// the samples taken as one stream (with overlapping blocks, the first step
// of each block), all features from getRemainingFeatures.
class MonoStreamPlugin : public Vamp::Plugin {
  public:
    explicit MonoStreamPlugin(float inputSampleRate)
            : Vamp::Plugin(inputSampleRate) {
    }

    std::string getMaker() const override {
        return "Tarvo";
    }
    int getPluginVersion() const override {
        return 1;
    }
    std::string getCopyright() const override {
        return "Tarvo developers";
    }
    InputDomain getInputDomain() const override {
        return TimeDomain;
    }
    size_t getMinChannelCount() const override {
        return 1;
    }
    size_t getMaxChannelCount() const override {
        return 1;
    }

    bool initialise(size_t channels, size_t stepSize, size_t blockSize) override;
    void reset() override;
    FeatureSet process(const float* const* inputBuffers, Vamp::RealTime timestamp) override;

  protected:
    // Makes the analysis for the input sample rate (initialise).
    virtual void createAnalysis() = 0;
    // Empties the analysis; only after createAnalysis.
    virtual void clearAnalysis() = 0;
    virtual void analyse(const float* samples, size_t count) = 0;

    bool isInitialised() const {
        return m_initialised;
    }
    // The time stamp of the first block.
    Vamp::RealTime origin() const {
        return m_origin;
    }
    size_t processedFrames() const {
        return m_processedFrames;
    }

  private:
    bool m_initialised = false;
    size_t m_stepSize = 0;
    bool m_started = false;
    Vamp::RealTime m_origin;
    size_t m_processedFrames = 0;
};

} // namespace tarvominimal
