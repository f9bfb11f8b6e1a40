#pragma once

#include <QPointF>
#include <QPolygonF>
#include <algorithm>

#include "track/track.h"
#include "util/logger.h"
#include "waveform/renderers/waveformcolumnsampler.h"
#include "waveform/renderers/waveformrenderersignalbase.h"
#include "waveform/renderers/waveformwidgetrenderer.h"
#include "waveform/waveform.h"

class QPainter;

// The base of the polygon layers, which build their outlines in a space
// whose x unit is one pixel column and whose y unit is one waveform level,
// and let the painter's transform map it onto the widget. GUI thread only.
class QtWaveformPolygonLayer : public WaveformRendererSignalBase {
  public:
    explicit QtWaveformPolygonLayer(WaveformWidgetRenderer* pWaveformWidgetRenderer);

  protected:
    // Saves the painter and maps the outline space onto the widget, with
    // the levels scaled by the whole-signal gain from the edge or middle of
    // the alignment; draws the axis when centred. The caller restores.
    void beginPolygonPainting(QPainter* painter);

    // Refills the outlines of Bands polygons at once: from the axis at the
    // start along the upper side and, centred, back along the lower side,
    // closing on the axis. A column's point is the largest level(entry,
    // band) over the entries of its side times gains[band]; a column off
    // the track lies on the axis. The number of points each polygon holds,
    // 0 (polygons untouched) when there is nothing to trace.
    template<int Bands, typename Level>
    int traceOutline(QPolygonF* pPolygons,
            const float (&gains)[Bands],
            Level level,
            const tarvo::Logger& logger) const;
};

template<int Bands, typename Level>
int QtWaveformPolygonLayer::traceOutline(QPolygonF* pPolygons,
        const float (&gains)[Bands],
        Level level,
        const tarvo::Logger& logger) const {
    const TrackPointer pTrack = m_waveformRenderer->getTrack();
    if (!pTrack) {
        return 0;
    }
    const ConstWaveformPointer pWaveform = pTrack->getWaveform();
    if (!pWaveform) {
        return 0;
    }
    const int dataSize = pWaveform->getDataSize();
    if (dataSize < 2 || !pWaveform->data()) {
        return 0;
    }
    const int length = m_waveformRenderer->getLength();
    if (length <= 0) {
        return 0;
    }

    const WaveformColumnSampler sampler(*pWaveform,
            m_waveformRenderer->getFirstDisplayedPosition(),
            m_waveformRenderer->getLastDisplayedPosition(),
            length);

    QPolygonF* const pEnd = pPolygons + Bands;
    const auto appendAll = [pPolygons, pEnd](const QPointF& point) {
        for (QPolygonF* pPolygon = pPolygons; pPolygon != pEnd; ++pPolygon) {
            pPolygon->append(point);
        }
    };
    const int maxPoints = 2 * length + 2;
    for (QPolygonF* pPolygon = pPolygons; pPolygon != pEnd; ++pPolygon) {
        pPolygon->clear();
        pPolygon->reserve(maxPoints);
    }
    appendAll(QPointF(0.0, 0.0));

    const int alignment = static_cast<int>(m_alignment);
    const int sides = alignment == static_cast<int>(Qt::AlignCenter) ? 2 : 1;
    const bool downward = alignment == Qt::AlignBottom || alignment == Qt::AlignLeft;

    const WaveformData* const data = pWaveform->data();
    const int readable = sampler.readableEntries();
    unsigned char maxLevel[Bands];
    for (int side = 0; side < sides; ++side) {
        float direction = downward ? -1.0f : 1.0f;
        int x = 0;
        int step = 1;
        if (side == 1) {
            appendAll(QPointF(length, 0.0));
            x = length - 1;
            step = -1;
            direction = -1.0f;
        }
        for (; x >= 0 && x < length; x += step) {
            if (pPolygons[0].size() > maxPoints && logger.debugEnabled()) {
                logger.debug() << "OUT OF CONTROL" << maxPoints << dataSize << side
                               << pPolygons[0].size() << x;
            }
            int start = 0;
            int stop = 0;
            if (!sampler.frames(x, &start, &stop)) {
                appendAll(QPointF(x, 0.0));
                continue;
            }
            std::fill(maxLevel, maxLevel + Bands, 0);
            for (int i = side + 2 * start; i < readable && i <= side + 2 * stop; i += sides) {
                for (int band = 0; band < Bands; ++band) {
                    maxLevel[band] = std::max(maxLevel[band], level(data[i], band));
                }
            }
            for (int band = 0; band < Bands; ++band) {
                pPolygons[band].append(QPointF(x, maxLevel[band] * gains[band] * direction));
            }
        }
    }
    if (sides == 1) {
        appendAll(QPointF(length, 0.0));
    }
    return pPolygons[0].size();
}
