#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <vector>

#include "control/controlproxy.h"
#include "preferences/usersettings.h"
#include "track/trackpointer.h"
#include "waveform/renderers/waveformmarkrange.h"
#include "waveform/renderers/waveformmarkset.h"
#include "waveform/renderers/waveformsignalcolors.h"
#include "waveform/waveform.h"
#include "widget/trackdroptarget.h"
#include "widget/wwidget.h"

class QDomNode;
class QPainter;
class SkinContext;

// The whole track of one deck as a summary waveform along the widget, with
// the play marker, cue and hot-cue marks, ranges such as the loop, the
// end-of-track warning and the analysis progress. The summary is drawn once
// into a source image and extended as the analysis proceeds; a click or
// drag moves the marker and the release seeks. The variants differ only in
// how they draw one summary sample. GUI thread.
class WOverview : public WWidget, public TrackDropTarget {
    Q_OBJECT
  public:
    void setup(const QDomNode& node, const SkinContext& context);

  signals:
    void trackDropped(QString filename, QString group) override;

  public slots:
    void onConnectedControlChanged(double dParameter, double dValue) override;
    void slotTrackLoaded(TrackPointer pTrack);
    void slotLoadingTrack(TrackPointer pNewTrack, TrackPointer pOldTrack);

    // Set by the waveform display settings: whether a complete summary is
    // stretched to its measured peak, and the display gain of the whole
    // signal otherwise (1 shows the full 0 to 255 range).
    void setOverviewNormalized(bool normalized);
    void setVisualGain(double gain);

  private slots:
    void onEndOfTrackChange(double v);
    void onMarkChanged(double v);
    void onMarkRangeChange(double v);
    void slotWaveformSummaryUpdated();
    void slotAnalyzerProgress(int progress);

  protected:
    WOverview(const char* pGroup, UserSettingsPointer pConfig, QWidget* pParent = nullptr);

    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

    // Draws the summary entries that arrived since the last call; true
    // when the source image changed.
    virtual bool drawNextPixmapPart() = 0;

    // The common frame of drawNextPixmapPart. Creates the source image at
    // the given height when needed and gives the pairs to draw, from
    // *pFirst (even) below *pCompletion; false when there is less than one
    // new pixel to show.
    bool beginNextPixmapPart(int imageHeight, int* pFirst, int* pCompletion);
    // Measures the peak of the drawn pairs and marks them drawn.
    void endNextPixmapPart(int first, int completion);

    QImage m_waveformSourceImage;
    WaveformSignalColors m_signalColors;
    ConstWaveformPointer m_pWaveform;
    double m_devicePixelRatio;

  private:
    int length() const {
        return m_orientation == Qt::Horizontal ? width() : height();
    }
    int breadth() const {
        return m_orientation == Qt::Horizontal ? height() : width();
    }
    void setPositionFromMouse(const QPoint& point);
    // Rows cropped at the top and at the bottom of the source image.
    int currentDiffGain() const;
    void clearSummary();
    void paintText(const QString& text, QPainter* pPainter);
    void paintMarkRanges(QPainter* pPainter, float gain, float offset);
    void paintMarks(QPainter* pPainter, float gain, float offset);
    void paintPositionMarker(QPainter* pPainter);

    QImage m_waveformImageScaled;
    int m_actualCompletion;
    bool m_pixmapDone;
    float m_waveformPeak;
    int m_diffGain;
    const QString m_group;
    UserSettingsPointer m_pConfig;
    ControlProxy* m_endOfTrackControl;
    bool m_endOfTrack;
    ControlProxy* m_trackSamplesControl;
    TrackPointer m_pCurrentTrack;
    bool m_bDrag;
    int m_iPos;
    Qt::Orientation m_orientation;
    QPixmap m_backgroundPixmap;
    QString m_backgroundPixmapPath;
    QColor m_qColorBackground;
    QColor m_endOfTrackColor;
    WaveformMarkSet m_marks;
    std::vector<WaveformMarkRange> m_markRanges;
    double m_a;
    double m_b;
    double m_dAnalyzerProgress;
    bool m_bAnalyzerFinalizing;
    bool m_trackLoaded;
    bool m_overviewNormalized;
    double m_visualGain;
};
