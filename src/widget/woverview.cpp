/*
 * Builds a deck's waveform picture step by step and paints it with the marks, texts and play
 * marker on top. slotLoadingTrack swaps the track and its summary; from then on the track's
 * signals call drawNextPixmapPart, which extends the source image. paintEvent crops and scales
 * that image into a cached copy, made again after new data, a resize or a changed crop. Control
 * changes and the mouse both move m_iPos, a pixel position along the widget, and m_bDrag keeps the
 * control out while a button is held.
 */
#include "widget/woverview.h"

#include <QDomNode>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <memory>

#include "skin/skincontext.h"
#include "track/track.h"
#include "util/scopedtimer.h"
#include "waveform/waveformdisplaysettings.h"
#include "widget/controlwidgetconnection.h"
#include "widget/draganddrophelper.h"
#include "widget/wpixmapstore.h"
#include "skin/wskincolor.h"

namespace {

// Rows cropped at most at the top and at the bottom of the 510-row source
// image: two rows stay.
constexpr int kMaxDiffGain = 254;

// Swaps x and y.
const QTransform kTransposed(0, 1, 1, 0, 0, 0);

// A gain below 1 or a peak of 255 asks for a negative crop: nothing is
// cropped.
int clampedDiffGain(double diffGain) {
    // The negated test also catches NaN. The minimum is taken before the cast, so that a huge or
    // infinite value cannot overflow the int.
    if (!(diffGain >= 0.0)) {
        return 0;
    }
    return static_cast<int>(std::min(diffGain, static_cast<double>(kMaxDiffGain)));
}

} // namespace

// A peak of -1 means that nothing is measured yet, and a progress of 1 that no analysis is shown.
// m_a and m_b map a parameter from 0 to 1 to pixels; their real values come with the first
// resizeEvent.
WOverview::WOverview(const char* pGroup, UserSettingsPointer pConfig, QWidget* pParent)
        : WWidget(pParent),
          m_devicePixelRatio(1.0),
          m_actualCompletion(0),
          m_pixmapDone(false),
          m_waveformPeak(-1.0),
          m_diffGain(0),
          m_group(QString::fromUtf8(pGroup)),
          m_pConfig(pConfig),
          m_endOfTrack(false),
          m_bDrag(false),
          m_iPos(0),
          m_orientation(Qt::Horizontal),
          m_a(1.0),
          m_b(0.0),
          m_dAnalyzerProgress(1.0),
          m_bAnalyzerFinalizing(false),
          m_trackLoaded(false),
          m_overviewNormalized(false),
          m_visualGain(1.0) {
    m_endOfTrackControl = new ControlProxy(m_group, QStringLiteral("end_of_track"), this);
    m_endOfTrackControl->connectValueChanged(this, &WOverview::onEndOfTrackChange);
    m_trackSamplesControl = new ControlProxy(m_group, QStringLiteral("track_samples"), this);
    setAcceptDrops(true);
}

