#pragma once

#include <QGLWidget>

#include "waveform/widgets/waveformwidgetabstract.h"

// The scrolling waveform on an OpenGL widget: the bands mixed into one
// colour per OpenGL line. The factory swaps its buffers.
class GLRGBWaveformWidget : public QGLWidget, public WaveformWidgetAbstract {
    Q_OBJECT
  public:
    GLRGBWaveformWidget(const char* group, QWidget* pParent);
    ~GLRGBWaveformWidget() override;

    WaveformWidgetType::Type getType() const override {
        return WaveformWidgetType::GLRGBWaveform;
    }
    // The time taken to open the painter.
    tarvo::Duration render() override;
    QWidget* castToQWidget() override;
    using WaveformWidgetAbstract::resize;
};
