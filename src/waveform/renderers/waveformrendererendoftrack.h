#pragma once

#include <QColor>
#include <QPen>
#include <QRect>
#include <QVector>

#include "util/performancetimer.h"
#include "waveform/renderers/waveformrendererabstract.h"

class ControlProxy;

// Makes the display blink while a playing, non-looping deck is within the
// warning time of its track's end, and drives the deck's "end_of_track"
// indicator with it. GUI thread; it is the only writer of "end_of_track"
// while the display lives.
class WaveformRendererEndOfTrack : public WaveformRendererAbstract {
  public:
    static constexpr int kDefaultRemainingTimeTriggerSeconds = 30;
    static constexpr int kBlinkingPeriodMillis = 1000;

    explicit WaveformRendererEndOfTrack(WaveformWidgetRenderer* pWaveformWidgetRenderer);
    ~WaveformRendererEndOfTrack() override;

    bool init() override;
    void setup(const QDomNode& node, const SkinContext& context) override;
    void onResize() override;
    // A new or no track ends the warning of the old one.
    void onSetTrack() override;
    void draw(QPainter* painter, QPaintEvent* event) override;

    // 1 at the start of each blink period, 0 in its middle, rising again
    // toward its end.
    static double criticalIntensity(qint64 elapsedMillis, int periodMillis);
    // The warning time in seconds, from the waveform settings (30 before
    // they exist); 0 or less means no warning.
    static int warningTimeSeconds();

    // What the deck's controls say: samples both channels counted, the
    // remaining and the warning time in seconds.
    struct DeckState {
        double trackSamples;
        double sampleRate;
        bool playing;
        bool looping;
        double timeRemaining;
    };
    // Whether the deck is to be warned that its track ends soon.
    static bool isWarningOn(const DeckState& deck, int warningTimeSeconds);

  private:
    void generateBackRects();

    ControlProxy* m_pEndOfTrackControl;
    bool m_endOfTrackEnabled;
    ControlProxy* m_pTrackSampleRate;
    ControlProxy* m_pPlayControl;
    ControlProxy* m_pLoopControl;
    ControlProxy* m_pTimeRemainingControl;
    QColor m_color;
    PerformanceTimer m_timer;
    int m_remainingTimeTriggerSeconds;
    int m_blinkingPeriodMillis;
    QVector<QRect> m_backRects;
    QPen m_pen;
};