void WOverview::setup(const QDomNode& node, const SkinContext& context) {
    // The order counts: the pixmap is loaded at this scale, and the background color, the marks
    // and the ranges all use m_signalColors.
    m_scaleFactor = context.getScaleFactor();
    m_signalColors.setup(node, context);
    m_qColorBackground = m_signalColors.getBgColor();

    m_backgroundPixmap = QPixmap();
    m_backgroundPixmapPath.clear();
    const QString backgroundPixmap = context.selectString(node, QStringLiteral("BgPixmap"));
    if (!backgroundPixmap.isEmpty()) {
        m_backgroundPixmapPath = SkinContext::makeSkinPath(backgroundPixmap);
        // The pixmap returned is owned here and deleted after the copy. On null the member stays
        // empty and only the background color is painted.
        std::unique_ptr<QPixmap> pPixmap(
                WPixmapStore::getPixmapNoCache(m_backgroundPixmapPath, m_scaleFactor));
        if (pPixmap) {
            m_backgroundPixmap = *pPixmap;
        }
    }

    m_endOfTrackColor = QColor(200, 25, 20);
    const QString endOfTrackColorName =
            context.selectString(node, QStringLiteral("EndOfTrackColor"));
    if (!endOfTrackColorName.isNull()) {
        m_endOfTrackColor.setNamedColor(endOfTrackColorName);
        m_endOfTrackColor = WSkinColor::getCorrectColor(m_endOfTrackColor);
    }

    m_marks.setup(m_group, node, context, m_signalColors);
    for (const auto& pMark : m_marks) {
        if (pMark->isValid()) {
            pMark->connectSamplePositionChanged(this, SLOT(onMarkChanged(double)));
        }
    }

    // A second setup replaces the ranges instead of adding to them.
    m_markRanges.clear();
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.nodeName() != QLatin1String("MarkRange")) {
            continue;
        }
        m_markRanges.emplace_back(m_group, child, context, m_signalColors);
        // This reference holds only for the current pass, because the next emplace_back may move
        // the elements.
        const WaveformMarkRange& range = m_markRanges.back();
        for (ControlProxy* pControl :
                {range.enabledControl(), range.startControl(), range.endControl()}) {
            if (pControl) {
                pControl->connectValueChanged(this, &WOverview::onMarkRangeChange);
            }
        }
    }

    const QString orientation =
            context.selectString(node, QStringLiteral("Orientation")).toLower();
    // Any text other than "vertical", in upper or lower case, gives a horizontal overview.
    // length() depends on this, but m_a is computed only in resizeEvent, so the orientation has to
    // be known before the widget gets its size.
    m_orientation = orientation == QLatin1String("vertical") ? Qt::Vertical : Qt::Horizontal;

    // The marker follows the mouse while a button is held; the control is
    // written once, at the release.
    if (!connections().isEmpty()) {
        ControlParameterWidgetConnection* pConnection = connections().first();
        // Only a default emit option is replaced; one without this bit stays as it is.
        if (pConnection->emitOption() & ControlParameterWidgetConnection::EMIT_IS_DEFAULT) {
            pConnection->setEmitOption(ControlParameterWidgetConnection::RELEASE);
        }
    }
}

// The scaled image need not be dropped here or in setVisualGain: paintEvent compares the crop from
// currentDiffGain with m_diffGain and scales again when they differ.
void WOverview::setOverviewNormalized(bool normalized) {
    if (normalized != m_overviewNormalized) {
        m_overviewNormalized = normalized;
        update();
    }
}

void WOverview::setVisualGain(double gain) {
    if (gain != m_visualGain) {
        m_visualGain = gain;
        update();
    }
}

void WOverview::onConnectedControlChanged(double dParameter, double dValue) {
    Q_UNUSED(dValue);
    // While the user drags, the marker belongs to the mouse; without this return the playing deck
    // would pull it back.
    if (m_bDrag) {
        return;
    }
    const double parameter = std::clamp(dParameter, 0.0, 1.0);
    // With a length of 201 pixels m_a is 200, so a parameter of 0.25 gives pixel 50. Small changes
    // that stay on the same pixel cause no repaint.
    const int pos = static_cast<int>(parameter * m_a - m_b);
    if (pos != m_iPos) {
        m_iPos = pos;
        update();
    }
}

void WOverview::slotTrackLoaded(TrackPointer pTrack) {
    Q_UNUSED(pTrack);
    m_trackLoaded = true;
    update();
}

// The peak of -1 lets the first measured sample win, and m_pixmapDone keeps the normalization off
// until the new summary is complete.
void WOverview::clearSummary() {
    m_waveformSourceImage = QImage();
    m_dAnalyzerProgress = 1.0;
    m_actualCompletion = 0;
    m_waveformPeak = -1.0;
    m_pixmapDone = false;
}

