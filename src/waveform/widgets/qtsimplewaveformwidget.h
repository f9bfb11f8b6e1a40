#pragma once

#include <QGLWidget>

#include "waveform/widgets/waveformwidgetabstract.h"

// The scrolling waveform on an OpenGL widget: the whole signal as one
// gradient polygon, painted with QPainter on OpenGL. The factory swaps its
// buffers.
class QtSimpleWaveformWidget : public QGLWidget, public WaveformWidgetAbstract {
    Q_OBJECT
  public:
    QtSimpleWaveformWidget(const char* group, QWidget* pParent);
    ~QtSimpleWaveformWidget() override;

    WaveformWidgetType::Type getType() const override {
        return WaveformWidgetType::QtSimpleWaveform;
    }
    // The time taken to open the painter.
    tarvo::Duration render() override;
    QWidget* castToQWidget() override;
    using WaveformWidgetAbstract::resize;
};
