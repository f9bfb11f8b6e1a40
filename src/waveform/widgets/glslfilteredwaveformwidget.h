/*
 * Declares a GLSLWaveformWidget that differs from its base only in the signal layer picked at
 * construction and the type reported.
 */
#pragma once

#include "waveform/widgets/glslwaveformwidget.h"

// The shader-drawn waveform: the three bands.
class GLSLFilteredWaveformWidget : public GLSLWaveformWidget {
    Q_OBJECT
  public:
    GLSLFilteredWaveformWidget(const char* group, QWidget* pParent);
    ~GLSLFilteredWaveformWidget() override;

    WaveformWidgetType::Type getType() const override {
        return WaveformWidgetType::GLSLFilteredWaveform;
    }
};
