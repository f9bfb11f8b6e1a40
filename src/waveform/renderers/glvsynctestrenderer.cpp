/*
 * Clears the widget in a colour that changes with each draw() that finds waveform data: white
 * first, then red, then white again. m_drawCount carries the parity from one frame to the next.
 * Without data, draw() returns before touching it, so the sequence resumes where it stopped.
 */
#include "waveform/renderers/glvsynctestrenderer.h"

#include <QPainter>
#include <qopengl.h>

#include "waveform/renderers/glwaveformlineframe.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

GLVSyncTestRenderer::GLVSyncTestRenderer(WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererSignalBase(pWaveformWidgetRenderer),
          m_drawCount(0) {
}

void GLVSyncTestRenderer::onSetup(const QDomNode& node) {
    Q_UNUSED(node);
}

void GLVSyncTestRenderer::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    glwaveform::VisibleEntries entries;
    if (!glwaveform::visibleEntries(*m_waveformRenderer, &entries)) {
        return;
    }

    painter->beginNativePainting();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    float bottom = 255.0f;
    float top = 0.0f;
    if (m_alignment == Qt::AlignCenter) {
        bottom = -255.0f;
        top = 255.0f;
    } else if (m_alignment == Qt::AlignBottom) {
        bottom = 0.0f;
        top = 255.0f;
    }
    glwaveform::pushMatrices(
            m_orientation, entries.firstIndex, entries.lastIndex, bottom, top, 1.0f);

    const bool odd = m_drawCount % 2 == 1;
    // Only the parity matters; kept small so that it never overflows.
    m_drawCount = odd ? 0 : 1;
    if (odd) {
        glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
        glColor3f(1.0f, 0.0f, 0.0f);
    } else {
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glColor3f(1.0f, 1.0f, 1.0f);
    }
    // This does the filling. A clear is bound by neither the matrices nor the viewport and is not
    // blended, so it replaces the previous frame's colour whatever stretch of the track is
    // showing.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glRectf(0.0f, 0.0f, 1.0f, 1.0f);

    glwaveform::popMatrices();
    painter->endNativePainting();
}
