#pragma once

#include <QColor>

#include "waveform/renderers/waveformrendererabstract.h"

// Fills the part of the view before the track start with arrow heads that
// point toward the start. GUI thread.
class WaveformRendererPreroll : public WaveformRendererAbstract {
  public:
    explicit WaveformRendererPreroll(WaveformWidgetRenderer* pWaveformWidgetRenderer);
    ~WaveformRendererPreroll() override;

    void setup(const QDomNode& node, const SkinContext& context) override;
    void draw(QPainter* painter, QPaintEvent* event) override;

  private:
    QColor m_color;
};
