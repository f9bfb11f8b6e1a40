#include "waveform/renderers/qtwaveformrendererfilteredsignal.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <algorithm>

#include "control/controlproxy.h"
#include "track/track.h"
#include "util/logger.h"
#include "waveform/renderers/waveformcolumnsampler.h"
#include "waveform/renderers/waveformsignalcolors.h"
#include "waveform/renderers/waveformwidgetrenderer.h"
#include "waveform/waveform.h"

namespace {

const tarvo::Logger kLogger("QtWaveformRendererFilteredSignal");

// A gradient across the breadth of one band, symmetric about its axis.
QLinearGradient bandGradient() {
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

// A kill switch counts as on above 0.1.
bool killed(const ControlProxy* pKill) {
    return pKill && pKill->valid() && pKill->get() > 0.1;
}

} // namespace

QtWaveformRendererFilteredSignal::QtWaveformRendererFilteredSignal(
        WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererSignalBase(pWaveformWidgetRenderer) {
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
    const int points = 2 * std::max(0, m_waveformRenderer->getLength()) + 2;
    for (QPolygonF& polygon : m_polygon) {
        polygon.resize(points);
    }
}

int QtWaveformRendererFilteredSignal::buildPolygon() {
    const TrackPointer pTrack = m_waveformRenderer->getTrack();
    if (!pTrack) {
        return 0;
    }
    const ConstWaveformPointer pWaveform = pTrack->getWaveform();
    if (!pWaveform) {
        return 0;
    }
    const int dataSize = pWaveform->getDataSize();
    if (dataSize < 2 || !pWaveform->data()) {
        return 0;
    }
    const int length = m_waveformRenderer->getLength();
    if (length <= 0) {
        return 0;
    }

    const WaveformColumnSampler sampler(*pWaveform,
            m_waveformRenderer->getFirstDisplayedPosition(),
            m_waveformRenderer->getLastDisplayedPosition(),
            length);

    const int maxPoints = 2 * length + 2;
    for (QPolygonF& polygon : m_polygon) {
        polygon.clear();
        polygon.reserve(maxPoints);
        polygon.append(QPointF(0.0, 0.0));
    }

    float lowGain = 1.0f;
    float midGain = 1.0f;
    float highGain = 1.0f;
    getGains(nullptr, &lowGain, &midGain, &highGain);
    const float gains[3] = {lowGain, midGain, highGain};

    const int alignment = static_cast<int>(m_alignment);
    const int sides = alignment == static_cast<int>(Qt::AlignCenter) ? 2 : 1;
    const bool downward = alignment == Qt::AlignBottom || alignment == Qt::AlignLeft;

    const WaveformData* const data = pWaveform->data();
    const int readable = sampler.readableEntries();
    for (int side = 0; side < sides; ++side) {
        float direction = downward ? -1.0f : 1.0f;
        int x = 0;
        int step = 1;
        if (side == 1) {
            for (QPolygonF& polygon : m_polygon) {
                polygon.append(QPointF(length, 0.0));
            }
            x = length - 1;
            step = -1;
            direction = -1.0f;
        }
        for (; x >= 0 && x < length; x += step) {
            if (m_polygon[0].size() > maxPoints && kLogger.debugEnabled()) {
                kLogger.debug() << "OUT OF CONTROL" << maxPoints << dataSize << side
                                << m_polygon[0].size() << x;
            }
            int start = 0;
            int stop = 0;
            if (!sampler.frames(x, &start, &stop)) {
                for (QPolygonF& polygon : m_polygon) {
                    polygon.append(QPointF(x, 0.0));
                }
                continue;
            }
            unsigned char maxBand[3] = {0, 0, 0};
            for (int i = side + 2 * start; i < readable && i <= side + 2 * stop; i += sides) {
                const WaveformData& entry = data[i];
                maxBand[0] = std::max(maxBand[0], entry.filtered.low);
                maxBand[1] = std::max(maxBand[1], entry.filtered.mid);
                maxBand[2] = std::max(maxBand[2], entry.filtered.high);
            }
            for (int band = 0; band < 3; ++band) {
                m_polygon[band].append(QPointF(x, maxBand[band] * gains[band] * direction));
            }
        }
    }
    if (sides == 1) {
        for (QPolygonF& polygon : m_polygon) {
            polygon.append(QPointF(length, 0.0));
        }
    }
    return m_polygon[0].size();
}

void QtWaveformRendererFilteredSignal::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    if (!m_waveformRenderer->getTrack()) {
        return;
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->resetTransform();
    if (m_orientation == Qt::Vertical) {
        painter->setTransform(QTransform(0, 1, -1, 0, m_waveformRenderer->getWidth(), 0));
    }

    float allGain = 1.0f;
    getGains(&allGain, nullptr, nullptr, nullptr);
    const int length = m_waveformRenderer->getLength();
    const double breadth = m_waveformRenderer->getBreadth();
    const double heightGain = breadth * allGain / 255.0;
    const int alignment = static_cast<int>(m_alignment);
    if (alignment == Qt::AlignLeft || alignment == Qt::AlignBottom) {
        painter->translate(0.0, breadth);
        painter->scale(1.0, heightGain);
    } else if (alignment == Qt::AlignRight || alignment == Qt::AlignTop) {
        painter->translate(0.0, 0.0);
        painter->scale(1.0, heightGain);
    } else {
        painter->translate(0.0, breadth * 0.5);
        painter->scale(1.0, heightGain * 0.5);
        painter->setPen(
                QColor::fromRgbF(m_axesColor_r, m_axesColor_g, m_axesColor_b, m_axesColor_a));
        painter->drawLine(QLineF(0.0, 0.0, length, 0.0));
    }

    const int points = buildPolygon();
    const QBrush* const bandBrushes[3] = {&m_lowBrush, &m_midBrush, &m_highBrush};
    const QBrush* const killedBrushes[3] = {
            &m_lowKilledBrush, &m_midKilledBrush, &m_highKilledBrush};
    const ControlProxy* const kills[3] = {
            m_pLowKillControlObject, m_pMidKillControlObject, m_pHighKillControlObject};
    for (int band = 0; band < 3; ++band) {
        if (killed(kills[band])) {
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
