/*
 * Gathers onset strengths while audio streams in and derives beats and tempo from the whole signal
 * at the end. The base class creates, clears and feeds the OnsetDetector; getRemainingFeatures
 * then reports its values, passes them to BeatTracker, converts the beats from frames to seconds
 * and fits the tempo to those times.
 */
#include "tempotrackerplugin.h"

#include <algorithm>

#include "beattracker.h"

namespace tarvominimal {

namespace {

// The flux of an onset peaks while the onset is still in the later half of
// the window: the window's centre is this many seconds before the onset.
constexpr double kOnsetLatency = 0.0055;

Vamp::Plugin::OutputDescriptor describe(const char* identifier, const char* name,
        const char* unit, size_t binCount) {
    Vamp::Plugin::OutputDescriptor d;
    d.identifier = identifier;
    d.name = name;
    d.unit = unit;
    d.hasFixedBinCount = true;
    d.binCount = binCount;
    d.hasKnownExtents = false;
    d.isQuantized = false;
    d.sampleType = Vamp::Plugin::OutputDescriptor::VariableSampleRate;
    d.sampleRate = 0;
    return d;
}

} // namespace

TempoTrackerPlugin::TempoTrackerPlugin(float inputSampleRate)
        : MonoStreamPlugin(inputSampleRate) {
}

std::string TempoTrackerPlugin::getIdentifier() const {
    return "qm-tempotracker";
}

std::string TempoTrackerPlugin::getName() const {
    return "Tempo and Beat Tracker";
}

std::string TempoTrackerPlugin::getDescription() const {
    return "Estimates the beat positions and the tempo of a constant-tempo track";
}

size_t TempoTrackerPlugin::getPreferredBlockSize() const {
    return 1024;
}

size_t TempoTrackerPlugin::getPreferredStepSize() const {
    return 1024;
}

Vamp::Plugin::OutputList TempoTrackerPlugin::getOutputDescriptors() const {
    OutputList outputs;
    // With a bin count of 0 a beat carries no value, just its timestamp.
    outputs.push_back(describe("beats", "Beats", "", 0));
    OutputDescriptor onsets = describe("detection_fn", "Onset Detection Function", "", 1);
    onsets.sampleType = OutputDescriptor::FixedSampleRate;
    // The static frameRateFor is used because a host may ask for the descriptors before
    // initialise, when there is no detector yet. At 44100 Hz the window is 1024 and the hop 256,
    // which gives about 172.27 values per second.
    onsets.sampleRate = static_cast<float>(OnsetDetector::frameRateFor(m_inputSampleRate));
    outputs.push_back(onsets);
    outputs.push_back(describe("tempo", "Tempo", "bpm", 1));
    return outputs;
}

void TempoTrackerPlugin::createAnalysis() {
    m_pOnsets = std::make_unique<OnsetDetector>(m_inputSampleRate);
}

void TempoTrackerPlugin::clearAnalysis() {
    m_pOnsets->reset();
}

void TempoTrackerPlugin::analyse(const float* samples, size_t count) {
    m_pOnsets->process(samples, count);
}

Vamp::Plugin::FeatureSet TempoTrackerPlugin::getRemainingFeatures() {
    FeatureSet features;
    // No detector exists until initialise has succeeded.
    if (!m_pOnsets) {
        return features;
    }
    const std::vector<float>& onsets = m_pOnsets->values();
    for (size_t i = 0; i < onsets.size(); ++i) {
        Feature feature;
        feature.hasTimestamp = true;
        // Value 100 at 44100 Hz is stamped 25600 samples, 0.5805 s, after the origin. A beat at
        // frame 100 comes out at 0.5747 + 0.0055 = 0.5802 s, so the curve and the beats line up to
        // within a millisecond.
        feature.timestamp = origin() +
                Vamp::RealTime::frame2RealTime(
                        static_cast<long>(i) * m_pOnsets->hopSize(),
                        static_cast<unsigned int>(m_inputSampleRate));
        feature.values.push_back(onsets[i]);
        features[1].push_back(feature);
    }

    const BeatTracker::Result result = BeatTracker::track(onsets, m_pOnsets->frameRate());
    std::vector<double> times;
    for (double beat : result.beats) {
        // Early frames are centred before the stream begins: at 44100 Hz frame 0 lies at -0.0058
        // s, still below zero after the latency is added, so it is clamped to the first sample.
        times.push_back(std::max(0.0, m_pOnsets->frameTime(beat) + kOnsetLatency));
    }
    for (double time : times) {
        Feature feature;
        feature.hasTimestamp = true;
        feature.timestamp = origin() + Vamp::RealTime::fromSeconds(time);
        features[0].push_back(feature);
    }
    // The period is divided by the frame rate to get seconds: 86.13 frames at 172.27 per second
    // are 0.5 s, or 120 BPM.
    const double bpm = BeatTracker::fitTempo(times, result.period / m_pOnsets->frameRate());
    // fitTempo gives 0 for fewer than two beats, so this test also ensures that times.front()
    // exists.
    if (bpm > 0.0) {
        Feature feature;
        feature.hasTimestamp = true;
        feature.timestamp = origin() + Vamp::RealTime::fromSeconds(times.front());
        feature.values.push_back(static_cast<float>(bpm));
        features[2].push_back(feature);
    }
    return features;
}

} // namespace tarvominimal
