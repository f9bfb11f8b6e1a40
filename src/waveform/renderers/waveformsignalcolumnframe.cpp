/*
 * Sets up the painter and the waveform data for one frame and turns channel heights into lines.
 * The constructor stores the painter only once there is something to draw, so that pointer decides
 * both isValid and whether the destructor restores.
 */
#include "waveform/renderers/waveformsignalcolumnframe.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>

#include "track/track.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

SignalColumnFrame::SignalColumnFrame(QPainter* painter,
        const WaveformWidgetRenderer& renderer,
        Qt::Orientation orientation,
        Qt::Alignment alignment) {
    const TrackPointer pTrack = renderer.getTrack();
    if (!pTrack) {
        return;
    }
    m_pWaveform = pTrack->getWaveform();
    // The entries alternate left and right, so one frame needs two of them.
    if (!m_pWaveform || m_pWaveform->getDataSize() < 2 || !m_pWaveform->data()) {
        return;
    }
    m_length = renderer.getLength();
    if (m_length <= 0) {
        return;
    }

    m_pPainter = painter;
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing, false);
    painter->setRenderHints(QPainter::SmoothPixmapTransform, false);
    painter->setWorldMatrixEnabled(false);
    painter->resetTransform();
    if (orientation == Qt::Vertical) {
        // Swaps the axes, so point (10, 3) lands at (3, 10). setTransform also switches the world
        // transform on again.
        painter->setTransform(QTransform(0, 1, 1, 0, 0, 0));
    }

    m_sampler.emplace(*m_pWaveform,
            renderer.getFirstDisplayedPosition(),
            renderer.getLastDisplayedPosition(),
            m_length);
    m_pData = m_pWaveform->data();
    m_readable = m_sampler->readableEntries();
    m_breadth = renderer.getBreadth();
    m_halfBreadth = static_cast<float>(m_breadth) * 0.5f;
    const int align = static_cast<int>(alignment);
    // The whole value is compared, so combined flags such as top with left count as centred.
    m_fromTop = align == Qt::AlignTop || align == Qt::AlignLeft;
    m_fromBottom = align == Qt::AlignBottom || align == Qt::AlignRight;
}

SignalColumnFrame::~SignalColumnFrame() {
    if (m_pPainter) {
        m_pPainter->restore();
    }
}

QLine SignalColumnFrame::columnLine(int x, float left, float right) const {
    if (m_fromTop) {
        return QLine(x, 0, x, static_cast<int>(std::max(left, right)));
    }
    if (m_fromBottom) {
        return QLine(x, m_breadth, x, m_breadth - static_cast<int>(std::max(left, right)));
    }
    // With breadth 100, left 10 and right 20, the line runs from y 40 to y 70.
    return QLine(x,
            static_cast<int>(m_halfBreadth - left),
            x,
            static_cast<int>(m_halfBreadth + right));
}
