#pragma once

#include "waveform/widgets/glslwaveformwidget.h"

// The shader-drawn waveform: the bands mixed into one colour.
class GLSLRGBWaveformWidget : public GLSLWaveformWidget {
    Q_OBJECT
  public:
    GLSLRGBWaveformWidget(const char* group, QWidget* pParent);
    ~GLSLRGBWaveformWidget() override;

    WaveformWidgetType::Type getType() const override {
        return WaveformWidgetType::GLSLRGBWaveform;
    }
};
