/*
 * Paints the standard layers around WaveformRendererRGB from paintEvent(), which the inherited
 * render() triggers through repaint().
 */
#include "waveform/widgets/rgbwaveformwidget.h"

#include <QPainter>

#include "waveform/renderers/waveformrendererrgb.h"
#include "waveform/widgets/standardlayerstack.h"

RGBWaveformWidget::RGBWaveformWidget(const char* group, QWidget* pParent)
        : QWidget(pParent),
          WaveformWidgetAbstract(group) {
    addStandardLayers<WaveformRendererRGB>(this);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_initSuccess = init();
}

RGBWaveformWidget::~RGBWaveformWidget() = default;

// Has to be called before render(), which does nothing while m_widget is null.
QWidget* RGBWaveformWidget::castToQWidget() {
    m_widget = this;
    return m_widget;
}

void RGBWaveformWidget::paintEvent(QPaintEvent* pEvent) {
    QPainter painter(this);
    draw(&painter, pEvent);
}
