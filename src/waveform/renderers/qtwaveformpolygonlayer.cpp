/*
 * Turns the painter's coordinate system so that points given in columns and levels land on the
 * widget in both orientations; the rotation has to come first, as the later translate and scale
 * work inside the rotated space.
 */
#include "waveform/renderers/qtwaveformpolygonlayer.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QTransform>

QtWaveformPolygonLayer::QtWaveformPolygonLayer(WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererSignalBase(pWaveformWidgetRenderer) {
}

void QtWaveformPolygonLayer::beginPolygonPainting(QPainter* painter) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->resetTransform();
    if (m_orientation == Qt::Vertical) {
        // Maps (x, y) to (width - y, x): columns run down the widget, and y = breadth lands on the
        // left edge when breadth equals width.
        painter->setTransform(QTransform(0, 1, -1, 0, m_waveformRenderer->getWidth(), 0));
    }

    float allGain = 1.0f;
    getGains(&allGain, nullptr, nullptr, nullptr);
    const int length = m_waveformRenderer->getLength();
    const double breadth = m_waveformRenderer->getBreadth();
    // With breadth 102 and gain 1 this is 0.4, so level 255 reaches 102 pixels, or 51 on each side
    // when centred.
    const double heightGain = breadth * allGain / 255.0;
    const int alignment = static_cast<int>(m_alignment);
    if (alignment == Qt::AlignLeft || alignment == Qt::AlignBottom) {
        painter->translate(0.0, breadth);
        painter->scale(1.0, heightGain);
    } else if (alignment == Qt::AlignRight || alignment == Qt::AlignTop) {
        painter->translate(0.0, 0.0);
        painter->scale(1.0, heightGain);
    } else {
        painter->translate(0.0, breadth * 0.5);
        painter->scale(1.0, heightGain * 0.5);
        painter->setPen(
                QColor::fromRgbF(m_axesColor_r, m_axesColor_g, m_axesColor_b, m_axesColor_a));
        painter->drawLine(QLineF(0.0, 0.0, length, 0.0));
    }
}
