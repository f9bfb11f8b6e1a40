#include "waveform/renderers/waveformrendererrgb.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "track/track.h"
#include "waveform/renderers/waveformcolumnsampler.h"
#include "waveform/renderers/waveformwidgetrenderer.h"
#include "waveform/waveform.h"

namespace {

// 255 × sqrt(3): the magnitude of three full bands.
const float kMaxMagnitude = std::sqrt(195075.0f);

} // namespace

WaveformRendererRGB::WaveformRendererRGB(WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererSignalBase(pWaveformWidgetRenderer) {
}

WaveformRendererRGB::~WaveformRendererRGB() = default;

void WaveformRendererRGB::onSetup(const QDomNode& node) {
    Q_UNUSED(node);
}

void WaveformRendererRGB::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    const TrackPointer pTrack = m_waveformRenderer->getTrack();
    if (!pTrack) {
        return;
    }
    const ConstWaveformPointer pWaveform = pTrack->getWaveform();
    if (!pWaveform || pWaveform->getDataSize() < 2 || !pWaveform->data()) {
        return;
    }
    const int length = m_waveformRenderer->getLength();
    if (length <= 0) {
        return;
    }

    painter->save();
    painter->setRenderHints(QPainter::Antialiasing, false);
    painter->setRenderHints(QPainter::SmoothPixmapTransform, false);
    painter->setWorldMatrixEnabled(false);
    painter->resetTransform();
    if (m_orientation == Qt::Vertical) {
        painter->setTransform(QTransform(0, 1, 1, 0, 0, 0));
    }

    const WaveformColumnSampler sampler(*pWaveform,
            m_waveformRenderer->getFirstDisplayedPosition(),
            m_waveformRenderer->getLastDisplayedPosition(),
            length);

    float allGain = 1.0f;
    float lowGain = 1.0f;
    float midGain = 1.0f;
    float highGain = 1.0f;
    getGains(&allGain, &lowGain, &midGain, &highGain);

    const double visualSamplesPerPixel = m_waveformRenderer->getVisualSamplePerPixel();
    QPen pen;
    pen.setCapStyle(Qt::FlatCap);
    pen.setWidthF(visualSamplesPerPixel > 0.0 ? std::max(1.0, 1.0 / visualSamplesPerPixel)
                                              : 1.0);

    const int breadth = m_waveformRenderer->getBreadth();
    const float halfBreadth = static_cast<float>(breadth) * 0.5f;
    const float heightFactor = halfBreadth * allGain / kMaxMagnitude;
    const int alignment = static_cast<int>(m_alignment);
    const bool fromTop = alignment == Qt::AlignTop || alignment == Qt::AlignLeft;
    const bool fromBottom = alignment == Qt::AlignBottom || alignment == Qt::AlignRight;

    painter->setPen(
            QColor::fromRgbF(m_axesColor_r, m_axesColor_g, m_axesColor_b, m_axesColor_a));
    painter->drawLine(QLineF(0, static_cast<int>(halfBreadth),
            length, static_cast<int>(halfBreadth)));

    const WaveformData* const data = pWaveform->data();
    const int readable = sampler.readableEntries();
    QColor color;
    for (int x = 0; x < length; ++x) {
        int start = 0;
        int stop = 0;
        if (!sampler.frames(x, &start, &stop)) {
            continue;
        }
        unsigned char maxLow = 0;
        unsigned char maxMid = 0;
        unsigned char maxHigh = 0;
        float maxMagnitudeSquared[2] = {0.0f, 0.0f};
        for (int frame = start; frame < stop && 2 * frame + 1 < readable; ++frame) {
            for (int channel = 0; channel < 2; ++channel) {
                const WaveformData& entry = data[2 * frame + channel];
                maxLow = std::max(maxLow, entry.filtered.low);
                maxMid = std::max(maxMid, entry.filtered.mid);
                maxHigh = std::max(maxHigh, entry.filtered.high);
                const float low = entry.filtered.low * lowGain;
                const float mid = entry.filtered.mid * midGain;
                const float high = entry.filtered.high * highGain;
                maxMagnitudeSquared[channel] = std::max(
                        maxMagnitudeSquared[channel], low * low + mid * mid + high * high);
            }
        }

        const float lo = maxLow * lowGain;
        const float mi = maxMid * midGain;
        const float hi = maxHigh * highGain;
        const qreal red = m_rgbMidColor_r * mi + m_rgbLowColor_r * lo + m_rgbHighColor_r * hi;
        const qreal green = m_rgbMidColor_g * mi + m_rgbLowColor_g * lo + m_rgbHighColor_g * hi;
        const qreal blue = m_rgbMidColor_b * mi + m_rgbLowColor_b * lo + m_rgbHighColor_b * hi;
        const qreal maxComponent = std::max(red, std::max(green, blue));
        if (!(maxComponent > 0.0)) {
            continue;
        }
        color.setRgbF(red / maxComponent, green / maxComponent, blue / maxComponent, 1.0);
        pen.setColor(color);
        painter->setPen(pen);

        const float left = std::sqrt(maxMagnitudeSquared[0]) * heightFactor;
        const float right = std::sqrt(maxMagnitudeSquared[1]) * heightFactor;
        if (fromTop) {
            painter->drawLine(QLineF(x, 0, x, static_cast<int>(std::max(left, right))));
        } else if (fromBottom) {
            painter->drawLine(QLineF(
                    x, breadth, x, breadth - static_cast<int>(std::max(left, right))));
        } else {
            painter->drawLine(QLineF(x, static_cast<int>(halfBreadth - left),
                    x, static_cast<int>(right + halfBreadth)));
        }
    }

    painter->restore();
}
