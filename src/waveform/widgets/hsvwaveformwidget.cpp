#include "waveform/widgets/hsvwaveformwidget.h"

#include <QPainter>

#include "waveform/renderers/waveformrenderbackground.h"
#include "waveform/renderers/waveformrenderbeat.h"
#include "waveform/renderers/waveformrendermark.h"
#include "waveform/renderers/waveformrendermarkrange.h"
#include "waveform/renderers/waveformrendererendoftrack.h"
#include "waveform/renderers/waveformrendererhsv.h"
#include "waveform/renderers/waveformrendererpreroll.h"

HSVWaveformWidget::HSVWaveformWidget(const char* group, QWidget* pParent)
        : QWidget(pParent),
          WaveformWidgetAbstract(group) {
    addRenderer<WaveformRenderBackground>();
    addRenderer<WaveformRendererEndOfTrack>();
    addRenderer<WaveformRendererPreroll>();
    addRenderer<WaveformRenderMarkRange>();
    addRenderer<WaveformRendererHSV>();
    addRenderer<WaveformRenderBeat>();
    addRenderer<WaveformRenderMark>();
    setAttribute(Qt::WA_NoSystemBackground);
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
