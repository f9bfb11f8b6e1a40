#pragma once

#include <vector>

#include "waveform/renderers/waveformmarkrange.h"
#include "waveform/renderers/waveformrendererabstract.h"

// The layer that shades the mark ranges of a waveform display (the loop,
// for example) over the stretch of the track between their ends. GUI
// thread.
class WaveformRenderMarkRange : public WaveformRendererAbstract {
  public:
    explicit WaveformRenderMarkRange(WaveformWidgetRenderer* pWaveformWidgetRenderer);
    ~WaveformRenderMarkRange() override;

    void setup(const QDomNode& node, const SkinContext& context) override;
    void draw(QPainter* painter, QPaintEvent* event) override;

    const std::vector<WaveformMarkRange>& getMarkRanges() const {
        return m_markRanges;
    }

  private:
    std::vector<WaveformMarkRange> m_markRanges;
};
