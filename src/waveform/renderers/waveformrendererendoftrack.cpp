/*
 * Warns of the approaching end of a track with a blinking frame and a tint that grows stronger
 * toward the end of the display. init creates the control proxies, setup and onResize prepare the
 * pen and the rectangles, and draw reads the deck's state, decides through isWarningOn and then
 * paints. The "end_of_track" control and m_endOfTrackEnabled are changed together, in init,
 * onSetTrack and draw. Since the decision is made while drawing, the indicator changes with the
 * frames.
 */
#include "waveform/renderers/waveformrendererendoftrack.h"

#include <QDomNode>
#include <QPainter>
#include <cstdlib>

#include "control/controlproxy.h"
#include "skin/skincontext.h"
#include "skin/wskincolor.h"
#include "waveform/renderers/waveformwidgetrenderer.h"
#include "waveform/waveformdisplaysettings.h"

WaveformRendererEndOfTrack::WaveformRendererEndOfTrack(
        WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererAbstract(pWaveformWidgetRenderer),
          m_pEndOfTrackControl(nullptr),
          m_endOfTrackEnabled(false),
          m_pTrackSampleRate(nullptr),
          m_pPlayControl(nullptr),
          m_pLoopControl(nullptr),
          m_pTimeRemainingControl(nullptr),
          m_color(200, 25, 20),
          m_remainingTimeTriggerSeconds(kDefaultRemainingTimeTriggerSeconds),
          m_blinkingPeriodMillis(kBlinkingPeriodMillis) {
}

WaveformRendererEndOfTrack::~WaveformRendererEndOfTrack() {
    // The proxies are owned here through raw pointers. They are null until init has run, which
    // delete accepts.
    delete m_pEndOfTrackControl;
    delete m_pTrackSampleRate;
    delete m_pPlayControl;
    delete m_pLoopControl;
    delete m_pTimeRemainingControl;
}

bool WaveformRendererEndOfTrack::init() {
    // The blink phase counts from here and not from the start of a warning, so a warning can begin
    // at any point of a blink.
    m_timer.restart();

    const QString group = QString::fromUtf8(m_waveformRenderer->getGroup());
    // A second init replaces the proxies.
    delete m_pEndOfTrackControl;
    delete m_pTrackSampleRate;
    delete m_pPlayControl;
    delete m_pLoopControl;
    delete m_pTimeRemainingControl;
    m_pEndOfTrackControl = new ControlProxy(group, QStringLiteral("end_of_track"));
    m_pTrackSampleRate = new ControlProxy(group, QStringLiteral("track_samplerate"));
    m_pPlayControl = new ControlProxy(group, QStringLiteral("play"));
    m_pLoopControl = new ControlProxy(group, QStringLiteral("loop_enabled"));
    m_pTimeRemainingControl = new ControlProxy(group, QStringLiteral("time_remaining"));

    // An indicator left on from before would otherwise stay on until the first frame is drawn.
    m_pEndOfTrackControl->set(0.0);
    m_endOfTrackEnabled = false;
    return true;
}

void WaveformRendererEndOfTrack::setup(const QDomNode& node, const SkinContext& context) {
    // Restores the default first, so that a skin node without the setting does not keep the colour
    // of an earlier setup.
    m_color = QColor(200, 25, 20);
    const QString endOfTrackColorName =
            context.selectString(node, QStringLiteral("EndOfTrackColor"));
    if (!endOfTrackColorName.isEmpty()) {
        m_color.setNamedColor(endOfTrackColorName);
        m_color = WSkinColor::getCorrectColor(m_color);
    }
    // The width uses the scale factor of this moment, so that has to be set before setup: at a
    // factor of 2 the pen is 5 wide.
    m_pen = QPen(QBrush(m_color, Qt::SolidPattern),
            2.5 * m_scaleFactor,
            Qt::SolidLine,
            Qt::SquareCap,
            Qt::BevelJoin);
    generateBackRects();
}

void WaveformRendererEndOfTrack::onResize() {
    generateBackRects();
}

void WaveformRendererEndOfTrack::onSetTrack() {
    // Without a track no frame draws this layer, so the indicator would
    // stay on after an eject.
    if (m_pEndOfTrackControl && m_endOfTrackEnabled) {
        m_pEndOfTrackControl->set(0.0);
        m_endOfTrackEnabled = false;
    }
}

void WaveformRendererEndOfTrack::generateBackRects() {
    const int width = m_waveformRenderer->getWidth();
    const int height = m_waveformRenderer->getHeight();
    m_backRects.resize(4);
    for (int i = 0; i < 4; ++i) {
        // Overlapping from half the length to its end, so that their fills
        // add up toward the end of the display.
        if (m_waveformRenderer->getOrientation() == Qt::Horizontal) {
            m_backRects[i].setTop(0);
            // With a width of 800 the rectangles begin at 400, 500, 600 and 700 and end at the
            // right edge. The stretch from 400 to 500 gets one fill, the one from 700 on gets
            // four.
            m_backRects[i].setLeft(i * width / 8 + width / 2);
        } else {
            m_backRects[i].setTop(i * height / 8 + height / 2);
            m_backRects[i].setLeft(0);
        }
        m_backRects[i].setRight(width);
        m_backRects[i].setBottom(height);
    }
}

double WaveformRendererEndOfTrack::criticalIntensity(qint64 elapsedMillis, int periodMillis) {
    // A period of 0 cannot divide, so this gives a steady full intensity instead of a blink.
    if (periodMillis <= 0) {
        return 1.0;
    }
    // With a period of 1000, 1900 ms gives phase 900 and |900 - 500| * 2 / 1000 = 0.8; at 250 ms
    // the result is 0.5.
    const qint64 phase = elapsedMillis % periodMillis;
    return std::abs(phase - periodMillis / 2) * 2 / static_cast<double>(periodMillis);
}

int WaveformRendererEndOfTrack::warningTimeSeconds() {
    return WaveformDisplaySettings::endOfTrackWarningTime();
}

bool WaveformRendererEndOfTrack::isWarningOn(const DeckState& deck, int warningTimeSeconds) {
    // A warning time of 0 or less switches the warning off; the opacity
    // below divides by it.
    if (warningTimeSeconds <= 0 || deck.sampleRate < 0.1 || deck.trackSamples < 0.1 ||
            !deck.playing || deck.looping) {
        return false;
    }
    // The samples count both channels, hence the half: 17,640,000 samples at a rate of 44,100 last
    // 200 seconds.
    const double trackLength = deck.trackSamples * 0.5 / deck.sampleRate;
    // A track no longer than the warning time gets no warning, as it would blink from its very
    // start: 20 seconds of music with a warning time of 30, for example.
    return warningTimeSeconds < trackLength && deck.timeRemaining <= warningTimeSeconds;
}

void WaveformRendererEndOfTrack::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    if (!m_pEndOfTrackControl) {
        // Not initialised: none of the controls to read.
        return;
    }
    const double trackSamples = static_cast<double>(m_waveformRenderer->getTrackSamples());
    const double sampleRate = m_pTrackSampleRate->get();
    // Taken from the control again in each frame, so that the checks below compare with its
    // present value and not with what this layer last wrote.
    m_endOfTrackEnabled = m_pEndOfTrackControl->get() > 0.0;
    // Asked for in each frame, so a changed setting works without another setup.
    m_remainingTimeTriggerSeconds = warningTimeSeconds();
    const double trigger = m_remainingTimeTriggerSeconds;

    DeckState deck;
    deck.trackSamples = trackSamples;
    deck.sampleRate = sampleRate;
    deck.playing = m_pPlayControl->valid() && m_pPlayControl->get() > 0.0;
    deck.looping = m_pLoopControl->valid() && m_pLoopControl->get() > 0.0;
    deck.timeRemaining = m_pTimeRemainingControl->get();
    const bool warningOff = !isWarningOn(deck, m_remainingTimeTriggerSeconds);
    if (warningOff) {
        // Written on a change of state and not in each frame, so the control is not set again and
        // again while the deck just plays.
        if (m_endOfTrackEnabled) {
            m_pEndOfTrackControl->set(0.0);
            m_endOfTrackEnabled = false;
        }
        return;
    }

    if (!m_endOfTrackEnabled) {
        m_pEndOfTrackControl->set(1.0);
        m_endOfTrackEnabled = true;
    }
    const qint64 elapsedMillis = m_timer.elapsed().toIntegerMillis();
    const double intensity = criticalIntensity(elapsedMillis, m_blinkingPeriodMillis);
    // Rises from 0 when the warning begins to 1 at the end of the track: with a trigger of 30 and
    // 12 seconds left it is 18 / 30 = 0.6. isWarningOn has already ruled out a trigger of 0.
    const double remainingRatio = (trigger - deck.timeRemaining) / trigger;

    painter->save();
    // The frame and the rectangles are in widget coordinates, so a transform set on the painter
    // earlier must not move them.
    painter->resetTransform();
    painter->setOpacity(0.5 * intensity);
    painter->setPen(m_pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(1,
            1,
            m_waveformRenderer->getWidth() - 2,
            m_waveformRenderer->getHeight() - 2);
    // Applies to each rectangle by itself. At a ratio of 0.6 and full intensity one fill has
    // opacity 0.075, and four on top of each other come to about 0.27.
    painter->setOpacity(remainingRatio * 0.125 * intensity);
    // Keeps the rectangles from being outlined with the frame's pen.
    painter->setPen(QPen(Qt::transparent));
    painter->setBrush(QBrush(m_color, Qt::SolidPattern));
    painter->drawRects(m_backRects);
    painter->restore();
}
