/*
 * Joins the renderer to a Qt widget that is known only after castToQWidget() has stored it.
 */
#include "waveform/widgets/waveformwidgetabstract.h"

#include <QWidget>

WaveformWidgetAbstract::WaveformWidgetAbstract(const char* group)
        : WaveformWidgetRenderer(group),
          m_widget(nullptr),
          m_initSuccess(false) {
}

WaveformWidgetAbstract::~WaveformWidgetAbstract() = default;

void WaveformWidgetAbstract::preRender(VSyncThread* vsyncThread) {
    onPreRender(vsyncThread);
}

tarvo::Duration WaveformWidgetAbstract::render() {
    if (m_widget) {
        // Synchronous: the frame is painted before the swap.
        m_widget->repaint();
    }
    return tarvo::Duration();
}

// Without a widget only the renderer is resized, at ratio 1. The ratio is read after the widget's
// own resize, and width and height are passed on unscaled.
void WaveformWidgetAbstract::resize(int width, int height) {
    float devicePixelRatio = 1.0f;
    if (m_widget) {
        m_widget->resize(width, height);
        devicePixelRatio = static_cast<float>(m_widget->devicePixelRatioF());
    }
    WaveformWidgetRenderer::resize(width, height, devicePixelRatio);
}
