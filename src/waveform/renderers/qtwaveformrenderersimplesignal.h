#pragma once

#include <QBrush>
#include <QPen>
#include <QPolygonF>

#include "waveform/renderers/qtwaveformpolygonlayer.h"

// The whole signal as one filled polygon in the skin's signal colour with
// a lighter translucent border. Built like the filtered polygons, in a
// space whose y unit is one waveform level.
class QtWaveformRendererSimpleSignal : public QtWaveformPolygonLayer {
  public:
    explicit QtWaveformRendererSimpleSignal(WaveformWidgetRenderer* pWaveformWidgetRenderer);
    ~QtWaveformRendererSimpleSignal() override;

    void onSetup(const QDomNode& node) override;
    void onResize() override;
    void draw(QPainter* painter, QPaintEvent* event) override;


  private:
    QBrush m_brush;
    QPen m_borderPen;
    // Kept between frames and only refilled.
    QPolygonF m_polygon;
};
