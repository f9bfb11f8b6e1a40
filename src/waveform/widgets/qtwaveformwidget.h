#pragma once

#include <QGLWidget>

#include "waveform/widgets/waveformwidgetabstract.h"

// The scrolling waveform on an OpenGL widget: the three bands as gradient
// polygons, painted with QPainter on OpenGL. The factory swaps its buffers.
class QtWaveformWidget : public QGLWidget, public WaveformWidgetAbstract {
    Q_OBJECT
  public:
    QtWaveformWidget(const char* group, QWidget* pParent);
    ~QtWaveformWidget() override;

    WaveformWidgetType::Type getType() const override {
        return WaveformWidgetType::QtWaveform;
    }
    // The time taken to open the painter.
    tarvo::Duration render() override;
    QWidget* castToQWidget() override;
    using WaveformWidgetAbstract::resize;
};
