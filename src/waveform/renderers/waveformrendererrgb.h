#pragma once

#include <QImage>

#include "waveform/renderers/waveformrenderersignalbase.h"

class QLine;

// The waveform as one line per pixel column whose height is the magnitude
// of the three bands and whose colour mixes the skin's RGB low, mid and
// high colours by band content.
class WaveformRendererRGB : public WaveformRendererSignalBase {
  public:
    explicit WaveformRendererRGB(WaveformWidgetRenderer* pWaveformWidgetRenderer);
    ~WaveformRendererRGB() override;

    void onSetup(const QDomNode& node) override;
    void draw(QPainter* painter, QPaintEvent* event) override;

  private:
    // On a raster device, thin opaque lines are written straight into an
    // image of the frame that is drawn once; the pixels are those the
    // painter's lines would give. Elsewhere (other paint engines, wide
    // pens, scaled or blended painting) each column is a line of its own.
    bool canWriteColumns(QPainter* painter, qreal penWidth) const;
    bool beginColumns(int length, int breadth);
    void writeColumn(const QLine& line, QRgb color);
    void drawColumns(QPainter* painter);

    // Transposed for a vertical waveform, so that it lies as the device
    // shows it; kept between frames.
    QImage m_columns;
    bool m_columnsTransposed = false;
};
