#pragma once

#include "waveform/renderers/glwaveformlineframe.h"

// The whole signal as OpenGL lines, one per frame of waveform entries, in
// the skin's signal colour. GUI thread, with the widget's OpenGL context
// current.
class GLWaveformRendererSimpleSignal : public GLWaveformLineLayer {
  public:
    explicit GLWaveformRendererSimpleSignal(WaveformWidgetRenderer* pWaveformWidgetRenderer);

    void onSetup(const QDomNode& node) override;
    void draw(QPainter* painter, QPaintEvent* event) override;
};
