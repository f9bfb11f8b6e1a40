/*
 * Works out which waveform entries are visible and sets up OpenGL so that layers can draw with
 * entry indexes and levels as coordinates. beginLines() runs the steps in order: visible entries,
 * native painting, gains, matrices, axis, line style, and finally the range to draw. The derived
 * layer then emits its lines, and endLines() takes down the matrices and the native painting.
 */
#include "waveform/renderers/glwaveformlineframe.h"

#include <QPainter>
#include <algorithm>
#include <qopengl.h>

#include "track/track.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

namespace glwaveform {

bool visibleEntries(const WaveformWidgetRenderer& renderer, VisibleEntries* pEntries) {
    const TrackPointer pTrack = renderer.getTrack();
    if (!pTrack) {
        return false;
    }
    pEntries->waveform = pTrack->getWaveform();
    if (!pEntries->waveform) {
        return false;
    }
    pEntries->dataSize = pEntries->waveform->getDataSize();
    if (pEntries->dataSize < 2 || pEntries->waveform->getTextureSize() < pEntries->dataSize) {
        return false;
    }
    pEntries->data = pEntries->waveform->data();
    if (!pEntries->data) {
        return false;
    }
    const double dataSize = pEntries->dataSize;
    int firstIndex = static_cast<int>(dataSize * renderer.getFirstDisplayedPosition() + 0.5);
    // Entries alternate left and right, so both edges are widened to whole pairs. With 8000
    // entries, position 0.1251 rounds to 1001 and becomes 1000; as the trailing edge, 0.2501
    // rounds to 2001 and becomes 2002.
    firstIndex -= firstIndex % 2;
    int lastIndex = static_cast<int>(dataSize * renderer.getLastDisplayedPosition() + 0.5);
    lastIndex += lastIndex % 2;
    pEntries->firstIndex = firstIndex;
    pEntries->lastIndex = lastIndex;
    return true;
}

void valueRange(Qt::Alignment alignment, float* pBottom, float* pTop) {
    if (alignment == Qt::AlignCenter) {
        *pBottom = -255.0f;
        *pTop = 255.0f;
    } else if (alignment == Qt::AlignBottom || alignment == Qt::AlignRight) {
        *pBottom = 0.0f;
        *pTop = 255.0f;
    } else {
        *pBottom = 255.0f;
        *pTop = 0.0f;
    }
}

void pushProjection(
        Qt::Orientation orientation, double left, double right, double bottom, double top) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    if (orientation == Qt::Vertical) {
        // Time runs down the widget and the left channel to the left.
        glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
        // The calls reach a point in reverse order. The leading edge is at x = -1 after glOrtho(),
        // at x = 1 after the mirroring and at y = 1, the top, after the rotation.
        glScalef(-1.0f, 1.0f, 1.0f);
    }
    glOrtho(left, right, bottom, top, -10.0, 10.0);
}

void pushMatrices(Qt::Orientation orientation,
        int firstIndex,
        int lastIndex,
        float bottom,
        float top,
        float valueScale) {
    pushProjection(orientation, firstIndex, lastIndex, bottom, top);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Scaling about 0 leaves the axis in place.
    glScalef(1.0f, valueScale, 1.0f);
}

// Expects the model view mode that pushMatrices() leaves behind; in another mode the first pop
// would hit the wrong stack.
void popMatrices() {
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}

void drawAxis(int firstIndex, int lastIndex, float width, float r, float g, float b, float a) {
    glLineWidth(width);
    glDisable(GL_LINE_SMOOTH);
    glBegin(GL_LINES);
    glColor4f(r, g, b, a);
    glVertex2f(static_cast<float>(firstIndex), 0.0f);
    glVertex2f(static_cast<float>(lastIndex), 0.0f);
    glEnd();
}

// Levels 100 and 60 give a line from 100 to -60 when centred, otherwise from 0 to 100.
void channelLine(float x, float left, float right, bool centre) {
    if (centre) {
        glVertex2f(x, left);
        glVertex2f(x, -right);
    } else {
        glVertex2f(x, 0.0f);
        glVertex2f(x, std::max(left, right));
    }
}

} // namespace glwaveform

GLWaveformLineLayer::GLWaveformLineLayer(WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererSignalBase(pWaveformWidgetRenderer) {
}

bool GLWaveformLineLayer::beginLines(
        QPainter* painter, float axisWidth, double extraLineWidth, LineFrame* pFrame) {
    // Comes before native painting begins, so a false return leaves the painter untouched.
    if (!glwaveform::visibleEntries(*m_waveformRenderer, &pFrame->entries)) {
        return false;
    }
    const int firstIndex = pFrame->entries.firstIndex;
    const int lastIndex = pFrame->entries.lastIndex;

    painter->beginNativePainting();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    getGains(&pFrame->allGain, &pFrame->lowGain, &pFrame->midGain, &pFrame->highGain);

    float bottom = 0.0f;
    float top = 0.0f;
    glwaveform::valueRange(m_alignment, &bottom, &top);
    glwaveform::pushMatrices(
            m_orientation, firstIndex, lastIndex, bottom, top, pFrame->allGain);

    pFrame->centre = m_alignment == Qt::AlignCenter;
    if (pFrame->centre) {
        glwaveform::drawAxis(firstIndex,
                lastIndex,
                axisWidth,
                static_cast<float>(m_axesColor_r),
                static_cast<float>(m_axesColor_g),
                static_cast<float>(m_axesColor_b),
                static_cast<float>(m_axesColor_a));
    }

    // Set after the axis, since drawAxis() uses its own width and turns smoothing off. At 4 visual
    // samples per pixel and 1.0 extra, lines are 1.25 wide.
    glLineWidth(static_cast<float>(
            1.0 / m_waveformRenderer->getVisualSamplePerPixel() + extraLineWidth));
    glEnable(GL_LINE_SMOOTH);

    // The first index is even, so begin falls on a left channel entry even when clamped to 0. A
    // view wholly outside the data gives an end not above begin, and the layers' loops draw
    // nothing.
    pFrame->begin = std::max(firstIndex, 0);
    // Entries from the completion on are still being written by the
    // analysis.
    pFrame->end = std::min({lastIndex, pFrame->entries.dataSize,
            pFrame->entries.waveform->getCompletion()});
    return true;
}

void GLWaveformLineLayer::endLines(QPainter* painter) {
    glwaveform::popMatrices();
    painter->endNativePainting();
}
