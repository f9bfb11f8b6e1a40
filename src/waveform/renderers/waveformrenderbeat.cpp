/*
 * Draws the beats in view as one batch of parallel lines. draw asks the track's beats for the
 * displayed span, turns their sample positions into pixels along the display and collects the
 * lines in a buffer that outlives the frame. It returns before touching the painter's state when
 * there is nothing to draw.
 */
#include "waveform/renderers/waveformrenderbeat.h"

#include <QDomNode>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "skin/skincontext.h"
#include "skin/wskincolor.h"
#include "track/beats.h"
#include "track/track.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

namespace {

constexpr int kInitialBeatLines = 128;

} // namespace

WaveformRenderBeat::WaveformRenderBeat(WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererAbstract(pWaveformWidgetRenderer) {
    m_beats.resize(kInitialBeatLines);
}

WaveformRenderBeat::~WaveformRenderBeat() = default;

void WaveformRenderBeat::setup(const QDomNode& node, const SkinContext& context) {
    m_beatColor.setNamedColor(context.selectString(node, QStringLiteral("BeatColor")));
    m_beatColor = WSkinColor::getCorrectColor(m_beatColor).toRgb();
}

void WaveformRenderBeat::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    const TrackPointer pTrack = m_waveformRenderer->getTrack();
    if (!pTrack) {
        return;
    }
    const BeatsPointer pBeats = pTrack->getBeats();
    if (!pBeats) {
        return;
    }
    const int alpha = m_waveformRenderer->getBeatGridAlpha();
    if (alpha == 0) {
        return;
    }
    const double trackSamples = static_cast<double>(m_waveformRenderer->getTrackSamples());
    // The beat positions are divided by this below, so a length of 0 has to stop here.
    if (trackSamples <= 0) {
        return;
    }
    // The opacity is a percentage: 40 becomes alpha 0.4. It is applied in each frame, so a changed
    // setting shows with the next one.
    m_beatColor.setAlphaF(alpha * 0.01);

    const double first = m_waveformRenderer->getFirstDisplayedPosition();
    const double trackPixelCount = m_waveformRenderer->getTrackPixelCount();
    // The displayed positions are fractions of the track, while findBeats is given samples.
    std::unique_ptr<BeatIterator> pIterator = pBeats->findBeats(
            trackSamples * first, trackSamples * m_waveformRenderer->getLastDisplayedPosition());
    if (!pIterator || !pIterator->hasNext()) {
        return;
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen beatPen(m_beatColor);
    beatPen.setWidthF(std::max(m_scaleFactor, 1.0));
    painter->setPen(beatPen);

    const bool horizontal = m_waveformRenderer->getOrientation() == Qt::Horizontal;
    const float breadth = static_cast<float>(m_waveformRenderer->getBreadth());
    int lineCount = 0;
    double lastX = 0.0;
    while (pIterator->hasNext()) {
        const double beatSample = pIterator->next();
        // Distance from the display's start as a fraction of the track, times the pixels of the
        // whole track. With 10,000,000 samples, first at 0.25 and 8000 pixels, a beat at sample
        // 2,600,000 gives (0.26 - 0.25) * 8000 = 80.
        const double x = std::round((beatSample / trackSamples - first) * trackPixelCount);
        // Beats closer than a pixel (a dense beat map far zoomed out) fall
        // on one line; drawn once, it keeps the grid's opacity and the
        // line count bounded by the widget's length.
        if (lineCount > 0 && x == lastX) {
            continue;
        }
        if (lineCount >= m_beats.size()) {
            // Doubling keeps reallocation rare: a frame with 300 lines takes the buffer from 128
            // over 256 to 512, and later frames reuse it.
            m_beats.resize(m_beats.size() * 2);
        }
        // x runs along the display's length, so it becomes the vertical coordinate when the
        // display is not horizontal.
        m_beats[lineCount++] = horizontal ? QLineF(x, 0.0, x, breadth) : QLineF(0.0, x, breadth, x);
        lastX = x;
    }
    // Past lineCount the buffer can hold lines of earlier frames, so its size must not be used as
    // the count.
    painter->drawLines(m_beats.constData(), lineCount);
    painter->restore();
}
