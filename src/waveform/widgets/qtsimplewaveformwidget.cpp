#include "waveform/widgets/qtsimplewaveformwidget.h"

#include "waveform/renderers/qtwaveformrenderersimplesignal.h"
#include "waveform/renderers/waveformrenderbackground.h"
#include "waveform/renderers/waveformrenderbeat.h"
#include "waveform/renderers/waveformrendermark.h"
#include "waveform/renderers/waveformrendermarkrange.h"
#include "waveform/renderers/waveformrendererendoftrack.h"
#include "waveform/renderers/waveformrendererpreroll.h"
#include "waveform/sharedglcontext.h"
#include "waveform/widgets/glwaveformwidgetsupport.h"

QtSimpleWaveformWidget::QtSimpleWaveformWidget(const char* group, QWidget* pParent)
        : QGLWidget(pParent, SharedGLContext::getWidget()),
          WaveformWidgetAbstract(group) {
    addRenderer<WaveformRenderBackground>();
    addRenderer<WaveformRendererEndOfTrack>();
    addRenderer<WaveformRendererPreroll>();
    addRenderer<WaveformRenderMarkRange>();
    addRenderer<QtWaveformRendererSimpleSignal>();
    addRenderer<WaveformRenderBeat>();
    addRenderer<WaveformRenderMark>();
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoBufferSwap(false);
    prepareGLWaveformWidget(this, ContextReport::Log);
    m_initSuccess = init();
}

QtSimpleWaveformWidget::~QtSimpleWaveformWidget() {
    makeContextCurrent(this);
}

tarvo::Duration QtSimpleWaveformWidget::render() {
    return paintGLWaveformFrame(this, this);
}

QWidget* QtSimpleWaveformWidget::castToQWidget() {
    m_widget = this;
    return m_widget;
}
