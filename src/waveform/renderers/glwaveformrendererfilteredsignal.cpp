#include "waveform/renderers/glwaveformrendererfilteredsignal.h"

#include <QPainter>
#include <algorithm>
#include <qopengl.h>

#include "waveform/renderers/glwaveformlineframe.h"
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
        : WaveformRendererSignalBase(pWaveformWidgetRenderer) {
}

void GLWaveformRendererFilteredSignal::onSetup(const QDomNode& node) {
    Q_UNUSED(node);
}

void GLWaveformRendererFilteredSignal::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    glwaveform::VisibleEntries entries;
    if (!glwaveform::visibleEntries(*m_waveformRenderer, &entries)) {
        return;
    }
    const WaveformData* data = entries.data;
    const int firstIndex = entries.firstIndex;
    const int lastIndex = entries.lastIndex;

    painter->beginNativePainting();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    float allGain = 1.0f;
    float lowGain = 1.0f;
    float midGain = 1.0f;
    float highGain = 1.0f;
    getGains(&allGain, &lowGain, &midGain, &highGain);

    float bottom = 0.0f;
    float top = 0.0f;
    glwaveform::valueRange(m_alignment, &bottom, &top);
    glwaveform::pushMatrices(m_orientation, firstIndex, lastIndex, bottom, top, allGain);

    const bool centre = m_alignment == Qt::AlignCenter;
    if (centre) {
        glwaveform::drawAxis(firstIndex,
                lastIndex,
                1.0f,
                static_cast<float>(m_axesColor_r),
                static_cast<float>(m_axesColor_g),
                static_cast<float>(m_axesColor_b),
                static_cast<float>(m_axesColor_a));
    }

    const float lineWidth =
            static_cast<float>(1.0 / m_waveformRenderer->getVisualSamplePerPixel() + 1.0);
    glLineWidth(lineWidth);
    glEnable(GL_LINE_SMOOTH);

    const struct {
        unsigned char (*level)(const WaveformData&);
        qreal r, g, b;
        float alpha;
        float gain;
    } bands[] = {
            {lowOf, m_lowColor_r, m_lowColor_g, m_lowColor_b, 0.8f, lowGain},
            {midOf, m_midColor_r, m_midColor_g, m_midColor_b, 0.85f, midGain},
            {highOf, m_highColor_r, m_highColor_g, m_highColor_b, 0.9f, highGain},
    };
    const int begin = std::max(firstIndex, 0);
    const int end = std::min(lastIndex, entries.dataSize);

    glBegin(GL_LINES);
    for (const auto& band : bands) {
        glColor4f(static_cast<float>(band.r),
                static_cast<float>(band.g),
                static_cast<float>(band.b),
                band.alpha);
        for (int i = begin; i < end; i += 2) {
            const float left = band.level(data[i]) * band.gain;
            const float right = band.level(data[i + 1]) * band.gain;
            const float x = static_cast<float>(i);
            if (centre) {
                glVertex2f(x, left);
                glVertex2f(x, -right);
            } else {
                glVertex2f(x, 0.0f);
                glVertex2f(x, std::max(left, right));
            }
        }
    }
    glEnd();

    glwaveform::popMatrices();
    painter->endNativePainting();
}
