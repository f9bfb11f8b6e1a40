#include "waveform/renderers/waveformrendererrgb.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "waveform/renderers/waveformsignalcolumnframe.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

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
    const SignalColumnFrame frame(painter, *m_waveformRenderer, m_orientation, m_alignment);
    if (!frame.isValid()) {
        return;
    }
    const int length = frame.length();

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

    const float halfBreadth = frame.halfBreadth();
    const float heightFactor = halfBreadth * allGain / kMaxMagnitude;

    painter->setPen(
            QColor::fromRgbF(m_axesColor_r, m_axesColor_g, m_axesColor_b, m_axesColor_a));
    painter->drawLine(QLineF(0, static_cast<int>(halfBreadth),
            length, static_cast<int>(halfBreadth)));

    QColor color;
    frame.forEachColumn([&](int x, int start, int stop) {
        unsigned char maxLow = 0;
        unsigned char maxMid = 0;
        unsigned char maxHigh = 0;
        float maxMagnitudeSquared[2] = {0.0f, 0.0f};
        frame.forEachEntry(start, stop, [&](const WaveformData& entry, int channel) {
            maxLow = std::max(maxLow, entry.filtered.low);
            maxMid = std::max(maxMid, entry.filtered.mid);
            maxHigh = std::max(maxHigh, entry.filtered.high);
            const float low = entry.filtered.low * lowGain;
            const float mid = entry.filtered.mid * midGain;
            const float high = entry.filtered.high * highGain;
            maxMagnitudeSquared[channel] = std::max(
                    maxMagnitudeSquared[channel], low * low + mid * mid + high * high);
        });

        const float lo = maxLow * lowGain;
        const float mi = maxMid * midGain;
        const float hi = maxHigh * highGain;
        const qreal red = m_rgbMidColor_r * mi + m_rgbLowColor_r * lo + m_rgbHighColor_r * hi;
        const qreal green = m_rgbMidColor_g * mi + m_rgbLowColor_g * lo + m_rgbHighColor_g * hi;
        const qreal blue = m_rgbMidColor_b * mi + m_rgbLowColor_b * lo + m_rgbHighColor_b * hi;
        const qreal maxComponent = std::max(red, std::max(green, blue));
        if (!(maxComponent > 0.0)) {
            return;
        }
        color.setRgbF(red / maxComponent, green / maxComponent, blue / maxComponent, 1.0);
        pen.setColor(color);
        painter->setPen(pen);

        const float left = std::sqrt(maxMagnitudeSquared[0]) * heightFactor;
        const float right = std::sqrt(maxMagnitudeSquared[1]) * heightFactor;
        painter->drawLine(QLineF(frame.columnLine(x, left, right)));
    });
}
