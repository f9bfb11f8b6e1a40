#pragma once

#include <QSharedPointer>
#include <QString>
#include <functional>
#include <memory>

#include "test/unit/deckfixture.h"
#include "track/trackpointer.h"
#include "waveform/vsyncthread.h"
#include "waveform/waveform.h"

// A vertical-sync thread that is never started and whose next swap is
// always the given number of microseconds away.
class FixedVSyncThread : public VSyncThread {
  public:
    explicit FixedVSyncThread(int toNextSyncMicros = 0)
            : m_toNextSyncMicros(toNextSyncMicros) {
    }
    int fromTimerToNextSyncMicros(const PerformanceTimer& timer) const override {
        Q_UNUSED(timer);
        return m_toNextSyncMicros;
    }
    int fromTicksToNextSyncMicros(qint64 ticks) const override {
        Q_UNUSED(ticks);
        return m_toNextSyncMicros;
    }

  private:
    const int m_toNextSyncMicros;
};

// One real deck ("[Channel1]") whose track carries a generated waveform,
// and its visual play position set by hand. The renderers under test read
// the deck's own controls.
class WaveformRenderFixture : public DeckFixture {
  public:
    static constexpr const char* kGroup = "[Channel1]";
    // The waveform's visual samples per second of audio.
    static constexpr int kVisualSampleRate = 441;

    // Levels of visual sample i (entries 2i and 2i + 1, both channels).
    using Generator = std::function<WaveformData(int visualSample)>;

    // An entry with these levels.
    static WaveformData levels(
            unsigned char low, unsigned char mid, unsigned char high, unsigned char all) {
        WaveformData data;
        data.filtered.low = low;
        data.filtered.mid = mid;
        data.filtered.high = high;
        data.filtered.all = all;
        return data;
    }
    // Band levels that change from column to column like music, at time t
    // in visual samples; the whole signal at full level.
    static WaveformData musicLevels(double t);

  protected:
    WaveformRenderFixture();
    ~WaveformRenderFixture() override;

    // A waveform of the given audio length (frames at 44.1 kHz), complete.
    static WaveformPointer makeWaveform(int frames, const Generator& generator);
    // A track (not in any library) with that waveform, published to the
    // deck's "track_samples" (both channels counted); the track is kept in
    // m_pTrack.
    TrackPointer loadGeneratedTrack(int frames, const Generator& generator);
    // The engine's position as a fraction of the track, not moving.
    void setPlayPosition(double position);

    TrackPointer m_pTrack;
    FixedVSyncThread m_vsyncThread;
};
