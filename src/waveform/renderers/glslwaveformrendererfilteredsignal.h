#pragma once

#include "waveform/renderers/glslwaveformrenderersignal.h"

// The shader layer with the three bands in their colours.
class GLSLWaveformRendererFilteredSignal : public GLSLWaveformRendererSignal {
    Q_OBJECT
  public:
    explicit GLSLWaveformRendererFilteredSignal(WaveformWidgetRenderer* pWaveformWidgetRenderer)
            : GLSLWaveformRendererSignal(pWaveformWidgetRenderer, false) {
    }
};
