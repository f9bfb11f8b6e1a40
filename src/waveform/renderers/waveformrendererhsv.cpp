#include "waveform/renderers/waveformrendererhsv.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <algorithm>

#include "track/track.h"
#include "waveform/renderers/waveformcolumnsampler.h"
#include "waveform/renderers/waveformsignalcolors.h"
#include "waveform/renderers/waveformwidgetrenderer.h"
#include "waveform/waveform.h"

WaveformRendererHSV::WaveformRendererHSV(WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererSignalBase(pWaveformWidgetRenderer) {
}

WaveformRendererHSV::~WaveformRendererHSV() = default;

void WaveformRendererHSV::onSetup(const QDomNode& node) {
    Q_UNUSED(node);
}

void WaveformRendererHSV::draw(QPainter* painter, QPaintEvent* event) {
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
    getGains(&allGain, nullptr, nullptr, nullptr);

    qreal hue = 0.0;
    qreal saturation = 0.0;
    qreal value = 0.0;
    m_waveformRenderer->getWaveformSignalColors()->getLowColor().getHsvF(
            &hue, &saturation, &value);

    const double visualSamplesPerPixel = m_waveformRenderer->getVisualSamplePerPixel();
    QPen pen;
    pen.setCapStyle(Qt::FlatCap);
    pen.setWidth(visualSamplesPerPixel > 0.0
                    ? static_cast<int>(std::max(1.0, 1.0 / visualSamplesPerPixel))
                    : 1);

    const int breadth = m_waveformRenderer->getBreadth();
    const float halfBreadth = static_cast<float>(breadth) * 0.5f;
    const float heightFactor = halfBreadth * allGain / 255.0f;
    const int alignment = static_cast<int>(m_alignment);
    const bool fromTop = alignment == Qt::AlignTop || alignment == Qt::AlignLeft;
    const bool fromBottom = alignment == Qt::AlignBottom || alignment == Qt::AlignRight;

    painter->setPen(
            QColor::fromRgbF(m_axesColor_r, m_axesColor_g, m_axesColor_b, m_axesColor_a));
    painter->drawLine(0, static_cast<int>(halfBreadth), length, static_cast<int>(halfBreadth));

    const WaveformData* const data = pWaveform->data();
    const int readable = sampler.readableEntries();
    QColor color;
    for (int x = 0; x < length; ++x) {
        int start = 0;
        int stop = 0;
        if (!sampler.frames(x, &start, &stop)) {
            continue;
        }
        int maxLow[2] = {0, 0};
        int maxMid[2] = {0, 0};
        int maxHigh[2] = {0, 0};
        int maxAll[2] = {0, 0};
        for (int frame = start; frame < stop && 2 * frame + 1 < readable; ++frame) {
            for (int channel = 0; channel < 2; ++channel) {
                const WaveformData& entry = data[2 * frame + channel];
                maxLow[channel] = std::max<int>(maxLow[channel], entry.filtered.low);
                maxMid[channel] = std::max<int>(maxMid[channel], entry.filtered.mid);
                maxHigh[channel] = std::max<int>(maxHigh[channel], entry.filtered.high);
                maxAll[channel] = std::max<int>(maxAll[channel], entry.filtered.all);
            }
        }
        if (maxAll[0] == 0 || maxAll[1] == 0) {
            continue;
        }

        const float total = static_cast<float>(
                (maxMid[0] + maxMid[1] + maxHigh[1] + maxHigh[0] + maxLow[1] + maxLow[0]) *
                1.2);
        float lo = 0.0f;
        float hi = 0.0f;
        if (total > 0.0f) {
            lo = (maxLow[1] + maxLow[0]) / total;
            hi = (maxHigh[0] + maxHigh[1]) / total;
        }
        color.setHsvF(hue, 1.0 - hi, 1.0 - lo, 1.0);
        pen.setColor(color);
        painter->setPen(pen);

        if (fromTop) {
            const int h = static_cast<int>(std::max(maxAll[0], maxAll[1]) * heightFactor);
            painter->drawLine(x, 0, x, h);
        } else if (fromBottom) {
            const int h = static_cast<int>(std::max(maxAll[0], maxAll[1]) * heightFactor);
            painter->drawLine(x, breadth, x, breadth - h);
        } else {
            painter->drawLine(x,
                    static_cast<int>(halfBreadth - maxAll[0] * heightFactor),
                    x,
                    static_cast<int>(halfBreadth + maxAll[1] * heightFactor));
        }
    }

    painter->restore();
}
