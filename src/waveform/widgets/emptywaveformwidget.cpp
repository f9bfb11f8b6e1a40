/*
 * Paints through the inherited draw() from paintEvent() alone, with the background as the one
 * renderer added here.
 */
#include "waveform/widgets/emptywaveformwidget.h"

#include <QPainter>

#include "waveform/renderers/waveformrenderbackground.h"

EmptyWaveformWidget::EmptyWaveformWidget(const char* group, QWidget* pParent)
        : QWidget(pParent),
          WaveformWidgetAbstract(group) {
    addRenderer<WaveformRenderBackground>();
    // With both attributes Qt erases nothing beforehand, so painting must cover every pixel.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_initSuccess = init();
}

EmptyWaveformWidget::~EmptyWaveformWidget() = default;

tarvo::Duration EmptyWaveformWidget::render() {
    return tarvo::Duration();
}

QWidget* EmptyWaveformWidget::castToQWidget() {
    // The constructor here does not assign m_widget; this call does.
    m_widget = this;
    return m_widget;
}

void EmptyWaveformWidget::paintEvent(QPaintEvent* pEvent) {
    QPainter painter(this);
    draw(&painter, pEvent);
}
