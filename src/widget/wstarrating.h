#pragma once

#include <QRect>
#include <QString>

#include "library/starrating.h"
#include "track/trackpointer.h"
#include "widget/wwidget.h"

class QDomNode;
class QEvent;
class QMouseEvent;
class QPaintEvent;
class SkinContext;
class Track;

// The star rating of a deck's track. While the pointer is over the widget
// the stars preview the rating under it; a click stores it in the track,
// leaving shows the stored rating again. GUI thread.
class WStarRating : public WWidget {
    Q_OBJECT
  public:
    explicit WStarRating(const QString& group, QWidget* pParent = nullptr);

    // Switches mouse tracking on; reads no skin child.
    virtual void setup(const QDomNode& node, const SkinContext& context);

    // The style's push-button size around the stars. Also places the
    // stars in the middle of that size: before the first call they are
    // painted nowhere.
    QSize sizeHint() const override;

    void fillDebugTooltip(QStringList* pDebug) override;

    // The count of the stars painted now.
    int shownStarCount() const {
        return m_starRating.starCount();
    }

  public slots:
    void slotTrackLoaded(TrackPointer pTrack);
    void slotTrackLoaded() {
        slotTrackLoaded(TrackPointer());
    }

  protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;

  private slots:
    void updateRating(Track* pTrack);

  private:
    // 0 without a track.
    int currentRating() const;
    // The star under widget coordinate x, 0 outside the stars.
    int starAtPosition(int x) const;

    StarRating m_starRating;
    TrackPointer m_pCurrentTrack;
    // Set by sizeHint.
    mutable QRect m_contentRect;
};
