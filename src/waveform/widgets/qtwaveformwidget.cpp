/*
 * Puts QtWaveformRendererFilteredSignal in the standard layer stack on a QGLWidget with a shared
 * context, and paints it through QPainter on render().
 */
#include "waveform/widgets/qtwaveformwidget.h"

#include "waveform/renderers/qtwaveformrendererfilteredsignal.h"
#include "waveform/sharedglcontext.h"
#include "waveform/widgets/glwaveformwidgetsupport.h"
#include "waveform/widgets/standardlayerstack.h"

QtWaveformWidget::QtWaveformWidget(const char* group, QWidget* pParent)
        : QGLWidget(pParent, SharedGLContext::getWidget()),
          WaveformWidgetAbstract(group) {
    addStandardLayers<QtWaveformRendererFilteredSignal>(this);
    setAttribute(Qt::WA_NoSystemBackground);
    // Qt erases nothing before a frame, so the layers have to fill the whole widget.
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
