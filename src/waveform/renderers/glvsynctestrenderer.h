#pragma once

#include "waveform/renderers/waveformrenderersignalbase.h"

// A diagnostic layer that fills the widget white and red on alternate
// frames, so that a skipped or doubled frame shows. GUI thread, with the
// widget's OpenGL context current.
class GLVSyncTestRenderer : public WaveformRendererSignalBase {
  public:
    explicit GLVSyncTestRenderer(WaveformWidgetRenderer* pWaveformWidgetRenderer);

    void onSetup(const QDomNode& node) override;
    void draw(QPainter* painter, QPaintEvent* event) override;

  private:
    int m_drawCount;
};
