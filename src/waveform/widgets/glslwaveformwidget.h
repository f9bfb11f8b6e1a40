#pragma once

#include <QGLWidget>

#include "waveform/widgets/waveformwidgetabstract.h"

class GLSLWaveformRendererSignal;

// The scrolling waveform drawn by fragment shaders from the waveform as a
// texture; the filtered and RGB types differ only in the shader. A right
// double click reloads the shaders.
class GLSLWaveformWidget : public QGLWidget, public WaveformWidgetAbstract {
    Q_OBJECT
  public:
    GLSLWaveformWidget(const char* group, QWidget* pParent, bool rgbRenderer);
    ~GLSLWaveformWidget() override;

    // The time taken to open the painter.
    tarvo::Duration render() override;
    // With the widget's context current.
    void resize(int width, int height) override;
    QWidget* castToQWidget() override;

  protected:
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;

  private:
    GLSLWaveformRendererSignal* m_signalRenderer; // owned by the layer stack
};
