#pragma once

#include "waveform/renderers/waveformrenderersignalbase.h"

// The whole signal as one line per pixel column in the hue of the skin's
// low colour: much high content desaturates the line, much low content
// darkens it.
class WaveformRendererHSV : public WaveformRendererSignalBase {
  public:
    explicit WaveformRendererHSV(WaveformWidgetRenderer* pWaveformWidgetRenderer);
    ~WaveformRendererHSV() override;

    void onSetup(const QDomNode& node) override;
    void draw(QPainter* painter, QPaintEvent* event) override;
};
