#include "waveform/widgets/softwarewaveformwidget.h"

#include <QPainter>

#include "waveform/renderers/waveformrenderbackground.h"
#include "waveform/renderers/waveformrenderbeat.h"
#include "waveform/renderers/waveformrendermark.h"
#include "waveform/renderers/waveformrendermarkrange.h"
#include "waveform/renderers/waveformrendererendoftrack.h"
#include "waveform/renderers/waveformrendererfilteredsignal.h"
#include "waveform/renderers/waveformrendererpreroll.h"

SoftwareWaveformWidget::SoftwareWaveformWidget(const char* group, QWidget* pParent)
        : QWidget(pParent),
          WaveformWidgetAbstract(group) {
    addRenderer<WaveformRenderBackground>();
    addRenderer<WaveformRendererEndOfTrack>();
    addRenderer<WaveformRendererPreroll>();
    addRenderer<WaveformRenderMarkRange>();
    addRenderer<WaveformRendererFilteredSignal>();
    addRenderer<WaveformRenderBeat>();
    addRenderer<WaveformRenderMark>();
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_initSuccess = init();
}

SoftwareWaveformWidget::~SoftwareWaveformWidget() = default;

QWidget* SoftwareWaveformWidget::castToQWidget() {
    m_widget = this;
    return m_widget;
}

void SoftwareWaveformWidget::paintEvent(QPaintEvent* pEvent) {
    QPainter painter(this);
    draw(&painter, pEvent);
}
