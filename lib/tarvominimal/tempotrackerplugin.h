#pragma once

#include <memory>

#include "monostreamplugin.h"
#include "onsetdetector.h"

namespace tarvominimal {

// "qm-tempotracker": beats of a constant-tempo track, mono, time domain.
// Outputs: 0 "beats" (time-stamped features without values), 1
// "detection_fn" (the onset strength signal), 2 "tempo" (one feature at the
// first beat whose value is the tempo in BPM). All features come from
// getRemainingFeatures.
class TempoTrackerPlugin : public MonoStreamPlugin {
  public:
    explicit TempoTrackerPlugin(float inputSampleRate);

    std::string getIdentifier() const override;
    std::string getName() const override;
    std::string getDescription() const override;

    size_t getPreferredBlockSize() const override;
    size_t getPreferredStepSize() const override;
    OutputList getOutputDescriptors() const override;

    FeatureSet getRemainingFeatures() override;

  protected:
    void createAnalysis() override;
    void clearAnalysis() override;
    void analyse(const float* samples, size_t count) override;

  private:
    std::unique_ptr<OnsetDetector> m_pOnsets;
};

} // namespace tarvominimal
