#include <gtest/gtest.h>
#include <sndfile.h>

#include <QVector>
#include <atomic>
#include <cmath>
#include <set>

#include "engine/enginebuffer.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/deckfixture.h"
#include "test/unit/lockcounter.h"
#include "track/beatmap.h"
#include "track/track.h"
#include "util/realtimethread.h"

// A playing deck with a beat map: its callbacks read the beats without
// calling into them (which takes their mutex), without locking and without
// allocating.
namespace {

const QString kGroup = QStringLiteral("[Channel1]");

// A beat map that counts the calls made into it on the thread marked as
// the sound callback's.
class EngineThreadProbeMap final : public BeatMap {
  public:
    using BeatMap::BeatMap;

    long engineThreadCalls() const {
        return m_engineThreadCalls.load();
    }

    double findNextBeat(double dSamples) const override {
        count();
        return BeatMap::findNextBeat(dSamples);
    }
    double findPrevBeat(double dSamples) const override {
        count();
        return BeatMap::findPrevBeat(dSamples);
    }
    bool findPrevNextBeats(double dSamples,
            double* dpPrevBeatSamples,
            double* dpNextBeatSamples) const override {
        count();
        return BeatMap::findPrevNextBeats(dSamples, dpPrevBeatSamples, dpNextBeatSamples);
    }
    double findClosestBeat(double dSamples) const override {
        count();
        return BeatMap::findClosestBeat(dSamples);
    }
    double findNthBeat(double dSamples, int n) const override {
        count();
        return BeatMap::findNthBeat(dSamples, n);
    }
    std::unique_ptr<BeatIterator> findBeats(double startSample, double stopSample) const override {
        count();
        return BeatMap::findBeats(startSample, stopSample);
    }
    bool hasBeatInRange(double startSample, double stopSample) const override {
        count();
        return BeatMap::hasBeatInRange(startSample, stopSample);
    }
    double getBpm() const override {
        count();
        return BeatMap::getBpm();
    }
    double getBpmRange(double startSample, double stopSample) const override {
        count();
        return BeatMap::getBpmRange(startSample, stopSample);
    }
    double getBpmAroundPosition(double curSample, int n) const override {
        count();
        return BeatMap::getBpmAroundPosition(curSample, n);
    }

  private:
    void count() const {
        if (tarvo::isRealtimeThread()) {
            m_engineThreadCalls.fetch_add(1);
        }
    }

    mutable std::atomic<long> m_engineThreadCalls{0};
};

// 120 BPM slowing down a little every beat: each window of beats has its
// own tempo.
QVector<double> driftingFrames(int count) {
    QVector<double> frames;
    double frame = 0;
    double length = 22050;
    for (int i = 0; i < count; ++i) {
        frames.append(std::floor(frame));
        frame += length;
        length += 150;
    }
    return frames;
}

class DeckBeatsRealtimeTest : public DeckFixture {};

TEST_F(DeckBeatsRealtimeTest, PlayingWithABeatMapNeitherCallsTheBeatsNorLocksNorAllocates) {
    EngineBuffer* pBuffer = addDeck(kGroup)->getEngineBuffer();
    const QString path = writeStaircaseFile(
            QStringLiteral("beats.wav"), 20 * kSampleRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_TRUE(loadAndWait(pBuffer, path));
    const TrackPointer pTrack = pBuffer->getLoadedTrack();
    ASSERT_TRUE(pTrack);
    auto* pProbe = new EngineThreadProbeMap(*pTrack, kSampleRate, driftingFrames(40));
    pTrack->setBeats(BeatsPointer(pProbe));
    set(kGroup, "quantize", 1);
    set(kGroup, "play", 1);
    // Until the audio plays and the first lazily sized buffers are made.
    ASSERT_TRUE(callbackUntil(pBuffer, [this] { return m_output[2] != 0.0f; }));
    for (int i = 0; i < 20; ++i) {
        callback(pBuffer);
    }

    std::set<double> localBpms;
    bool beatActiveSeen = false;
    bool beatInactiveSeen = false;
    long allocations = 0;
    long locks = 0;
    {
        const tarvo::ScopedRealtimeThread realtime;
        for (int i = 0; i < 400; ++i) {
            t_allocations = 0;
            t_locks = 0;
            // The deck's own callback; waking the reader workers is the
            // master mixer's.
            t_countAllocations = true;
            t_countLocks = true;
            pBuffer->process(m_output.data(), kBufferSize);
            pBuffer->postProcess(kBufferSize);
            t_countLocks = false;
            t_countAllocations = false;
            m_pScheduler->runWorkers();
            allocations += t_allocations;
            locks += t_locks;
            localBpms.insert(get(kGroup, "local_bpm"));
            (get(kGroup, "beat_active") != 0 ? beatActiveSeen : beatInactiveSeen) = true;
            if (i == 200) {
                // Faster: the search moves on through more beats per callback.
                set(kGroup, "rate", 0.5);
            }
        }
    }
    EXPECT_EQ(0, pProbe->engineThreadCalls());
    EXPECT_EQ(0, allocations);
    EXPECT_EQ(0, locks);

    // The engine followed the map: its indicator blinked, and every local
    // tempo it showed is the tempo of one of the map's windows.
    EXPECT_TRUE(beatActiveSeen);
    EXPECT_TRUE(beatInactiveSeen);
    std::set<double> windowBpms;
    for (double beat = pProbe->findNextBeat(0); beat != -1; beat = pProbe->findNthBeat(beat, 2)) {
        for (const double offset : {0.0, 9000.0, 30000.0}) {
            windowBpms.insert(pProbe->getBpmAroundPosition(beat + offset, 4));
        }
    }
    EXPECT_LE(4u, localBpms.size());
    for (const double bpm : localBpms) {
        EXPECT_EQ(1u, windowBpms.count(bpm)) << bpm;
    }
}

} // namespace
