#include "waveform/renderers/qtwaveformrenderersimplesignal.h"

#include <QPainter>
#include <algorithm>

#include "track/track.h"
#include "util/logger.h"
#include "waveform/renderers/waveformcolumnsampler.h"
#include "waveform/renderers/waveformsignalcolors.h"
#include "waveform/renderers/waveformwidgetrenderer.h"
#include "waveform/waveform.h"

namespace {

const tarvo::Logger kLogger("QtWaveformRendererSimpleSignal");

} // namespace

QtWaveformRendererSimpleSignal::QtWaveformRendererSimpleSignal(
        WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererSignalBase(pWaveformWidgetRenderer) {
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
    const TrackPointer pTrack = m_waveformRenderer->getTrack();
    if (!pTrack) {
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
    const bool centred = alignment == static_cast<int>(Qt::AlignCenter);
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

    const ConstWaveformPointer pWaveform = pTrack->getWaveform();
    const int dataSize = pWaveform ? pWaveform->getDataSize() : 0;
    if (dataSize < 2 || !pWaveform->data() || length <= 0) {
        painter->restore();
        return;
    }

    const WaveformColumnSampler sampler(*pWaveform,
            m_waveformRenderer->getFirstDisplayedPosition(),
            m_waveformRenderer->getLastDisplayedPosition(),
            length);
    const int maxPoints = 2 * length + 2;
    m_polygon.clear();
    m_polygon.reserve(maxPoints);
    m_polygon.append(QPointF(0.0, 0.0));

    const int sides = centred ? 2 : 1;
    const bool downward = alignment == Qt::AlignBottom || alignment == Qt::AlignLeft;
    const WaveformData* const data = pWaveform->data();
    const int readable = sampler.readableEntries();
    for (int side = 0; side < sides; ++side) {
        float direction = downward ? -1.0f : 1.0f;
        int x = 0;
        int step = 1;
        if (side == 1) {
            m_polygon.append(QPointF(length, 0.0));
            x = length - 1;
            step = -1;
            direction = -1.0f;
        }
        for (; x >= 0 && x < length; x += step) {
            if (m_polygon.size() > maxPoints && kLogger.debugEnabled()) {
                kLogger.debug() << "OUT OF CONTROL" << maxPoints << dataSize << side
                                << m_polygon.size() << x;
            }
            int start = 0;
            int stop = 0;
            if (!sampler.frames(x, &start, &stop)) {
                m_polygon.append(QPointF(x, 0.0));
                continue;
            }
            unsigned char maxAll = 0;
            for (int i = side + 2 * start; i < readable && i <= side + 2 * stop; i += sides) {
                maxAll = std::max(maxAll, data[i].filtered.all);
            }
            m_polygon.append(QPointF(x, maxAll * direction));
        }
    }
    if (sides == 1) {
        m_polygon.append(QPointF(length, 0.0));
    }

    painter->setPen(m_borderPen);
    painter->setBrush(m_brush);
    painter->drawPolygon(m_polygon.constData(), m_polygon.size(), Qt::OddEvenFill);

    painter->restore();
}
