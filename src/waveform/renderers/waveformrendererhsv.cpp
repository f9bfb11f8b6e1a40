/*
 * Draws each frame in one pass. A frame object supplies the pixel columns and the entries under
 * each, the loop reduces them to maxima per channel, and those give the length and colour of one
 * line. Only the whole-signal gain is requested, so equaliser and kill controls do not alter the
 * picture. The axis is painted first, so the signal lines cover it.
 */
#include "waveform/renderers/waveformrendererhsv.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <algorithm>

#include "waveform/renderers/waveformsignalcolors.h"
#include "waveform/renderers/waveformsignalcolumnframe.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

WaveformRendererHSV::WaveformRendererHSV(WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererSignalBase(pWaveformWidgetRenderer) {
}

WaveformRendererHSV::~WaveformRendererHSV() = default;

void WaveformRendererHSV::onSetup(const QDomNode& node) {
    Q_UNUSED(node);
}

void WaveformRendererHSV::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    const SignalColumnFrame frame(painter, *m_waveformRenderer, m_orientation, m_alignment);
    if (!frame.isValid()) {
        return;
    }
    const int length = frame.length();

    float allGain = 1.0f;
    getGains(&allGain, nullptr, nullptr, nullptr);

    qreal hue = 0.0;
    qreal saturation = 0.0;
    qreal value = 0.0;
    // A grey low colour has no hue and yields -1, which setHsvF() accepts as achromatic.
    m_waveformRenderer->getWaveformSignalColors()->getLowColor().getHsvF(
            &hue, &saturation, &value);

    const double visualSamplesPerPixel = m_waveformRenderer->getVisualSamplePerPixel();
    QPen pen;
    pen.setCapStyle(Qt::FlatCap);
    // When an entry is wider than a pixel, the pen widens to close the gaps: 0.25 samples per
    // pixel gives a width of 4.
    pen.setWidth(visualSamplesPerPixel > 0.0
                    ? static_cast<int>(std::max(1.0, 1.0 / visualSamplesPerPixel))
                    : 1);

    const float halfBreadth = frame.halfBreadth();
    const float heightFactor = halfBreadth * allGain / 255.0f;

    painter->setPen(
            QColor::fromRgbF(m_axesColor_r, m_axesColor_g, m_axesColor_b, m_axesColor_a));
    painter->drawLine(0, static_cast<int>(halfBreadth), length, static_cast<int>(halfBreadth));

    QColor color;
    frame.forEachColumn([&](int x, int start, int stop) {
        int maxLow[2] = {0, 0};
        int maxMid[2] = {0, 0};
        int maxHigh[2] = {0, 0};
        int maxAll[2] = {0, 0};
        frame.forEachEntry(start, stop, [&](const WaveformData& entry, int channel) {
            maxLow[channel] = std::max<int>(maxLow[channel], entry.filtered.low);
            maxMid[channel] = std::max<int>(maxMid[channel], entry.filtered.mid);
            maxHigh[channel] = std::max<int>(maxHigh[channel], entry.filtered.high);
            maxAll[channel] = std::max<int>(maxAll[channel], entry.filtered.all);
        });
        if (maxAll[0] == 0 || maxAll[1] == 0) {
            return;
        }

        // The factor 1.2 keeps both shares at or below 1 / 1.2, about 0.83, so saturation and
        // value never reach zero. Lows of 200 and mids of 100 without highs give a total of 360,
        // lo 0.56 and hi 0: full saturation at value 0.44.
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

        painter->drawLine(
                frame.columnLine(x, maxAll[0] * heightFactor, maxAll[1] * heightFactor));
    });
}
