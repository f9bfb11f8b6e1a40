// Vamp plug-ins for the tests of the Vamp host side. All work in the time
// domain on one channel:
//  "test-clicks"   preferred block and step 0; output 0 marks every frame
//                  where the signal rises above 0.5, output 1 counts the
//                  process calls, output 2 has a time stamp but no values.
//  "test-overlap"  block 2048, step 512; output 0: one feature per call with
//                  the first sample of the block; the remaining features are
//                  one feature with the value -1.
//  "test-bigstep"  block 512, preferred step 4096; output 0 as test-overlap.
//  "test-key"      block 4096; output 0: one feature per call whose value is
//                  the block's peak times 100, rounded; no remaining features.
#include <vamp-sdk/Plugin.h>
#include <vamp-sdk/PluginAdapter.h>

#include <cmath>
#include <string>

namespace {

using Vamp::Plugin;
using Vamp::RealTime;

// One class stands behind all four plug-ins: the identifier passed to the constructor selects the
// branch in process and getRemainingFeatures. An identifier without a branch of its own gets the
// first-sample behaviour.
class TestPlugin : public Plugin {
  public:
    TestPlugin(float inputSampleRate, std::string identifier, size_t blockSize, size_t stepSize)
            : Plugin(inputSampleRate),
              m_identifier(std::move(identifier)),
              m_preferredBlockSize(blockSize),
              m_preferredStepSize(stepSize) {
    }

    std::string getIdentifier() const override { return m_identifier; }
    std::string getName() const override { return m_identifier; }
    std::string getDescription() const override { return "test plug-in"; }
    std::string getMaker() const override { return "Tarvo tests"; }
    int getPluginVersion() const override { return 1; }
    std::string getCopyright() const override { return "none"; }
    InputDomain getInputDomain() const override { return TimeDomain; }
    // In Vamp a preferred size of 0 means no preference, so the host chooses.
    size_t getPreferredBlockSize() const override { return m_preferredBlockSize; }
    size_t getPreferredStepSize() const override { return m_preferredStepSize; }
    size_t getMinChannelCount() const override { return 1; }
    size_t getMaxChannelCount() const override { return 1; }

    // Keeps the sizes the host really uses, which may differ from the preferred ones. process
    // relies on them, so this has to succeed first.
    bool initialise(size_t channels, size_t stepSize, size_t blockSize) override {
        if (channels != 1) {
            return false;
        }
        m_stepSize = stepSize;
        m_blockSize = blockSize;
        reset();
        return true;
    }
    // Clears only what process builds up; the step and block size stay valid for another run.
    void reset() override {
        m_calls = 0;
        m_above = false;
    }

    // Every plug-in declares three outputs, but only test-clicks fills the second and third.
    OutputList getOutputDescriptors() const override {
        OutputList outputs;
        for (const char* name : {"first", "second", "third"}) {
            OutputDescriptor d;
            d.identifier = name;
            d.name = name;
            d.hasFixedBinCount = true;
            d.binCount = 1;
            d.hasKnownExtents = false;
            d.isQuantized = false;
            // Features carry their own time stamps, and a rate of 0 states no known resolution.
            d.sampleType = OutputDescriptor::VariableSampleRate;
            d.sampleRate = 0;
            outputs.push_back(d);
        }
        return outputs;
    }

