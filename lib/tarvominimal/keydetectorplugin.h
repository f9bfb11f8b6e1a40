#pragma once

#include <memory>

#include "monostreamplugin.h"
#include "chromagram.h"

namespace tarvominimal {

// "qm-keydetector": the key of a track and its changes, mono, time domain.
// Outputs, each with one feature per key change (the first at the first
// sound with a key): 0 "tonic" (1 = C to 12 = B), 1 "mode" (0 major,
// 1 minor), 2 "key" (1 to 12 C major to B major, 13 to 24 C minor to
// B minor, the numbering of the stored keys). All features come from
// getRemainingFeatures; silence and less than a second of input give none.
class KeyDetectorPlugin : public MonoStreamPlugin {
  public:
    explicit KeyDetectorPlugin(float inputSampleRate);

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
    std::unique_ptr<Chromagram> m_pChroma;
};

} // namespace tarvominimal
