/*
 * Draws one or two line segments per visible entry pair, with the colour taken from the mix of the
 * bands and the length from their combined magnitude. beginLines() supplies the range, gains and
 * matrices, the segment lambda in draw() does the calculation, and endLines() closes the frame.
 */
#include "waveform/renderers/glwaveformrendererrgb.h"

#include <algorithm>
#include <cmath>
#include <qopengl.h>

#include "waveform/renderers/waveformwidgetrenderer.h"

namespace {

// Brings the combined magnitude back to the range of one band: three bands at 255 give 255 *
// sqrt(3), and this factor makes it 255 again.
const float kInverseSqrt3 = 1.0f / std::sqrt(3.0f);

} // namespace

GLWaveformRendererRGB::GLWaveformRendererRGB(WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : GLWaveformLineLayer(pWaveformWidgetRenderer) {
}

void GLWaveformRendererRGB::onSetup(const QDomNode& node) {
    Q_UNUSED(node);
}

void GLWaveformRendererRGB::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    LineFrame frame;
    if (!beginLines(painter, 1.2f, 1.5, &frame)) {
        return;
    }
    const WaveformData* data = frame.entries.data;
    const bool centre = frame.centre;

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
        // Also guards the divisions below against zero. Returning before either vertex keeps the
        // vertex pairs of GL_LINES intact.
        if (max <= 0.0f) {
            return;
        }
        // Dividing by the largest component brings it to 1: a mix of 50, 100, 25 becomes 0.5, 1,
        // 0.25. Loudness thus shows in the length and not in the brightness.
        glColor4f(red / max, green / max, blue / max, alpha);
        glVertex2f(x, 0.0f);
        // Bands of 30, 40 and 0 have the magnitude 50, which gives a length of about 28.9.
        glVertex2f(x, sign * std::sqrt(lo * lo + mi * mi + hi * hi) * kInverseSqrt3);
    };

    glBegin(GL_LINES);
    for (int i = frame.begin; i < frame.end; i += 2) {
        const WaveformData& left = data[i];
        const WaveformData& right = data[i + 1];
        const float x = static_cast<float>(i);
        if (centre) {
            segment(x,
                    left.filtered.low * frame.lowGain,
                    left.filtered.mid * frame.midGain,
                    left.filtered.high * frame.highGain,
                    1.0f,
                    0.8f);
            segment(x,
                    right.filtered.low * frame.lowGain,
                    right.filtered.mid * frame.midGain,
                    right.filtered.high * frame.highGain,
                    -1.0f,
                    0.8f);
        } else {
            // The maximum is taken band by band. Left with low 100 and mid 20 and right with low
            // 40 and mid 80 combine to 100 and 80, so the line can be longer than either channel's
            // own.
            segment(x,
                    std::max(left.filtered.low, right.filtered.low) * frame.lowGain,
                    std::max(left.filtered.mid, right.filtered.mid) * frame.midGain,
                    std::max(left.filtered.high, right.filtered.high) * frame.highGain,
                    1.0f,
                    0.9f);
        }
    }
    glEnd();

    endLines(painter);
}
