#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPoint>

#include "track/coverinforelative.h"
#include "track/trackpointer.h"
#include "ui_dlgcoverartfullsize.h"

class BaseTrackPlayer;
class QMouseEvent;
class QResizeEvent;
class QWheelEvent;
class WCoverArtMenu;

// One track's cover as large as the screen allows. It follows the track of
// its player (when it has one), zooms around the cursor with the mouse
// wheel, closes on a left click and offers the cover menu on a right
// click. GUI thread.
class DlgCoverArtFullSize : public QDialog, public Ui::DlgCoverArtFullSize {
    Q_OBJECT
  public:
    // The player is not owned and may be null.
    explicit DlgCoverArtFullSize(QWidget* pParent = nullptr, BaseTrackPlayer* pPlayer = nullptr);
    ~DlgCoverArtFullSize() override;

    // Shows, raises and activates the window, then loads the track's
    // cover into it. A null track does nothing.
    void init(TrackPointer pTrack);

    WCoverArtMenu* coverMenu() const {
        return m_pCoverMenu;
    }

  public slots:
    void slotLoadTrack(TrackPointer pTrack);
    void slotCoverFound(const QObject* pRequestor,
            CoverInfoRelative info,
            QPixmap pixmap,
            bool fromCache);
    void slotTrackCoverArtUpdated();
    void slotCoverMenu(QPoint pos);
    void slotCoverInfoSelected(CoverInfoRelative coverInfo);
    void slotReloadCoverArt();

  protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

  private:
    // The kept pixmap scaled into the dialog's current size.
    void showScaledPixmap();

    QPixmap m_pixmap;
    TrackPointer m_pLoadedTrack;
    BaseTrackPlayer* m_pPlayer;
    WCoverArtMenu* m_pCoverMenu;
};
