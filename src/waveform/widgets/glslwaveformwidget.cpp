/*
 * Builds the layer stack for shader drawing on a QGLWidget with a shared context, and keeps a
 * pointer to the signal layer for later debug clicks. Resizing, teardown and the debug click first
 * make the widget's context current, because they reach layers that hold OpenGL resources. Frames
 * go through the shared QPainter helper.
 */
#include "waveform/widgets/glslwaveformwidget.h"

#include <QMouseEvent>

#include "waveform/renderers/glslwaveformrendererfilteredsignal.h"
#include "waveform/renderers/glslwaveformrendererrgbsignal.h"
#include "waveform/renderers/waveformrenderbackground.h"
#include "waveform/renderers/waveformrenderbeat.h"
#include "waveform/renderers/waveformrendererendoftrack.h"
#include "waveform/renderers/waveformrendererpreroll.h"
#include "waveform/renderers/waveformrendermark.h"
#include "waveform/renderers/waveformrendermarkrange.h"
#include "waveform/sharedglcontext.h"
#include "waveform/widgets/glwaveformwidgetsupport.h"

GLSLWaveformWidget::GLSLWaveformWidget(const char* group, QWidget* pParent, bool rgbRenderer)
        : QGLWidget(pParent, SharedGLContext::getWidget()),
          WaveformWidgetAbstract(group),
          m_signalRenderer(nullptr) {
    // The same order as addStandardLayers, spelled out because that helper does not return the
    // signal layer, which m_signalRenderer needs.
    addRenderer<WaveformRenderBackground>();
    addRenderer<WaveformRendererEndOfTrack>();
    addRenderer<WaveformRendererPreroll>();
    addRenderer<WaveformRenderMarkRange>();
    if (rgbRenderer) {
        m_signalRenderer = addRenderer<GLSLWaveformRendererRGBSignal>();
    } else {
        m_signalRenderer = addRenderer<GLSLWaveformRendererFilteredSignal>();
    }
    addRenderer<WaveformRenderBeat>();
    addRenderer<WaveformRenderMark>();
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Keeps the end of painting from swapping the buffers.
    setAutoBufferSwap(false);
    prepareGLWaveformWidget(this, ContextReport::Log);
    m_initSuccess = init();
}

GLSLWaveformWidget::~GLSLWaveformWidget() {
    // The shader layer frees its textures and buffers in this context.
    makeCurrent();
}

tarvo::Duration GLSLWaveformWidget::render() {
    return paintGLWaveformFrame(this, this);
}

void GLSLWaveformWidget::resize(int width, int height) {
    makeCurrent();
    WaveformWidgetAbstract::resize(width, height);
}

// m_widget stays null until this is called, and isValid() is false until then.
QWidget* GLSLWaveformWidget::castToQWidget() {
    m_widget = this;
    return m_widget;
}

void GLSLWaveformWidget::mouseDoubleClickEvent(QMouseEvent* pEvent) {
    // Other buttons are ignored here.
    if (pEvent->button() == Qt::RightButton) {
        makeCurrent();
        m_signalRenderer->debugClick();
    }
}
