/*
 * Puts QtWaveformRendererSimpleSignal in the standard layer stack on a QGLWidget with a shared
 * context, and paints it through QPainter on render().
 */
#include "waveform/widgets/qtsimplewaveformwidget.h"

#include "waveform/renderers/qtwaveformrenderersimplesignal.h"
#include "waveform/sharedglcontext.h"
#include "waveform/widgets/glwaveformwidgetsupport.h"
#include "waveform/widgets/standardlayerstack.h"

QtSimpleWaveformWidget::QtSimpleWaveformWidget(const char* group, QWidget* pParent)
        : QGLWidget(pParent, SharedGLContext::getWidget()),
          WaveformWidgetAbstract(group) {
    addStandardLayers<QtWaveformRendererSimpleSignal>(this);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoBufferSwap(false);
    prepareGLWaveformWidget(this, ContextReport::Log);
    m_initSuccess = init();
}

// Makes the context current before the base destructors run, the renderer part going first and the
// QGLWidget part after it.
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