void WOverview::slotLoadingTrack(TrackPointer pNewTrack, TrackPointer pOldTrack) {
    Q_UNUSED(pOldTrack);
    // The signals were connected on m_pCurrentTrack, so they are disconnected there and not on
    // pOldTrack. Otherwise the replaced track would go on reporting its progress to this widget.
    if (m_pCurrentTrack) {
        disconnect(m_pCurrentTrack.get(),
                &Track::waveformSummaryUpdated,
                this,
                &WOverview::slotWaveformSummaryUpdated);
        disconnect(m_pCurrentTrack.get(),
                &Track::analyzerProgress,
                this,
                &WOverview::slotAnalyzerProgress);
    }
    // This has to come before slotAnalyzerProgress below, which may already draw the new track's
    // summary into the source image.
    clearSummary();
    m_trackLoaded = false;
    m_endOfTrack = false;

    if (pNewTrack) {
        // Both members are set before slotAnalyzerProgress is called: it returns early without a
        // track, and the drawing needs the summary.
        m_pCurrentTrack = pNewTrack;
        m_pWaveform = pNewTrack->getWaveformSummary();
        connect(pNewTrack.get(),
                &Track::waveformSummaryUpdated,
                this,
                &WOverview::slotWaveformSummaryUpdated);
        connect(pNewTrack.get(),
                &Track::analyzerProgress,
                this,
                &WOverview::slotAnalyzerProgress);
        slotAnalyzerProgress(pNewTrack->getAnalyzerProgress());
    } else {
        m_pCurrentTrack.reset();
        m_pWaveform.clear();
    }
    update();
}

void WOverview::onEndOfTrackChange(double v) {
    m_endOfTrack = v > 0.0;
    update();
}

void WOverview::onMarkChanged(double v) {
    Q_UNUSED(v);
    update();
}

void WOverview::onMarkRangeChange(double v) {
    Q_UNUSED(v);
    update();
}

void WOverview::slotWaveformSummaryUpdated() {
    if (!m_pCurrentTrack) {
        return;
    }
    m_pWaveform = m_pCurrentTrack->getWaveformSummary();
    if (m_pWaveform) {
        // A finished summary, for example one restored from the library,
        // is drawn in one go.
        if (m_pWaveform->getCompletion() == m_pWaveform->getDataSize()) {
            // Starting again at 0 draws the whole summary from its first pair. A summary that is
            // still incomplete is left to slotAnalyzerProgress.
            m_actualCompletion = 0;
            if (drawNextPixmapPart()) {
                update();
            }
        }
    } else {
        clearSummary();
        update();
    }
}

void WOverview::slotAnalyzerProgress(int progress) {
    if (!m_pCurrentTrack) {
        return;
    }
    // The progress counts in thousandths: 450 becomes 0.45 and 1000 becomes 1, which ends the
    // progress display.
    const double analyzerProgress = progress * 0.001;
    // This call stands outside the condition, so that new summary data is drawn even when the
    // progress number is the same as before.
    const bool changed = drawNextPixmapPart();
    if (changed || analyzerProgress != m_dAnalyzerProgress) {
        m_dAnalyzerProgress = analyzerProgress;
        m_bAnalyzerFinalizing = progress == 999;
        update();
    }
}

bool WOverview::beginNextPixmapPart(int imageHeight, int* pFirst, int* pCompletion) {
    if (!m_pWaveform) {
        return false;
    }
    const int dataSize = m_pWaveform->getDataSize();
    if (dataSize <= 0) {
        return false;
    }
    // One column holds one pair of entries, so 4000 entries give an image 2000 pixels wide. It
    // starts transparent, which lets the background and the axis show where nothing is drawn yet.
    if (m_waveformSourceImage.isNull()) {
        m_waveformSourceImage =
                QImage(dataSize / 2, imageHeight, QImage::Format_ARGB32_Premultiplied);
        m_waveformSourceImage.fill(QColor(0, 0, 0, 0).rgba());
    }

    // Whole pairs only, and no entry beyond the data.
    const int completion = std::clamp(m_pWaveform->getCompletion(), 0, dataSize) & ~1;
    // Both values are 64 bits wide, so that the product with the length cannot overflow before the
    // division.
    const qint64 increment = completion - m_actualCompletion;
    const qint64 visibleIncrement = increment * length() / dataSize;
    // With 4000 entries on 200 pixels, 10 new entries give 10 * 200 / 4000 = 0 and wait, while 20
    // give one pixel and are drawn. Within the last pair the test is dropped, as no later data
    // would bring the remainder onto the screen.
    if (completion < dataSize - 2 && (increment < 2 || visibleIncrement == 0)) {
        return false;
    }
    *pFirst = m_actualCompletion;
    *pCompletion = completion;
    return true;
}

