#include "waveform/renderers/glwaveformrendererrgb.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <qopengl.h>

#include "waveform/renderers/glwaveformlineframe.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

namespace {

const float kInverseSqrt3 = 1.0f / std::sqrt(3.0f);

} // namespace

GLWaveformRendererRGB::GLWaveformRendererRGB(WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererSignalBase(pWaveformWidgetRenderer) {
}

void GLWaveformRendererRGB::onSetup(const QDomNode& node) {
    Q_UNUSED(node);
}

void GLWaveformRendererRGB::draw(QPainter* painter, QPaintEvent* event) {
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
                1.2f,
                static_cast<float>(m_axesColor_r),
                static_cast<float>(m_axesColor_g),
                static_cast<float>(m_axesColor_b),
                static_cast<float>(m_axesColor_a));
    }

    glLineWidth(static_cast<float>(1.0 / m_waveformRenderer->getVisualSamplePerPixel() + 1.5));
    glEnable(GL_LINE_SMOOTH);

    const float lowR = static_cast<float>(m_rgbLowColor_r);
    const float lowG = static_cast<float>(m_rgbLowColor_g);
    const float lowB = static_cast<float>(m_rgbLowColor_b);
    const float midR = static_cast<float>(m_rgbMidColor_r);
    const float midG = static_cast<float>(m_rgbMidColor_g);
    const float midB = static_cast<float>(m_rgbMidColor_b);
    const float highR = static_cast<float>(m_rgbHighColor_r);
    const float highG = static_cast<float>(m_rgbHighColor_g);
    const float highB = static_cast<float>(m_rgbHighColor_b);

    // One segment from the axis to the band magnitude (signed), coloured by
    // the band mix; nothing where all three bands are silent.
    const auto segment = [&](float x, float lo, float mi, float hi, float sign, float alpha) {
        const float red = lowR * lo + midR * mi + highR * hi;
        const float green = lowG * lo + midG * mi + highG * hi;
        const float blue = lowB * lo + midB * mi + highB * hi;
        const float max = std::max(red, std::max(green, blue));
        if (max <= 0.0f) {
            return;
        }
        glColor4f(red / max, green / max, blue / max, alpha);
        glVertex2f(x, 0.0f);
        glVertex2f(x, sign * std::sqrt(lo * lo + mi * mi + hi * hi) * kInverseSqrt3);
    };

    const int begin = std::max(firstIndex, 0);
    const int end = std::min(lastIndex, entries.dataSize);

    glBegin(GL_LINES);
    for (int i = begin; i < end; i += 2) {
        const WaveformData& left = data[i];
        const WaveformData& right = data[i + 1];
        const float x = static_cast<float>(i);
        if (centre) {
            segment(x,
                    left.filtered.low * lowGain,
                    left.filtered.mid * midGain,
                    left.filtered.high * highGain,
                    1.0f,
                    0.8f);
            segment(x,
                    right.filtered.low * lowGain,
                    right.filtered.mid * midGain,
                    right.filtered.high * highGain,
                    -1.0f,
                    0.8f);
        } else {
            segment(x,
                    std::max(left.filtered.low, right.filtered.low) * lowGain,
                    std::max(left.filtered.mid, right.filtered.mid) * midGain,
                    std::max(left.filtered.high, right.filtered.high) * highGain,
                    1.0f,
                    0.9f);
        }
    }
    glEnd();

    glwaveform::popMatrices();
    painter->endNativePainting();
}
