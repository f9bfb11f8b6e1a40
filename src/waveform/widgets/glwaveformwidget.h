#pragma once

#include <QGLWidget>

#include "waveform/widgets/waveformwidgetabstract.h"

// The scrolling waveform on an OpenGL widget: the three bands as OpenGL
// lines. The factory swaps its buffers.
class GLWaveformWidget : public QGLWidget, public WaveformWidgetAbstract {
    Q_OBJECT
  public:
    GLWaveformWidget(const char* group, QWidget* pParent);
    ~GLWaveformWidget() override;

    WaveformWidgetType::Type getType() const override {
        return WaveformWidgetType::GLFilteredWaveform;
    }
    // The time taken to open the painter.
    tarvo::Duration render() override;
    QWidget* castToQWidget() override;
    using WaveformWidgetAbstract::resize;
};
