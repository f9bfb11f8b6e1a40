/*
 * Stacks the standard layers around GLWaveformRendererRGB on a QGLWidget whose context shares with
 * the SharedGLContext widget, then paints that stack through QPainter on render().
 */
#include "waveform/widgets/glrgbwaveformwidget.h"

#include "waveform/renderers/glwaveformrendererrgb.h"
#include "waveform/sharedglcontext.h"
#include "waveform/widgets/glwaveformwidgetsupport.h"
#include "waveform/widgets/standardlayerstack.h"

GLRGBWaveformWidget::GLRGBWaveformWidget(const char* group, QWidget* pParent)
        : QGLWidget(pParent, SharedGLContext::getWidget()),
          WaveformWidgetAbstract(group) {
    addStandardLayers<GLWaveformRendererRGB>(this);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Otherwise ending the painter would swap this widget's buffers at once.
    setAutoBufferSwap(false);
    prepareGLWaveformWidget(this, ContextReport::Log);
    // Runs last, with the layers added and the context current.
    m_initSuccess = init();
}

GLRGBWaveformWidget::~GLRGBWaveformWidget() = default;

tarvo::Duration GLRGBWaveformWidget::render() {
    return paintGLWaveformFrame(this, this);
}

QWidget* GLRGBWaveformWidget::castToQWidget() {
    m_widget = this;
    return m_widget;
}
