#pragma once

#include "waveform/renderers/glwaveformlineframe.h"

// The low, mid and high bands as overlaid OpenGL lines, one per frame of
// waveform entries and band, in the skin's band colours. GUI thread, with
// the widget's OpenGL context current.
class GLWaveformRendererFilteredSignal : public GLWaveformLineLayer {
  public:
    explicit GLWaveformRendererFilteredSignal(WaveformWidgetRenderer* pWaveformWidgetRenderer);

    void onSetup(const QDomNode& node) override;
    void draw(QPainter* painter, QPaintEvent* event) override;
};
