/*
 * Puts GLWaveformRendererSimpleSignal in the middle of the standard layer stack on a QGLWidget
 * with a shared context, and paints the stack when render() is called.
 */
#include "waveform/widgets/glsimplewaveformwidget.h"

#include "waveform/renderers/glwaveformrenderersimplesignal.h"
#include "waveform/sharedglcontext.h"
#include "waveform/widgets/glwaveformwidgetsupport.h"
#include "waveform/widgets/standardlayerstack.h"

GLSimpleWaveformWidget::GLSimpleWaveformWidget(const char* group, QWidget* pParent)
        : QGLWidget(pParent, SharedGLContext::getWidget()),
          WaveformWidgetAbstract(group) {
    addStandardLayers<GLWaveformRendererSimpleSignal>(this);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoBufferSwap(false);
    prepareGLWaveformWidget(this, ContextReport::Log);
    m_initSuccess = init();
}

// This body runs before the base destructors, so the renderer part is torn down with the widget's
// context current and the QGLWidget part still alive.
GLSimpleWaveformWidget::~GLSimpleWaveformWidget() {
    makeContextCurrent(this);
}

tarvo::Duration GLSimpleWaveformWidget::render() {
    return paintGLWaveformFrame(this, this);
}

QWidget* GLSimpleWaveformWidget::castToQWidget() {
    m_widget = this;
    return m_widget;
}
