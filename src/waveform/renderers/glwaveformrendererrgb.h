#pragma once

#include "waveform/renderers/glwaveformlineframe.h"

// One OpenGL line per channel entry whose height is the magnitude of the
// three bands and whose colour mixes the skin's RGB colours by band. GUI
// thread, with the widget's OpenGL context current.
class GLWaveformRendererRGB : public GLWaveformLineLayer {
  public:
    explicit GLWaveformRendererRGB(WaveformWidgetRenderer* pWaveformWidgetRenderer);

    void onSetup(const QDomNode& node) override;
    void draw(QPainter* painter, QPaintEvent* event) override;
};
