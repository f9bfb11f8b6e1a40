#include "waveform/widgets/qtwaveformwidget.h"

#include "waveform/renderers/qtwaveformrendererfilteredsignal.h"
#include "waveform/renderers/waveformrenderbackground.h"
#include "waveform/renderers/waveformrenderbeat.h"
#include "waveform/renderers/waveformrendermark.h"
#include "waveform/renderers/waveformrendermarkrange.h"
#include "waveform/renderers/waveformrendererendoftrack.h"
#include "waveform/renderers/waveformrendererpreroll.h"
#include "waveform/sharedglcontext.h"
#include "waveform/widgets/glwaveformwidgetsupport.h"

QtWaveformWidget::QtWaveformWidget(const char* group, QWidget* pParent)
        : QGLWidget(pParent, SharedGLContext::getWidget()),
          WaveformWidgetAbstract(group) {
    addRenderer<WaveformRenderBackground>();
    addRenderer<WaveformRendererEndOfTrack>();
    addRenderer<WaveformRendererPreroll>();
    addRenderer<WaveformRenderMarkRange>();
    addRenderer<QtWaveformRendererFilteredSignal>();
    addRenderer<WaveformRenderBeat>();
    addRenderer<WaveformRenderMark>();
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoBufferSwap(false);
    prepareGLWaveformWidget(this, ContextReport::Log);
    m_initSuccess = init();
}

QtWaveformWidget::~QtWaveformWidget() = default;

tarvo::Duration QtWaveformWidget::render() {
    return paintGLWaveformFrame(this, this);
}

QWidget* QtWaveformWidget::castToQWidget() {
    m_widget = this;
    return m_widget;
}