// Takes the range that beginNextPixmapPart gave. Its end is even and not beyond the data, so i + 1
// is a valid entry too. The next part starts where this one ends.
void WOverview::endNextPixmapPart(int first, int completion) {
    for (int i = first; i < completion; i += 2) {
        m_waveformPeak = std::max({m_waveformPeak,
                static_cast<float>(m_pWaveform->getAll(i)),
                static_cast<float>(m_pWaveform->getAll(i + 1))});
    }
    m_actualCompletion = completion;
    // The scaled copy no longer matches the source image; a null image makes paintEvent scale
    // again.
    m_waveformImageScaled = QImage();
    m_diffGain = 0;
    // Only now does the peak cover the whole track, so currentDiffGain may use it.
    if (m_actualCompletion >= m_pWaveform->getDataSize() - 2) {
        m_pixmapDone = true;
    }
}

void WOverview::setPositionFromMouse(const QPoint& point) {
    const int along = m_orientation == Qt::Horizontal ? point.x() : point.y();
    // The inner maximum keeps the upper bound from falling below the lower one when the widget has
    // no length, which std::clamp does not allow.
    m_iPos = std::clamp(along, 0, std::max(0, length() - 1));
    update();
}

void WOverview::mouseMoveEvent(QMouseEvent* pEvent) {
    const QPointF local = pEvent->localPos();
    setPositionFromMouse(QPoint(qRound(local.x()), qRound(local.y())));
}

void WOverview::mousePressEvent(QMouseEvent* pEvent) {
    mouseMoveEvent(pEvent);
    // From here until the release onConnectedControlChanged is ignored.
    m_bDrag = true;
}

void WOverview::mouseReleaseEvent(QMouseEvent* pEvent) {
    mouseMoveEvent(pEvent);
    // A widget one pixel long has only the start to seek to.
    const double parameter = m_a > 0.0 ? (m_iPos + m_b) / m_a : 0.0;
    // The parameter is the inverse of the mapping in onConnectedControlChanged: pixel 50 with m_a
    // at 200 gives 0.25. The drag flag is cleared after this call, so that a control change
    // arriving during it does not move the marker.
    setControlParameterUp(parameter);
    m_bDrag = false;
}

void WOverview::resizeEvent(QResizeEvent* pEvent) {
    Q_UNUSED(pEvent);
    // The last pixel, not the length, stands for a parameter of 1, so that the end of the track is
    // still inside the widget.
    m_a = length() - 1;
    m_b = 0.0;
    m_devicePixelRatio = devicePixelRatioF();
    // The cached image was scaled for the old size and pixel ratio.
    m_waveformImageScaled = QImage();
    m_diffGain = 0;
    Init();
}

void WOverview::dragEnterEvent(QDragEnterEvent* pEvent) {
    DragAndDropHelper::handleTrackDragEnterEvent(pEvent, m_group, m_pConfig);
}

void WOverview::dropEvent(QDropEvent* pEvent) {
    DragAndDropHelper::handleTrackDrop(pEvent, *this, m_group, m_pConfig);
}

int WOverview::currentDiffGain() const {
    // The waveform settings live in the factory; without one (tests) the
    // values set on the widget count.
    bool normalized = m_overviewNormalized;
    double visualGain = m_visualGain;
    if (WaveformDisplaySettings::isPublished()) {
        normalized = WaveformDisplaySettings::overviewNormalized();
        visualGain = WaveformDisplaySettings::visualGain(0);
    }
    if (normalized && m_pixmapDone && m_waveformPeak > 1.0f) {
        // A peak of 200 crops 54 rows at each edge, which stretches the loudest sample to nearly
        // the full height. A peak of 1 or less does not get here and falls through to the visual
        // gain.
        return clampedDiffGain(std::trunc(254.0 - m_waveformPeak));
    }
    // A gain that is no positive number amplifies nothing.
    if (!(visualGain > 0.0)) {
        return 0;
    }
    // A gain of 2 gives 255 - 127.5, truncated to 127. Of 510 rows 256 stay, about half, so the
    // waveform appears twice as high. A gain of 1 crops nothing.
    return clampedDiffGain(std::trunc(255.0 - 255.0 / visualGain));
}

