/*
 * Paints the standard layers around WaveformRendererHSV from paintEvent(), which the inherited
 * render() triggers through repaint().
 */
#include "waveform/widgets/hsvwaveformwidget.h"

#include <QPainter>

#include "waveform/renderers/waveformrendererhsv.h"
#include "waveform/widgets/standardlayerstack.h"

HSVWaveformWidget::HSVWaveformWidget(const char* group, QWidget* pParent)
        : QWidget(pParent),
          WaveformWidgetAbstract(group) {
    addStandardLayers<WaveformRendererHSV>(this);
    setAttribute(Qt::WA_NoSystemBackground);
    // Qt does not clear the area before painting, so the layers must cover it, starting with the
    // background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_initSuccess = init();
}

HSVWaveformWidget::~HSVWaveformWidget() = default;

QWidget* HSVWaveformWidget::castToQWidget() {
    m_widget = this;
    return m_widget;
}

void HSVWaveformWidget::paintEvent(QPaintEvent* pEvent) {
    QPainter painter(this);
    draw(&painter, pEvent);
}
