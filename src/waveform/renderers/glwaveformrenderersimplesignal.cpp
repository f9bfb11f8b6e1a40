#include "waveform/renderers/glwaveformrenderersimplesignal.h"

#include <QPainter>
#include <algorithm>
#include <qopengl.h>

#include "waveform/renderers/glwaveformlineframe.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

GLWaveformRendererSimpleSignal::GLWaveformRendererSimpleSignal(
        WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererSignalBase(pWaveformWidgetRenderer) {
}

void GLWaveformRendererSimpleSignal::onSetup(const QDomNode& node) {
    Q_UNUSED(node);
}

void GLWaveformRendererSimpleSignal::draw(QPainter* painter, QPaintEvent* event) {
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
    getGains(&allGain, nullptr, nullptr, nullptr);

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

    glLineWidth(static_cast<float>(1.0 / m_waveformRenderer->getVisualSamplePerPixel() + 1.0));
    glEnable(GL_LINE_SMOOTH);

    const int begin = std::max(firstIndex, 0);
    const int end = std::min(lastIndex, entries.dataSize);

    glBegin(GL_LINES);
    glColor4f(static_cast<float>(m_signalColor_r),
            static_cast<float>(m_signalColor_g),
            static_cast<float>(m_signalColor_b),
            centre ? 0.9f : 0.8f);
    for (int i = begin; i < end; i += 2) {
        const float left = data[i].filtered.all;
        const float right = data[i + 1].filtered.all;
        const float x = static_cast<float>(i);
        if (centre) {
            glVertex2f(x, left);
            glVertex2f(x, -right);
        } else {
            glVertex2f(x, 0.0f);
            glVertex2f(x, std::max(left, right));
        }
    }
    glEnd();

    glwaveform::popMatrices();
    painter->endNativePainting();
}