void WOverview::paintEvent(QPaintEvent* pEvent) {
    Q_UNUSED(pEvent);
    ScopedTimer t("WOverview::paintEvent");
    QPainter painter(this);
    painter.fillRect(rect(), m_qColorBackground);
    if (!m_backgroundPixmap.isNull()) {
        painter.drawPixmap(rect(), m_backgroundPixmap);
    }
    // Without a track only the background is shown.
    if (!m_pCurrentTrack) {
        return;
    }

    if (m_endOfTrack) {
        painter.setOpacity(0.8);
        painter.setPen(QPen(QBrush(m_endOfTrackColor), 1.5 * m_scaleFactor));
        painter.setBrush(QColor(Qt::transparent));
        painter.drawRect(0, 0, width() - 1, height() - 1);
        painter.setOpacity(0.3);
        painter.setBrush(QBrush(m_endOfTrackColor));
        painter.drawRect(1, 1, width() - 3, height() - 3);
        // The opacity stays set on the painter, so it is restored before the axis and the waveform
        // are drawn.
        painter.setOpacity(1.0);
    }

    painter.setPen(QPen(QBrush(m_signalColors.getAxesColor()), m_scaleFactor));
    if (m_orientation == Qt::Horizontal) {
        painter.drawLine(0, height() / 2, width(), height() / 2);
    } else {
        painter.drawLine(width() / 2, 0, width() / 2, height());
    }

    if (!m_waveformSourceImage.isNull()) {
        const int diffGain = currentDiffGain();
        // Cropping and smooth scaling are costly, so a repaint that only moves the marker reuses
        // the cached image.
        if (diffGain != m_diffGain || m_waveformImageScaled.isNull()) {
            QImage cropped = m_waveformSourceImage.copy(0,
                    diffGain,
                    m_waveformSourceImage.width(),
                    m_waveformSourceImage.height() - 2 * diffGain);
            // The source image has time running to the right. Swapping the axes before the scaling
            // makes it run downwards, and the result then fits width by height.
            if (m_orientation == Qt::Vertical) {
                cropped = cropped.transformed(kTransposed);
            }
            m_waveformImageScaled = cropped.scaled(qRound(width() * m_devicePixelRatio),
                    qRound(height() * m_devicePixelRatio),
                    Qt::IgnoreAspectRatio,
                    Qt::SmoothTransformation);
            m_diffGain = diffGain;
        }
        painter.drawImage(rect(), m_waveformImageScaled);

        const QColor playedOverlay = m_signalColors.getPlayedOverlayColor();
        // The overlay covers the pixels before the play marker; a fully transparent color is
        // skipped.
        if (playedOverlay.alpha() > 0) {
            if (m_orientation == Qt::Horizontal) {
                painter.fillRect(0, 0, m_iPos, m_waveformImageScaled.height(), playedOverlay);
            } else {
                painter.fillRect(0, 0, m_waveformImageScaled.width(), m_iPos, playedOverlay);
            }
        }
    }

    if (m_dAnalyzerProgress < 1.0) {
        painter.setPen(QPen(m_signalColors.getAxesColor(), 3 * m_scaleFactor));
        // The line covers the part still to be analyzed: at 0.3 on a width of 400 it runs from 120
        // to 400. At 0 there is no line, only the text.
        if (m_dAnalyzerProgress > 0.0) {
            if (m_orientation == Qt::Horizontal) {
                painter.drawLine(static_cast<int>(m_dAnalyzerProgress * width()),
                        height() / 2,
                        width(),
                        height() / 2);
            } else {
                painter.drawLine(width() / 2,
                        static_cast<int>(m_dAnalyzerProgress * height()),
                        width() / 2,
                        height());
            }
        }
        // Above one half no text is drawn until slotAnalyzerProgress reports 999.
        if (m_dAnalyzerProgress <= 0.5) {
            paintText(m_trackLoaded ? tr("Ready to play, analyzing ..") : tr("Loading track .."),
                    &painter);
        } else if (m_bAnalyzerFinalizing) {
            paintText(tr("Finalizing .."), &painter);
        }
    } else if (!m_trackLoaded) {
        paintText(tr("Loading track .."), &painter);
    }

    const double trackSamples = m_trackSamplesControl->get();
    // The test also protects the division below from a track length of 0.
    if (m_trackLoaded && trackSamples > 0.0) {
        const float offset = 1.0f;
        // Sample 0 falls on pixel 1 and the last sample on length() - 1. With a length of 402, the
        // middle of the track is at 1 + 200 = 201.
        const float gain = static_cast<float>((length() - 2) / trackSamples);
        paintMarkRanges(&painter, gain, offset);
        paintMarks(&painter, gain, offset);
        // The transform is set after the ranges and marks, which choose their axes themselves.
        // paintPositionMarker draws as if horizontal and needs the swap.
        if (m_orientation == Qt::Vertical) {
            painter.setTransform(kTransposed);
        }
        paintPositionMarker(&painter);
    }
}

