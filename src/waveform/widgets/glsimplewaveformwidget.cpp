#include "waveform/widgets/glsimplewaveformwidget.h"

#include "waveform/renderers/glwaveformrenderersimplesignal.h"
#include "waveform/renderers/waveformrenderbackground.h"
#include "waveform/renderers/waveformrenderbeat.h"
#include "waveform/renderers/waveformrendermark.h"
#include "waveform/renderers/waveformrendermarkrange.h"
#include "waveform/renderers/waveformrendererendoftrack.h"
#include "waveform/renderers/waveformrendererpreroll.h"
#include "waveform/sharedglcontext.h"
#include "waveform/widgets/glwaveformwidgetsupport.h"

GLSimpleWaveformWidget::GLSimpleWaveformWidget(const char* group, QWidget* pParent)
        : QGLWidget(pParent, SharedGLContext::getWidget()),
          WaveformWidgetAbstract(group) {
    addRenderer<WaveformRenderBackground>();
    addRenderer<WaveformRendererEndOfTrack>();
    addRenderer<WaveformRendererPreroll>();
    addRenderer<WaveformRenderMarkRange>();
    addRenderer<GLWaveformRendererSimpleSignal>();
    addRenderer<WaveformRenderBeat>();
    addRenderer<WaveformRenderMark>();
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoBufferSwap(false);
    prepareGLWaveformWidget(this, ContextReport::Log);
    m_initSuccess = init();
}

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
