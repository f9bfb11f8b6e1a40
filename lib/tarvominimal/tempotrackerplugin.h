#pragma once

#include <vamp-sdk/Plugin.h>

#include <memory>

#include "onsetdetector.h"

namespace tarvominimal {

// "qm-tempotracker": beats of a constant-tempo track, mono, time domain.
// Outputs: 0 "beats" (time-stamped features without values), 1
// "detection_fn" (the onset strength signal), 2 "tempo" (one feature at the
// first beat whose value is the tempo in BPM). All features come from
// getRemainingFeatures.
class TempoTrackerPlugin : public Vamp::Plugin {
  public:
    explicit TempoTrackerPlugin(float inputSampleRate);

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
    std::unique_ptr<OnsetDetector> m_pOnsets;
    size_t m_stepSize = 0;
    bool m_started = false;
    Vamp::RealTime m_origin;
};

} // namespace tarvominimal
