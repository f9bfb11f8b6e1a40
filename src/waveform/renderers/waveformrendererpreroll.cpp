/*
 * Works out how far the track start lies from the leading edge of the view, then walks back toward
 * that edge, drawing one arrow head per step. Without a track, or once the start is no longer
 * ahead of the leading edge, nothing is drawn. draw() relies on the colour that setup() has
 * settled.
 */
#include "waveform/renderers/waveformrendererpreroll.h"

#include <QDomNode>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>

#include "skin/skincontext.h"
#include "skin/wskincolor.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

namespace {

// Arrow length in visual samples.
constexpr double kArrowVisualSamples = 40.0;

} // namespace

WaveformRendererPreroll::WaveformRendererPreroll(
        WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererAbstract(pWaveformWidgetRenderer) {
}

WaveformRendererPreroll::~WaveformRendererPreroll() = default;

void WaveformRendererPreroll::setup(const QDomNode& node, const SkinContext& context) {
    m_color.setNamedColor(context.selectString(node, QStringLiteral("SignalColor")));
    if (m_color.isValid()) {
        m_color = WSkinColor::getCorrectColor(m_color);
    } else {
        // Without a skin colour the arrows take the signal colour the
        // display falls back to, instead of an invalid (black) one.
        m_color = m_waveformRenderer->getWaveformSignalColors()->getSignalColor();
    }
}

void WaveformRendererPreroll::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    if (!m_waveformRenderer->getTrack()) {
        return;
    }
    const double samplesPerPixel = m_waveformRenderer->getVisualSamplePerPixel();
    const double numberOfSamples = m_waveformRenderer->getLength() * samplesPerPixel;
    const double playMarkerPosition = m_waveformRenderer->getPlayMarkerPosition();
    const int playPosVSample = m_waveformRenderer->getPlayPosVSample();
    // With 1000 samples across the view and the marker at 0.5, play position 100 puts the track
    // start 400 samples in; from 500 on there is no gap left to fill.
    if (numberOfSamples * playMarkerPosition <= playPosVSample) {
        return;
    }

    // Visual samples from the leading edge to the track start.
    int index = static_cast<int>(numberOfSamples * playMarkerPosition - playPosVSample);
    // The length follows the zoom: 2 samples per pixel give an arrow of 20 pixels.
    const int arrowLength = static_cast<int>(kArrowVisualSamples / samplesPerPixel);
    const float breadth = static_cast<float>(m_waveformRenderer->getBreadth());
    const float halfBreadth = breadth * 0.5f;
    const float arrowWidth = breadth * 0.2f;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setWorldMatrixEnabled(false);
    painter->setPen(QPen(QBrush(m_color, Qt::SolidPattern),
            std::max(m_scaleFactor, 1.0),
            Qt::SolidLine,
            Qt::SquareCap,
            Qt::BevelJoin));
    // Swapping x and y lets the horizontal geometry below serve a vertical view. setTransform()
    // also switches the world matrix, disabled above, back on.
    if (m_waveformRenderer->getOrientation() == Qt::Vertical) {
        painter->setTransform(QTransform(0, 1, 1, 0, 0, 0));
    }

    QPolygonF polygon;
    // The tip sits at x = 0 with the base behind it, so translating the polygon places the tip.
    polygon << QPointF(0, halfBreadth) << QPointF(-arrowLength, halfBreadth - arrowWidth)
            << QPointF(-arrowLength, halfBreadth + arrowWidth);

    // Always more than 40 visual samples, so the modulo below is safe.
    const double step = (arrowLength + 1) * samplesPerPixel;
    // Bounds the loop however far away the start is. With 1 sample per pixel, a step of 41 and a
    // view of 1000, index 5230 becomes 4230 % 41 + 1000 = 1007, exactly 103 steps nearer.
    if (index > step + numberOfSamples) {
        // Keeps the arrows' phase but starts just beyond the widget.
        index = static_cast<int>(
                static_cast<int>(index - numberOfSamples) % static_cast<int>(step) +
                numberOfSamples);
    }

    // The polygon moves in pixels while index counts samples, so both must be stepped back
    // together; the loop ends when the tip reaches the leading edge.
    polygon.translate(index / samplesPerPixel, 0);
    while (index > 0) {
        painter->drawPolygon(polygon, Qt::OddEvenFill);
        polygon.translate(-(arrowLength + 1), 0);
        index = static_cast<int>(index - step);
    }
    painter->restore();
}
