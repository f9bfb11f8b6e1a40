/*
 * Paints the standard layers around WaveformRendererFilteredSignal from paintEvent(), which the
 * inherited render() triggers through repaint().
 */
#include "waveform/widgets/softwarewaveformwidget.h"

#include <QPainter>

#include "waveform/renderers/waveformrendererfilteredsignal.h"
#include "waveform/widgets/standardlayerstack.h"

SoftwareWaveformWidget::SoftwareWaveformWidget(const char* group, QWidget* pParent)
        : QWidget(pParent),
          WaveformWidgetAbstract(group) {
    addStandardLayers<WaveformRendererFilteredSignal>(this);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_initSuccess = init();
}

SoftwareWaveformWidget::~SoftwareWaveformWidget() = default;

QWidget* SoftwareWaveformWidget::castToQWidget() {
    m_widget = this;
    return m_widget;
}

// Also runs when Qt itself asks for a repaint, with pEvent handed on to the layers.
void SoftwareWaveformWidget::paintEvent(QPaintEvent* pEvent) {
    QPainter painter(this);
    draw(&painter, pEvent);
}
