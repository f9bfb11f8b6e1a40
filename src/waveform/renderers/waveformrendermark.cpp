/*
 * Paints marks as prepared images along the waveform and keeps the hot cue marks in step with the
 * track. setup() fills the mark set, onSetTrack() follows the track's cue updates, and draw()
 * places each image by its sample position. Images are built on demand in draw(), or at once when
 * a cue's label or colour changes.
 */
#include "waveform/renderers/waveformrendermark.h"

#include <QPainter>

#include "track/cue.h"
#include "track/track.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

WaveformRenderMark::WaveformRenderMark(WaveformWidgetRenderer* pWaveformWidgetRenderer)
        : WaveformRendererAbstract(pWaveformWidgetRenderer) {
}

WaveformRenderMark::~WaveformRenderMark() = default;

void WaveformRenderMark::setup(const QDomNode& node, const SkinContext& context) {
    m_marks.setup(QString::fromUtf8(m_waveformRenderer->getGroup()),
            node,
            context,
            *m_waveformRenderer->getWaveformSignalColors());
}

void WaveformRenderMark::onResize() {
    // The images are generated for a particular widget size, so they are dropped here and draw()
    // rebuilds them when it finds them null.
    for (const auto& pMark : m_marks) {
        pMark->clearImage();
    }
}

void WaveformRenderMark::onSetTrack() {
    // One connection at a time: a track loaded again, or a track that left
    // the display, must not keep calling in.
    disconnect(m_cuesUpdatedConnection);
    // The signal reports only later changes, so the cues the track already has are taken over by a
    // direct call.
    slotCuesUpdated();
    const TrackPointer pTrack = m_waveformRenderer->getTrack();
    if (pTrack) {
        m_cuesUpdatedConnection = connect(pTrack.get(),
                &Track::cuesUpdated,
                this,
                &WaveformRenderMark::slotCuesUpdated);
    }
}

void WaveformRenderMark::slotCuesUpdated() {
    const TrackPointer pTrack = m_waveformRenderer->getTrack();
    if (!pTrack) {
        return;
    }
    const QList<CuePointer> cuePoints = pTrack->getCuePoints();
    for (const CuePointer& pCue : cuePoints) {
        const int hotCue = pCue->getHotCue();
        // A negative number means the cue is not a hot cue.
        if (hotCue < 0) {
            continue;
        }
        const QSharedPointer<WaveformMark> pMark = m_marks.getHotCueMark(hotCue);
        if (!pMark) {
            continue;
        }
        const QString label = pCue->getLabel();
        const QColor color = pCue->getColor();
        const WaveformMarkProperties& current = pMark->getProperties();
        // Avoids rebuilding an unchanged image. A null QString compares equal to an empty one, so
        // without the isNull() test an empty label would pass for a text that was never set.
        if (!current.m_text.isNull() && current.m_text == label && current.m_color.isValid() &&
                current.m_color == color) {
            continue;
        }
        // Starts from a copy so that the properties other than text and colour survive.
        WaveformMarkProperties properties = current;
        properties.m_text = label;
        properties.m_color = color;
        pMark->setProperties(properties);
        generateMarkImage(pMark.data());
    }
}

void WaveformRenderMark::generateMarkImage(WaveformMark* pMark) const {
    pMark->generateImage(m_waveformRenderer->getOrientation(),
            m_waveformRenderer->getWidth(),
            m_waveformRenderer->getHeight(),
            m_waveformRenderer->getDevicePixelRatio(),
            m_scaleFactor);
}

void WaveformRenderMark::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    const double trackSamples = static_cast<double>(m_waveformRenderer->getTrackSamples());
    // Also keeps the division by trackSamples below away from zero.
    if (trackSamples <= 0) {
        return;
    }
    const bool horizontal = m_waveformRenderer->getOrientation() == Qt::Horizontal;
    const int length = m_waveformRenderer->getLength();

    painter->save();
    painter->setWorldMatrixEnabled(false);
    for (const auto& pMark : m_marks) {
        if (!pMark->isValid()) {
            continue;
        }
        if (pMark->getImage().isNull()) {
            generateMarkImage(pMark.data());
        }
        const double samplePosition = pMark->getSamplePosition();
        // Only exactly -1.0 counts as no position; another negative value would still be placed.
        if (samplePosition == -1.0) {
            continue;
        }
        const QImage& image = pMark->getImage();
        if (image.isNull()) {
            continue;
        }
        // Sample 250000 of 1000000 with the view starting at 0.2 and 10000 pixels for the track
        // lies at (0.25 - 0.2) * 10000 = 500.
        const double position = (samplePosition / trackSamples -
                                        m_waveformRenderer->getFirstDisplayedPosition()) *
                m_waveformRenderer->getTrackPixelCount();
        // In logical pixels: pixmaps and shapes carry no device pixel ratio
        // of their own, labels do.
        const double imageLength = horizontal ? image.width() : image.height();
        const int half = static_cast<int>(imageLength * 0.5 / image.devicePixelRatio());
        // Marks stay until wholly outside: with half 10 and length 800, positions between -10 and
        // 810 are drawn.
        if (position <= -half || position >= length + half) {
            continue;
        }
        const int at = static_cast<int>(position - half);
        if (horizontal) {
            painter->drawImage(QPoint(at, 0), image);
        } else {
            painter->drawImage(QPoint(0, at), image);
        }
    }
    painter->restore();
}
