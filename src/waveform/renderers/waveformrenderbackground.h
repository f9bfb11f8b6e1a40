#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include "waveform/renderers/waveformrendererabstract.h"

// The bottom layer of a waveform display: the skin's "BgPixmap" scaled to
// the widget, or the background colour. The only layer drawn while no
// track or no play position is known. GUI thread.
class WaveformRenderBackground : public WaveformRendererAbstract {
  public:
    explicit WaveformRenderBackground(WaveformWidgetRenderer* pWaveformWidgetRenderer);
    ~WaveformRenderBackground() override;

    void setup(const QDomNode& node, const SkinContext& context) override;
    void draw(QPainter* painter, QPaintEvent* event) override;

  private:
    // Loads the pixmap at the widget size; null without one.
    void generateImage();

    QString m_backgroundPixmapPath;
    QColor m_backgroundColor;
    QImage m_backgroundImage;
};
