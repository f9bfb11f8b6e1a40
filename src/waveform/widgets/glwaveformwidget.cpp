/*
 * Wraps GLWaveformRendererFilteredSignal in the standard layer stack on a QGLWidget with a shared
 * context, and paints the stack on render().
 */
#include "waveform/widgets/glwaveformwidget.h"

#include "waveform/renderers/glwaveformrendererfilteredsignal.h"
#include "waveform/sharedglcontext.h"
#include "waveform/widgets/glwaveformwidgetsupport.h"
#include "waveform/widgets/standardlayerstack.h"

GLWaveformWidget::GLWaveformWidget(const char* group, QWidget* pParent)
        : QGLWidget(pParent, SharedGLContext::getWidget()),
          WaveformWidgetAbstract(group) {
    addStandardLayers<GLWaveformRendererFilteredSignal>(this);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoBufferSwap(false);
    prepareGLWaveformWidget(this, ContextReport::Log);
    m_initSuccess = init();
}

GLWaveformWidget::~GLWaveformWidget() = default;

tarvo::Duration GLWaveformWidget::render() {
    // The same object is passed twice, once as the QGLWidget to paint on and once as the renderer
    // that owns the layers.
    return paintGLWaveformFrame(this, this);
}

QWidget* GLWaveformWidget::castToQWidget() {
    m_widget = this;
    return m_widget;
}
