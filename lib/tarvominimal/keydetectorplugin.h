#pragma once

#include <vamp-sdk/Plugin.h>

#include <memory>

#include "chromagram.h"

namespace tarvominimal {

// "qm-keydetector": the key of a track and its changes, mono, time domain.
// Outputs, each with one feature per key change (the first at the first
// sound with a key): 0 "tonic" (1 = C to 12 = B), 1 "mode" (0 major,
// 1 minor), 2 "key" (1 to 12 C major to B major, 13 to 24 C minor to
// B minor, the numbering of the stored keys). All features come from
// getRemainingFeatures; silence and less than a second of input give none.
class KeyDetectorPlugin : public Vamp::Plugin {
  public:
    explicit KeyDetectorPlugin(float inputSampleRate);

    std::string getIdentifier() const override;
    std::string getName() const override;
    std::string getDescription() const override;
    std::string getMaker() const override;
    int getPluginVersion() const override;
    std::string getCopyright() const override;

    InputDomain getInputDomain() const override {
        return TimeDomain;
    }
    size_t getPreferredBlockSize() const override;
    size_t getPreferredStepSize() const override;
    size_t getMinChannelCount() const override {
        return 1;
    }
    size_t getMaxChannelCount() const override {
        return 1;
    }
    OutputList getOutputDescriptors() const override;

    bool initialise(size_t channels, size_t stepSize, size_t blockSize) override;
    void reset() override;
    FeatureSet process(const float* const* inputBuffers, Vamp::RealTime timestamp) override;
    FeatureSet getRemainingFeatures() override;

  private:
    std::unique_ptr<Chromagram> m_pChroma;
    size_t m_stepSize = 0;
    size_t m_processedFrames = 0;
    bool m_started = false;
    Vamp::RealTime m_origin;
};

} // namespace tarvominimal
