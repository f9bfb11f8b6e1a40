/*
 * Collects chroma frames while the host streams audio and names the keys only at the end. The base
 * class drives createAnalysis, clearAnalysis and analyse; getRemainingFeatures hands the stored
 * frames to KeyFinder and turns each change into one feature per output. The work waits for the
 * end because a key is judged from frames on both sides of it.
 */
#include "keydetectorplugin.h"

#include <algorithm>
#include <cmath>

#include "keyfinder.h"

namespace tarvominimal {

namespace {

// Seconds of sound that decide one frame's key.
constexpr double kKeyWindow = 10.0;
// A key must hold this long (seconds) to count as a change.
constexpr double kShortestKey = 5.0;
// Less sound than this (seconds) is too short to tell a key.
constexpr double kShortestInput = 1.0;

// The outputs hold one whole number per feature at irregular times, so each feature must carry its
// own timestamp; a sampleRate of 0 leaves the time resolution open.
Vamp::Plugin::OutputDescriptor describe(const char* identifier, const char* name,
        float minValue, float maxValue) {
    Vamp::Plugin::OutputDescriptor d;
    d.identifier = identifier;
    d.name = name;
    d.hasFixedBinCount = true;
    d.binCount = 1;
    d.hasKnownExtents = true;
    d.minValue = minValue;
    d.maxValue = maxValue;
    d.isQuantized = true;
    d.quantizeStep = 1.0f;
    d.sampleType = Vamp::Plugin::OutputDescriptor::VariableSampleRate;
    d.sampleRate = 0;
    return d;
}

} // namespace

KeyDetectorPlugin::KeyDetectorPlugin(float inputSampleRate)
        : MonoStreamPlugin(inputSampleRate) {
}

std::string KeyDetectorPlugin::getIdentifier() const {
    return "qm-keydetector";
}

std::string KeyDetectorPlugin::getName() const {
    return "Key Detector";
}

std::string KeyDetectorPlugin::getDescription() const {
    return "Estimates the key of a track and where it changes";
}

size_t KeyDetectorPlugin::getPreferredBlockSize() const {
    return 4096;
}

size_t KeyDetectorPlugin::getPreferredStepSize() const {
    return 4096;
}

// The order here sets the output numbers that getRemainingFeatures uses as indices into the
// feature set.
Vamp::Plugin::OutputList KeyDetectorPlugin::getOutputDescriptors() const {
    OutputList outputs;
    outputs.push_back(describe("tonic", "Tonic Pitch", 1, 12));
    outputs.push_back(describe("mode", "Key Mode", 0, 1));
    outputs.push_back(describe("key", "Key", 1, 24));
    return outputs;
}

void KeyDetectorPlugin::createAnalysis() {
    m_pChroma = std::make_unique<Chromagram>(m_inputSampleRate);
}

void KeyDetectorPlugin::clearAnalysis() {
    m_pChroma->reset();
}

void KeyDetectorPlugin::analyse(const float* samples, size_t count) {
    m_pChroma->process(samples, count);
}

Vamp::Plugin::FeatureSet KeyDetectorPlugin::getRemainingFeatures() {
    FeatureSet features;
    // m_pChroma is null until initialise has succeeded.
    if (!m_pChroma || processedFrames() < kShortestInput * m_inputSampleRate) {
        return features;
    }
    const double framesPerSecond = m_inputSampleRate / m_pChroma->hopSize();
    // At 44100 Hz the hop is 8192 samples, about 5.38 frames per second, so the window is 54
    // frames and the shortest run 27.
    const std::vector<KeyFinder::Change> changes = KeyFinder::keyChanges(m_pChroma->frames(),
            static_cast<int>(std::lround(kKeyWindow * framesPerSecond)),
            static_cast<int>(std::lround(kShortestKey * framesPerSecond)));
    for (const KeyFinder::Change& change : changes) {
        Feature feature;
        feature.hasTimestamp = true;
        // Frame 54 at 44100 Hz lies 442368 samples, about 10.03 s, after the timestamp of the
        // first block.
        feature.timestamp = origin() +
                Vamp::RealTime::frame2RealTime(
                        static_cast<long>(change.frame) * m_pChroma->hopSize(),
                        static_cast<unsigned int>(m_inputSampleRate));
        // Key 22 is minor with tonic 10, A minor; key 10 is A major with the same tonic.
        const bool minor = change.key > 12;
        const int tonic = minor ? change.key - 12 : change.key;
        feature.values = {static_cast<float>(tonic)};
        features[0].push_back(feature);
        // The one Feature is reused, so the three outputs share its timestamp and only the values
        // are replaced.
        feature.values = {minor ? 1.0f : 0.0f};
        features[1].push_back(feature);
        feature.values = {static_cast<float>(change.key)};
        features[2].push_back(feature);
    }
    return features;
}

} // namespace tarvominimal
