#pragma once

#include <QLineF>
#include <vector>

#include "waveform/renderers/waveformrenderersignalbase.h"

// The low, mid and high bands as three overlaid sets of vertical lines in
// the skin's band colours, one line per pixel column and band, each band
// drawn with one drawLines call. A band whose kill switch is on is hidden.
class WaveformRendererFilteredSignal : public WaveformRendererSignalBase {
  public:
    explicit WaveformRendererFilteredSignal(WaveformWidgetRenderer* pWaveformWidgetRenderer);
    ~WaveformRendererFilteredSignal() override;

    void onSetup(const QDomNode& node) override;
    void onResize() override;
    void draw(QPainter* painter, QPaintEvent* event) override;

  private:
    // Kept between frames; one slot per pixel column.
    std::vector<QLineF> m_lowLines;
    std::vector<QLineF> m_midLines;
    std::vector<QLineF> m_highLines;
};
