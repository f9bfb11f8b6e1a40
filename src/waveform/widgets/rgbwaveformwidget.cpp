#include "waveform/widgets/rgbwaveformwidget.h"

#include <QPainter>

#include "waveform/renderers/waveformrenderbackground.h"
#include "waveform/renderers/waveformrenderbeat.h"
#include "waveform/renderers/waveformrendermark.h"
#include "waveform/renderers/waveformrendermarkrange.h"
#include "waveform/renderers/waveformrendererendoftrack.h"
#include "waveform/renderers/waveformrendererpreroll.h"
#include "waveform/renderers/waveformrendererrgb.h"

RGBWaveformWidget::RGBWaveformWidget(const char* group, QWidget* pParent)
        : QWidget(pParent),
          WaveformWidgetAbstract(group) {
    addRenderer<WaveformRenderBackground>();
    addRenderer<WaveformRendererEndOfTrack>();
    addRenderer<WaveformRendererPreroll>();
    addRenderer<WaveformRenderMarkRange>();
    addRenderer<WaveformRendererRGB>();
    addRenderer<WaveformRenderBeat>();
    addRenderer<WaveformRenderMark>();
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_initSuccess = init();
}

RGBWaveformWidget::~RGBWaveformWidget() = default;

QWidget* RGBWaveformWidget::castToQWidget() {
    m_widget = this;
    return m_widget;
}

void RGBWaveformWidget::paintEvent(QPaintEvent* pEvent) {
    QPainter painter(this);
    draw(&painter, pEvent);
}