    FeatureSet process(const float* const* inputBuffers, RealTime timestamp) override {
        FeatureSet features;
        const float* in = inputBuffers[0];
        ++m_calls;
        if (m_identifier == "test-clicks") {
            // Blocks overlap when the step is smaller than the block. Looking only at the first
            // m_stepSize frames visits each frame once, as the next block starts there. The step
            // must not exceed the block size here.
            for (size_t i = 0; i < m_stepSize; ++i) {
                const bool above = in[i] > 0.5f;
                // Only the change from below to above counts: 0.2, 0.7, 0.9, 0.3, 0.6 marks frames
                // 1 and 4. m_above lasts across calls, so a signal that stays high over a block
                // border isn't marked twice.
                if (above && !m_above) {
                    Feature f;
                    f.hasTimestamp = true;
                    // The time stamp given to process belongs to the first frame of the block, so
                    // the offset of frame i is added.
                    f.timestamp = timestamp +
                            RealTime::frame2RealTime(static_cast<long>(i),
                                    static_cast<unsigned int>(m_inputSampleRate));
                    features[0].push_back(f);
                }
                m_above = above;
            }
            Feature count;
            count.hasTimestamp = true;
            count.timestamp = timestamp;
            // The counter was raised above, so the first call reports 1.
            count.values.push_back(static_cast<float>(m_calls));
            features[1].push_back(count);
            Feature empty;
            empty.hasTimestamp = true;
            empty.timestamp = timestamp;
            features[2].push_back(empty);
        } else if (m_identifier == "test-key") {
            float peak = 0.0f;
            for (size_t i = 0; i < m_blockSize; ++i) {
                peak = std::max(peak, std::fabs(in[i]));
            }
            Feature f;
            f.hasTimestamp = true;
            f.timestamp = timestamp;
            // The peak is never negative, so adding 0.5 and cutting off the fraction rounds it:
            // 0.637 gives 63.7, then 64.2, then 64.
            f.values.push_back(static_cast<float>(static_cast<int>(peak * 100.0f + 0.5f)));
            features[0].push_back(f);
        } else {
            Feature f;
            f.hasTimestamp = true;
            f.timestamp = timestamp;
            f.values.push_back(in[0]);
            features[0].push_back(f);
        }
        return features;
    }

    // Gives one feature without a time stamp, whose -1 marks it as coming from the end of the run.
    // test-key returns an empty set.
    FeatureSet getRemainingFeatures() override {
        FeatureSet features;
        if (m_identifier == "test-key") {
            return features;
        }
        Feature f;
        f.hasTimestamp = false;
        f.values.push_back(-1.0f);
        features[0].push_back(f);
        return features;
    }

  protected:
    std::string m_identifier;
    size_t m_preferredBlockSize;
    size_t m_preferredStepSize;
    size_t m_stepSize = 0;
    size_t m_blockSize = 0;
    int m_calls = 0;
    bool m_above = false;
};

// PluginAdapter creates its plug-in from the sample rate alone, so each variant needs a class that
// fixes the other constructor arguments.
#define TEST_VAMP_PLUGIN(ClassName, identifier, blockSize, stepSize)   \
    class ClassName : public TestPlugin {                              \
      public:                                                          \
        explicit ClassName(float inputSampleRate)                      \
                : TestPlugin(inputSampleRate, identifier, blockSize, stepSize) { \
        }                                                              \
    };

TEST_VAMP_PLUGIN(ClicksPlugin, "test-clicks", 0, 0)
TEST_VAMP_PLUGIN(OverlapPlugin, "test-overlap", 2048, 512)
TEST_VAMP_PLUGIN(BigStepPlugin, "test-bigstep", 512, 4096)
TEST_VAMP_PLUGIN(KeyPlugin, "test-key", 4096, 4096)

Vamp::PluginAdapter<ClicksPlugin> s_clicksAdapter;
Vamp::PluginAdapter<OverlapPlugin> s_overlapAdapter;
Vamp::PluginAdapter<BigStepPlugin> s_bigStepAdapter;
Vamp::PluginAdapter<KeyPlugin> s_keyAdapter;

} // namespace

// The entry point that a Vamp host looks up in the library. The descriptors come from the static
// adapters and so stay valid after the return.
extern "C" const VampPluginDescriptor* vampGetPluginDescriptor(
        unsigned int version, unsigned int index) {
    if (version < 1) {
        return nullptr;
    }
    // A host counts the index up from 0 until it gets null, so the cases must have no gaps; a new
    // plug-in takes the next number.
    switch (index) {
    case 0:
        return s_clicksAdapter.getDescriptor();
    case 1:
        return s_overlapAdapter.getDescriptor();
    case 2:
        return s_bigStepAdapter.getDescriptor();
    case 3:
        return s_keyAdapter.getDescriptor();
    default:
        return nullptr;
    }
}
