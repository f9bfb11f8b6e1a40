/*
 * Shades stretches of the track by copying strips out of images made at widget size. setup builds
 * the ranges from the skin node. draw refreshes their images when the layer is dirty, converts the
 * ends of each range from samples to pixels and copies the strip between them. The conversion uses
 * the visible window that the widget renderer's onPreRender computes, so that must run before draw
 * in each frame.
 */
#include "waveform/renderers/waveformrendermarkrange.h"

#include <QDomNode>
#include <QPainter>

#include "waveform/renderers/waveformwidgetrenderer.h"

WaveformRenderMarkRange::WaveformRenderMarkRange(
        WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererAbstract(pWaveformWidgetRenderer) {
}

WaveformRenderMarkRange::~WaveformRenderMarkRange() = default;

void WaveformRenderMarkRange::setup(const QDomNode& node, const SkinContext& context) {
    // A repeated setup replaces the ranges instead of adding to them.
    m_markRanges.clear();
    m_markRanges.reserve(1);
    const QString group = QString::fromUtf8(m_waveformRenderer->getGroup());
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.nodeName() == QLatin1String("MarkRange")) {
            m_markRanges.emplace_back(
                    group, child, context, *m_waveformRenderer->getWaveformSignalColors());
        }
    }
}

void WaveformRenderMarkRange::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    const double trackSamples = static_cast<double>(m_waveformRenderer->getTrackSamples());
    if (trackSamples <= 0) {
        return;
    }
    painter->save();
    painter->setWorldMatrixEnabled(false);

    // A resize marks the layer dirty, so the images are remade here once and then reused frame
    // after frame.
    if (m_dirty) {
        for (WaveformMarkRange& range : m_markRanges) {
            range.generateImage(m_waveformRenderer->getWidth(), m_waveformRenderer->getHeight());
        }
        m_dirty = false;
    }

    const bool horizontal = m_waveformRenderer->getOrientation() == Qt::Horizontal;
    const double length = m_waveformRenderer->getLength();
    const double first = m_waveformRenderer->getFirstDisplayedPosition();
    const double trackPixelCount = m_waveformRenderer->getTrackPixelCount();
    for (const WaveformMarkRange& range : m_markRanges) {
        if (!range.showRange()) {
            continue;
        }
        const double startSample = static_cast<double>(static_cast<qint64>(range.start()));
        const double endSample = static_cast<double>(static_cast<qint64>(range.end()));
        // With 1000000 track samples, a start of 250000, a window beginning at 0.2 and 10000 track
        // pixels, this gives (0.25 - 0.2) * 10000 = 500 pixels from the leading edge.
        const double startPosition = (startSample / trackSamples - first) * trackPixelCount;
        const double endPosition = (endSample / trackSamples - first) * trackPixelCount;
        if (startPosition > length || endPosition < 0) {
            continue;
        }
        // An end before the start (the controls are set one after the
        // other) shades nothing: a rectangle of negative extent would make
        // drawImage copy to the edge of the image.
        if (endPosition <= startPosition) {
            continue;
        }
        const QImage& image = range.active() ? range.activeImage() : range.disabledImage();
        const int start = static_cast<int>(startPosition);
        const int extent = static_cast<int>(endPosition - startPosition);
        const QRect rect = horizontal
                ? QRect(start, 0, extent, m_waveformRenderer->getHeight())
                : QRect(0, start, m_waveformRenderer->getWidth(), extent);
        // Source and target are the same rectangle, so nothing is scaled: the image stays fixed to
        // the widget and the range is a window moving over it.
        painter->drawImage(rect, image, rect);
    }
    painter->restore();
}
