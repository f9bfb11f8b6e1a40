#pragma once

#include <QBrush>
#include <QPolygonF>

#include "waveform/renderers/qtwaveformpolygonlayer.h"

// The low, mid and high bands as three filled polygons with vertical
// gradient brushes; a killed band stays visible as a grey translucent fill
// outlined with its killed gradient. The polygons are built in a space
// whose y unit is one waveform level; the painter's transform maps it
// onto the widget.
class QtWaveformRendererFilteredSignal : public QtWaveformPolygonLayer {
  public:
    explicit QtWaveformRendererFilteredSignal(WaveformWidgetRenderer* pWaveformWidgetRenderer);
    ~QtWaveformRendererFilteredSignal() override;

    void onSetup(const QDomNode& node) override;
    void onResize() override;
    void draw(QPainter* painter, QPaintEvent* event) override;

    // Refills the three band polygons for the current frame; the number of
    // points each holds, 0 when there is nothing to show.
    int buildPolygon();


  private:
    QBrush m_lowBrush;
    QBrush m_midBrush;
    QBrush m_highBrush;
    QBrush m_lowKilledBrush;
    QBrush m_midKilledBrush;
    QBrush m_highKilledBrush;
    // Low, mid, high; kept between frames and only refilled.
    QPolygonF m_polygon[3];
};