void WOverview::paintMarkRanges(QPainter* pPainter, float gain, float offset) {
    for (const WaveformMarkRange& range : m_markRanges) {
        if (!range.showRange()) {
            continue;
        }
        const double start = range.start();
        const double end = range.end();
        // A range is left out only when both ends are negative; one end at 0 or above is enough to
        // draw it.
        if (start < 0.0 && end < 0.0) {
            continue;
        }
        const qreal startPosition = offset + start * gain;
        const qreal endPosition = offset + end * gain;
        const QColor color = range.active() ? range.activeColor() : range.disabledColor();
        pPainter->setOpacity(range.active() ? 0.4 : 0.2);
        pPainter->setPen(color);
        pPainter->setBrush(color);
        if (m_orientation == Qt::Horizontal) {
            // The rectangle reaches past both edges across the widget, so that only the outlines
            // at its start and end are visible.
            pPainter->drawRect(QRectF(QPointF(startPosition, -2.0),
                    QPointF(endPosition, height() + 1.0)));
        } else {
            pPainter->drawRect(QRectF(QPointF(-2.0, startPosition),
                    QPointF(width() + 1.0, endPosition)));
        }
    }
}

void WOverview::paintMarks(QPainter* pPainter, float gain, float offset) {
    const QPen shadowPen(QBrush(m_qColorBackground), 2.5 * m_scaleFactor);
    QFont markerFont = pPainter->font();
    markerFont.setPixelSize(static_cast<int>(10 * m_scaleFactor));
    QFont shadowFont = pPainter->font();
    shadowFont.setWeight(99);
    shadowFont.setPixelSize(static_cast<int>(10 * m_scaleFactor));
    // The text is placed by the metrics of the marker font, and the shadow is drawn at that same
    // point.
    const QFontMetricsF markerMetrics(markerFont);

    pPainter->setOpacity(0.9);
    for (const auto& pMark : m_marks) {
        // A negative position marks no place in the track.
        if (!pMark->isValid() || pMark->getSamplePosition() < 0.0) {
            continue;
        }
        const WaveformMarkProperties& properties = pMark->getProperties();
        const qreal p = offset + pMark->getSamplePosition() * gain;
        const QLineF line = m_orientation == Qt::Horizontal
                ? QLineF(p, 0.0, p, height())
                : QLineF(0.0, p, width(), p);
        // The wider line in the background color goes first and remains as a border around the
        // colored one, which keeps the mark readable on the waveform.
        pPainter->setPen(shadowPen);
        pPainter->drawLine(line);
        pPainter->setPen(properties.m_color);
        pPainter->drawLine(line);

        if (properties.m_text.isEmpty()) {
            continue;
        }
        const Qt::Alignment halign = properties.m_align & Qt::AlignHorizontal_Mask;
        const Qt::Alignment valign = properties.m_align & Qt::AlignVertical_Mask;
        const QRectF textRect = markerMetrics.tightBoundingRect(properties.m_text);
        QPointF textPoint;
        // drawText takes the baseline, so the text height is added to place text below a given
        // top. With a height of 60 and text 8 high, centering gives a baseline of 34 and the text
        // covers about 26 to 34. Left alignment puts the text before the line, right alignment
        // behind it.
        if (m_orientation == Qt::Horizontal) {
            if (halign == Qt::AlignLeft) {
                textPoint.setX(p - textRect.width());
            } else if (halign == Qt::AlignHCenter) {
                textPoint.setX(p - textRect.width() * 0.5);
            } else {
                textPoint.setX(p + 0.5);
            }
            if (valign == Qt::AlignTop) {
                textPoint.setY(textRect.height() + 0.5);
            } else if (valign == Qt::AlignVCenter) {
                textPoint.setY((height() + textRect.height()) * 0.5);
            } else {
                textPoint.setY(height() - 0.5);
            }
        } else {
            if (halign == Qt::AlignLeft) {
                textPoint.setX(1.0);
            } else if (halign == Qt::AlignHCenter) {
                textPoint.setX((width() - textRect.width()) * 0.5);
            } else {
                textPoint.setX(width() - textRect.width());
            }
            // Here the line runs across the widget, so the vertical alignment places the text
            // above, on or below it; the ascent moves the baseline down far enough to clear the
            // line.
            if (valign == Qt::AlignTop) {
                textPoint.setY(p - 1.0);
            } else if (valign == Qt::AlignVCenter) {
                textPoint.setY(p + textRect.height() * 0.5);
            } else {
                textPoint.setY(p + markerMetrics.ascent());
            }
        }
        pPainter->setPen(shadowPen);
        pPainter->setFont(shadowFont);
        pPainter->drawText(textPoint, properties.m_text);
        pPainter->setPen(properties.m_textColor);
        pPainter->setFont(markerFont);
        pPainter->drawText(textPoint, properties.m_text);
    }
}

