/*
 * Traces the filtered.all level into one polygon and paints it with the pen and brush that onSetup
 * prepared, so onSetup has to run before the first draw. Each draw saves the painter in
 * beginPolygonPainting and has to restore it on both ways out after that.
 */
#include "waveform/renderers/qtwaveformrenderersimplesignal.h"

#include <QPainter>
#include <algorithm>

#include "util/logger.h"
#include "waveform/renderers/waveformsignalcolors.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

namespace {

const tarvo::Logger kLogger("QtWaveformRendererSimpleSignal");

} // namespace

QtWaveformRendererSimpleSignal::QtWaveformRendererSimpleSignal(
        WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : QtWaveformPolygonLayer(pWaveformWidgetRenderer) {
}

QtWaveformRendererSimpleSignal::~QtWaveformRendererSimpleSignal() = default;

void QtWaveformRendererSimpleSignal::onSetup(const QDomNode& node) {
    Q_UNUSED(node);
    const QColor signal = m_waveformRenderer->getWaveformSignalColors()->getSignalColor();
    QColor border = signal.lighter(125);
    border.setAlphaF(0.5);
    m_borderPen.setColor(border);
    m_borderPen.setWidthF(1.25);
    QColor fill = signal;
    fill.setAlphaF(0.8);
    m_brush = QBrush(fill);
}

void QtWaveformRendererSimpleSignal::onResize() {
    m_polygon.resize(2 * std::max(0, m_waveformRenderer->getLength()) + 2);
}

void QtWaveformRendererSimpleSignal::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    if (!m_waveformRenderer->getTrack()) {
        return;
    }

    beginPolygonPainting(painter);

    // A gain of 1 leaves the levels as they are: the whole-signal gain is already in the painter's
    // vertical scale.
    const float gains[1] = {1.0f};
    const auto allLevel = [](const WaveformData& entry, int) {
        return entry.filtered.all;
    };
    const int points = traceOutline(&m_polygon, gains, allLevel, kLogger);
    // With 0 points the polygon may still hold an earlier trace; a centred layer has its axis line
    // drawn by now and shows just that.
    if (points == 0) {
        painter->restore();
        return;
    }

    painter->setPen(m_borderPen);
    painter->setBrush(m_brush);
    painter->drawPolygon(m_polygon.constData(), points, Qt::OddEvenFill);

    painter->restore();
}
