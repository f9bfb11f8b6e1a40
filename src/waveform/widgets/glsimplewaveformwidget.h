#pragma once

#include <QGLWidget>

#include "waveform/widgets/waveformwidgetabstract.h"

// The scrolling waveform on an OpenGL widget: the whole signal as OpenGL
// lines. The factory swaps its buffers.
class GLSimpleWaveformWidget : public QGLWidget, public WaveformWidgetAbstract {
    Q_OBJECT
  public:
    GLSimpleWaveformWidget(const char* group, QWidget* pParent);
    ~GLSimpleWaveformWidget() override;

    WaveformWidgetType::Type getType() const override {
        return WaveformWidgetType::GLSimpleWaveform;
    }
    // The time taken to open the painter.
    tarvo::Duration render() override;
    QWidget* castToQWidget() override;
    using WaveformWidgetAbstract::resize;
};
