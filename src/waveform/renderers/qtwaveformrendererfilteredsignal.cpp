/*
 * Fills one polygon per band and paints them low, mid, high, so later bands lie over earlier ones.
 * onSetup turns the skin's colours into brushes that draw only reads, so it has to run before the
 * first draw. Each draw sets the transform, retraces the outlines through the base and picks the
 * normal or killed look from the kill controls. Arrays indexed by band share the order 0 low, 1
 * mid, 2 high.
 */
#include "waveform/renderers/qtwaveformrendererfilteredsignal.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include "control/controlproxy.h"
#include "util/logger.h"
#include "waveform/renderers/waveformsignalcolors.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

namespace {

const tarvo::Logger kLogger("QtWaveformRendererFilteredSignal");

// A gradient across the breadth of one band, symmetric about its axis.
QLinearGradient bandGradient() {
    // In level units with the axis at stop 0.5: y lies at stop y / 255 + 0.5, so level 51 is at
    // 0.7. Beyond 127.5 the end colour continues.
    return QLinearGradient(QPointF(0.0, -127.5), QPointF(0.0, 127.5));
}

QBrush bandBrush(const QColor& band, const QColor& killed, double inner) {
    QLinearGradient gradient = bandGradient();
    gradient.setColorAt(0.0, band);
    gradient.setColorAt(inner, band.lighter(85));
    gradient.setColorAt(0.5, killed.darker(115));
    gradient.setColorAt(1.0 - inner, band.lighter(85));
    gradient.setColorAt(1.0, band);
    return QBrush(gradient);
}

QBrush killedBrush(const QColor& band, const QColor& killed) {
    QLinearGradient gradient = bandGradient();
    gradient.setColorAt(0.0, band.darker(80));
    gradient.setColorAt(0.5, killed.darker(150));
    gradient.setColorAt(1.0, band.darker(80));
    return QBrush(gradient);
}

unsigned char bandLevel(const WaveformData& entry, int band) {
    switch (band) {
    case 0:
        return entry.filtered.low;
    case 1:
        return entry.filtered.mid;
    default:
        return entry.filtered.high;
    }
}

// A kill switch counts as on above 0.1.
bool killed(const ControlProxy* pKill) {
    return pKill && pKill->valid() && pKill->get() > 0.1;
}

} // namespace

QtWaveformRendererFilteredSignal::QtWaveformRendererFilteredSignal(
        WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : QtWaveformPolygonLayer(pWaveformWidgetRenderer) {
}

QtWaveformRendererFilteredSignal::~QtWaveformRendererFilteredSignal() = default;

void QtWaveformRendererFilteredSignal::onSetup(const QDomNode& node) {
    Q_UNUSED(node);
    const WaveformSignalColors* pColors = m_waveformRenderer->getWaveformSignalColors();
    QColor low = pColors->getLowColor();
    QColor mid = pColors->getMidColor();
    QColor high = pColors->getHighColor();
    low.setAlphaF(0.9);
    mid.setAlphaF(0.9);
    high.setAlphaF(0.9);
    QColor lowKilled = low;
    QColor midKilled = mid;
    QColor highKilled = high;
    lowKilled.setAlphaF(0.5);
    midKilled.setAlphaF(0.5);
    highKilled.setAlphaF(0.5);

    m_lowBrush = bandBrush(low, lowKilled, 0.25);
    m_midBrush = bandBrush(mid, midKilled, 0.35);
    m_highBrush = bandBrush(high, highKilled, 0.45);

    low.setAlphaF(0.3);
    mid.setAlphaF(0.3);
    high.setAlphaF(0.3);
    m_lowKilledBrush = killedBrush(low, lowKilled);
    m_midKilledBrush = killedBrush(mid, midKilled);
    m_highKilledBrush = killedBrush(high, highKilled);
}

void QtWaveformRendererFilteredSignal::onResize() {
    // A centred outline of length 100 needs 202 points: the start, 100 upper, the turn at the far
    // end and 100 lower.
    const int points = 2 * std::max(0, m_waveformRenderer->getLength()) + 2;
    for (QPolygonF& polygon : m_polygon) {
        polygon.resize(points);
    }
}

int QtWaveformRendererFilteredSignal::buildPolygon() {
    float lowGain = 1.0f;
    float midGain = 1.0f;
    float highGain = 1.0f;
    // The whole-signal gain is left out because beginPolygonPainting already puts it in the
    // painter's scale; multiplying it in here would apply it twice.
    getGains(nullptr, &lowGain, &midGain, &highGain);
    const float gains[3] = {lowGain, midGain, highGain};
    return traceOutline(m_polygon, gains, bandLevel, kLogger);
}

void QtWaveformRendererFilteredSignal::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    if (!m_waveformRenderer->getTrack()) {
        return;
    }

    beginPolygonPainting(painter);

    // May be 0 while the polygons still hold an earlier frame; drawPolygon then paints nothing,
    // because it gets this count and not the polygon's size.
    const int points = buildPolygon();
    const QBrush* const bandBrushes[3] = {&m_lowBrush, &m_midBrush, &m_highBrush};
    const QBrush* const killedBrushes[3] = {
            &m_lowKilledBrush, &m_midKilledBrush, &m_highKilledBrush};
    const ControlProxy* const kills[3] = {
            m_pLowKillControlObject, m_pMidKillControlObject, m_pHighKillControlObject};
    for (int band = 0; band < 3; ++band) {
        if (killed(kills[band])) {
            // Width 0 makes a cosmetic pen, one pixel wide whatever the transform's vertical
            // scale.
            painter->setPen(QPen(*killedBrushes[band], 0, Qt::SolidLine, Qt::SquareCap,
                    Qt::BevelJoin));
            painter->setBrush(QColor(150, 150, 150, 20));
        } else {
            painter->setPen(QPen(*bandBrushes[band], 0, Qt::SolidLine, Qt::SquareCap,
                    Qt::BevelJoin));
            painter->setBrush(*bandBrushes[band]);
        }
        painter->drawPolygon(m_polygon[band].constData(), points, Qt::OddEvenFill);
    }

    painter->restore();
}
