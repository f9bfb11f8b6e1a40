#pragma once

#include "waveform/renderers/waveformrenderersignalbase.h"

// The waveform as one line per pixel column whose height is the magnitude
// of the three bands and whose colour mixes the skin's RGB low, mid and
// high colours by band content.
class WaveformRendererRGB : public WaveformRendererSignalBase {
  public:
    explicit WaveformRendererRGB(WaveformWidgetRenderer* pWaveformWidgetRenderer);
    ~WaveformRendererRGB() override;

    void onSetup(const QDomNode& node) override;
    void draw(QPainter* painter, QPaintEvent* event) override;
};
