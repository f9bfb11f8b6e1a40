/*
 * Draws the visible entry pairs three times over, once per band, in a single glBegin() block
 * between beginLines() and endLines(). The table in draw() ties a band to its level reader,
 * colour, alpha and gain. Its order is the painting order, so high ends up over mid and mid over
 * low.
 */
#include "waveform/renderers/glwaveformrendererfilteredsignal.h"

#include <qopengl.h>

#include "waveform/renderers/waveformwidgetrenderer.h"

namespace {

unsigned char lowOf(const WaveformData& data) {
    return data.filtered.low;
}
unsigned char midOf(const WaveformData& data) {
    return data.filtered.mid;
}
unsigned char highOf(const WaveformData& data) {
    return data.filtered.high;
}

} // namespace

GLWaveformRendererFilteredSignal::GLWaveformRendererFilteredSignal(
        WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : GLWaveformLineLayer(pWaveformWidgetRenderer) {
}

void GLWaveformRendererFilteredSignal::onSetup(const QDomNode& node) {
    Q_UNUSED(node);
}

void GLWaveformRendererFilteredSignal::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    LineFrame frame;
    if (!beginLines(painter, 1.0f, 1.0, &frame)) {
        return;
    }
    const WaveformData* data = frame.entries.data;
    const bool centre = frame.centre;

    const struct {
        unsigned char (*level)(const WaveformData&);
        qreal r, g, b;
        float alpha;
        float gain;
    } bands[] = {
            {lowOf, m_lowColor_r, m_lowColor_g, m_lowColor_b, 0.8f, frame.lowGain},
            {midOf, m_midColor_r, m_midColor_g, m_midColor_b, 0.85f, frame.midGain},
            {highOf, m_highColor_r, m_highColor_g, m_highColor_b, 0.9f, frame.highGain},
    };
    glBegin(GL_LINES);
    for (const auto& band : bands) {
        glColor4f(static_cast<float>(band.r),
                static_cast<float>(band.g),
                static_cast<float>(band.b),
                band.alpha);
        for (int i = frame.begin; i < frame.end; i += 2) {
            // The band gain alone is applied here: level 100 with gain 1.5 gives 150. The
            // whole-signal gain is already in the model view matrix, and multiplying by it again
            // would count it twice.
            const float left = band.level(data[i]) * band.gain;
            const float right = band.level(data[i + 1]) * band.gain;
            glwaveform::channelLine(static_cast<float>(i), left, right, centre);
        }
    }
    glEnd();

    endLines(painter);
}
