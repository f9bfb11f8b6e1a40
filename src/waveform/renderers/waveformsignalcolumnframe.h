#pragma once

#include <QLine>
#include <Qt>
#include <optional>

#include "waveform/renderers/waveformcolumnsampler.h"
#include "waveform/waveform.h"

class QPainter;
class WaveformWidgetRenderer;

// One frame of a software signal layer: the waveform it draws, sampled per
// pixel column, and the painter set up for pixel coordinates with the
// length along x (turned for a vertical waveform). The painter is saved
// when the frame starts and restored when it goes; nothing is touched when
// there is nothing to draw. GUI thread only.
class SignalColumnFrame {
  public:
    SignalColumnFrame(QPainter* painter,
            const WaveformWidgetRenderer& renderer,
            Qt::Orientation orientation,
            Qt::Alignment alignment);
    ~SignalColumnFrame();
    SignalColumnFrame(const SignalColumnFrame&) = delete;
    SignalColumnFrame& operator=(const SignalColumnFrame&) = delete;

    // False when there is no track, no waveform data or no length.
    bool isValid() const {
        return m_pPainter != nullptr;
    }
    int length() const {
        return m_length;
    }
    int breadth() const {
        return m_breadth;
    }
    float halfBreadth() const {
        return m_halfBreadth;
    }

    // Calls column(x, start, stop) for each pixel column over the track,
    // with the frames it covers.
    template<typename Column>
    void forEachColumn(Column column) const {
        for (int x = 0; x < m_length; ++x) {
            int start = 0;
            int stop = 0;
            if (m_sampler->frames(x, &start, &stop)) {
                column(x, start, stop);
            }
        }
    }

    // Calls entry(data, channel) for each readable entry of the frames from
    // start up to stop, left channel then right.
    template<typename Entry>
    void forEachEntry(int start, int stop, Entry entry) const {
        for (int frame = start; frame < stop && 2 * frame + 1 < m_readable; ++frame) {
            for (int channel = 0; channel < 2; ++channel) {
                entry(m_pData[2 * frame + channel], channel);
            }
        }
    }

    // The line of column x for channel heights in pixels: from the top or
    // bottom edge to the larger of the two, or, centred, from the left
    // height above the middle to the right one below it.
    QLine columnLine(int x, float left, float right) const;

  private:
    QPainter* m_pPainter = nullptr;
    ConstWaveformPointer m_pWaveform; // keeps the data alive while drawing
    const WaveformData* m_pData = nullptr;
    std::optional<WaveformColumnSampler> m_sampler;
    int m_length = 0;
    int m_breadth = 0;
    float m_halfBreadth = 0.0f;
    int m_readable = 0;
    bool m_fromTop = false;
    bool m_fromBottom = false;
};