// Works in horizontal coordinates only, with x along the track and y across it; for a vertical
// widget the caller has swapped the axes. It sets its own pen and opacity, because the marks
// painted before leave theirs behind.
void WOverview::paintPositionMarker(QPainter* pPainter) {
    const int b = breadth();
    pPainter->setPen(QPen(QBrush(m_qColorBackground), m_scaleFactor));
    pPainter->setOpacity(0.5);
    pPainter->drawLine(m_iPos + 1, 0, m_iPos + 1, b);
    pPainter->drawLine(m_iPos - 1, 0, m_iPos - 1, b);

    pPainter->setPen(QPen(m_signalColors.getPlayPosColor(), m_scaleFactor));
    pPainter->setOpacity(1.0);
    pPainter->drawLine(m_iPos, 0, m_iPos, b);

    // Two small triangles point inwards from the edges. With a breadth of 60 the lower one has its
    // base at 59 and its tip at 57.
    pPainter->drawLine(m_iPos - 2, 0, m_iPos, 2);
    pPainter->drawLine(m_iPos, 2, m_iPos + 2, 0);
    pPainter->drawLine(m_iPos - 2, 0, m_iPos + 2, 0);

    pPainter->drawLine(m_iPos - 2, b - 1, m_iPos, b - 3);
    pPainter->drawLine(m_iPos, b - 3, m_iPos + 2, b - 1);
    pPainter->drawLine(m_iPos - 2, b - 1, m_iPos + 2, b - 1);
}

void WOverview::paintText(const QString& text, QPainter* pPainter) {
    QColor lowColor = m_signalColors.getLowColor();
    lowColor.setAlphaF(0.5);
    QPen pen(QBrush(lowColor), 1.25 * m_scaleFactor, Qt::SolidLine, Qt::RoundCap);
    pPainter->setPen(pen);
    QFont font = pPainter->font();
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(text);
    const int textLength = length();
    // Text that is too long gets a smaller font. At a scale of 1, a text 300 wide in 12 point on a
    // length of 205 is set in 200 * 12 / 300 = 8 point. The lower limit of 6 wins over the fit, so
    // a very short widget may still cut the text off.
    if (textWidth > textLength) {
        const qreal pointSize = font.pointSizeF();
        font.setPointSizeF(std::max(6.0 * m_scaleFactor,
                (textLength - 5 * m_scaleFactor) * pointSize / textWidth));
        pPainter->setFont(font);
    }
    // This is a quarter turn clockwise, not the axis swap used for the marker, which would mirror
    // the letters. The text then reads downwards along the right edge.
    if (m_orientation == Qt::Vertical) {
        pPainter->setTransform(QTransform(0, 1, -1, 0, width(), 0));
    }
    pPainter->drawText(static_cast<int>(10 * m_scaleFactor),
            static_cast<int>(12 * m_scaleFactor),
            text);
    // The ranges and marks painted afterwards expect untransformed widget coordinates.
    pPainter->resetTransform();
}
