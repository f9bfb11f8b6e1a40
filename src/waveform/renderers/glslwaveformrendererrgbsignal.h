#pragma once

#include "waveform/renderers/glslwaveformrenderersignal.h"

// The shader layer with one colour mixed from the RGB colours by band.
class GLSLWaveformRendererRGBSignal : public GLSLWaveformRendererSignal {
    Q_OBJECT
  public:
    explicit GLSLWaveformRendererRGBSignal(WaveformWidgetRenderer* pWaveformWidgetRenderer)
            : GLSLWaveformRendererSignal(pWaveformWidgetRenderer, true) {
    }
};
