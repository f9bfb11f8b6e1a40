#pragma once

#include <QColor>
#include <QLineF>
#include <QVector>

#include "waveform/renderers/waveformrendererabstract.h"

// The layer that draws a line across the display at every beat of the
// track's beats in view, at the renderer's beat-grid opacity. GUI thread.
class WaveformRenderBeat : public WaveformRendererAbstract {
  public:
    explicit WaveformRenderBeat(WaveformWidgetRenderer* pWaveformWidgetRenderer);
    ~WaveformRenderBeat() override;

    void setup(const QDomNode& node, const SkinContext& context) override;
    void draw(QPainter* painter, QPaintEvent* event) override;

  private:
    QColor m_beatColor;
    // Kept between frames; doubled when a frame needs more.
    QVector<QLineF> m_beats;
};
