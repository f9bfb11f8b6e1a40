/*
 * Draws the frame's waveform entries as one batch of GL_LINES between the base's beginLines and
 * endLines, taking range, data pointer and centring from the LineFrame that beginLines fills.
 */
#include "waveform/renderers/glwaveformrenderersimplesignal.h"

#include <qopengl.h>

#include "waveform/renderers/waveformwidgetrenderer.h"

GLWaveformRendererSimpleSignal::GLWaveformRendererSimpleSignal(
        WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : GLWaveformLineLayer(pWaveformWidgetRenderer) {
}

void GLWaveformRendererSimpleSignal::onSetup(const QDomNode& node) {
    Q_UNUSED(node);
}

void GLWaveformRendererSimpleSignal::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    LineFrame frame;
    if (!beginLines(painter, 1.0f, 1.0, &frame)) {
        return;
    }
    const WaveformData* data = frame.entries.data;
    const bool centre = frame.centre;

    glBegin(GL_LINES);
    glColor4f(static_cast<float>(m_signalColor_r),
            static_cast<float>(m_signalColor_g),
            static_cast<float>(m_signalColor_b),
            centre ? 0.9f : 0.8f);
    // Entries lie in left/right pairs, so i has to stay on a left entry: begin 10 and end 14 give
    // lines at x = 10 and 12, reading entries 10 to 13.
    for (int i = frame.begin; i < frame.end; i += 2) {
        const float left = data[i].filtered.all;
        const float right = data[i + 1].filtered.all;
        glwaveform::channelLine(static_cast<float>(i), left, right, centre);
    }
    glEnd();

    endLines(painter);
}
