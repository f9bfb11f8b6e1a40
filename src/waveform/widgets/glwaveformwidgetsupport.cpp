/*
 * Helpers for the OpenGL widgets: one leaves the context current before init(), one switches
 * context only when needed, and one paints a frame and times the opening of its painter.
 */
#include "waveform/widgets/glwaveformwidgetsupport.h"

#include <QGLContext>
#include <QGLWidget>
#include <QPainter>

#include "util/logger.h"
#include "util/performancetimer.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

namespace {

const tarvo::Logger kLogger("GLWaveformWidget");

} // namespace

void prepareGLWaveformWidget(QGLWidget* pWidget, ContextReport report) {
    const QGLContext* pContext = pWidget->context();
    if (report == ContextReport::Log) {
        kLogger.debug() << "Created QGLWidget. Context"
                        << "Valid:" << (pContext && pContext->isValid())
                        << "Sharing:" << (pContext && pContext->isSharing());
    }
    makeContextCurrent(pWidget);
}

void makeContextCurrent(QGLWidget* pWidget) {
    // Skips a needless makeCurrent() when the context is already the current one.
    if (QGLContext::currentContext() != pWidget->context()) {
        pWidget->makeCurrent();
    }
}

tarvo::Duration paintGLWaveformFrame(QGLWidget* pWidget, WaveformWidgetRenderer* pRenderer) {
    PerformanceTimer timer;
    timer.start();
    QPainter painter(pWidget);
    // Taken before draw(), so the result leaves out the time spent on the layers.
    const tarvo::Duration openingTime = timer.restart();
    // No paint event exists here, so the layers get null for it.
    pRenderer->draw(&painter, nullptr);
    painter.end();
    return openingTime;
}
