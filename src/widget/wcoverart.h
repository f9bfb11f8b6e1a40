#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include "preferences/usersettings.h"
#include "track/coverinfo.h"
#include "track/trackpointer.h"
#include "widget/trackdroptarget.h"
#include "widget/wbasewidget.h"

class BaseTrackPlayer;
class DlgCoverArtFullSize;
class QDomNode;
class SkinContext;
class WCoverArtMenu;

// The skin's cover. With a group and a player it is a deck's cover: it
// follows the player's track, takes dropped track files and drags its
// track away. Without a group it shows the library's selected track. The
// covers come from the cover cache; a click opens the full-size window, a
// right click the cover menu. GUI thread.
class WCoverArt : public QWidget, public WBaseWidget, public TrackDropTarget {
    Q_OBJECT
  public:
    // The player is not owned and may be null.
    WCoverArt(QWidget* pParent,
            UserSettingsPointer pConfig,
            const QString& group,
            BaseTrackPlayer* pPlayer);
    ~WCoverArt() override;

    void setup(const QDomNode& node, const SkinContext& context);

    TrackPointer loadedTrack() const {
        return m_loadedTrack;
    }
    // The cover as the cache delivered it; null while none arrived.
    QPixmap loadedCover() const {
        return m_loadedCover;
    }
    QPixmap defaultCover() const {
        return m_defaultCover;
    }
    WCoverArtMenu* coverMenu() const {
        return m_pMenu;
    }
    DlgCoverArtFullSize* fullSizeWindow() const {
        return m_pDlgFullSize;
    }

  signals:
    void trackDropped(QString filename, QString group) override;

  public slots:
    void slotLoadTrack(TrackPointer pTrack);
    void slotLoadingTrack(TrackPointer pNewTrack, TrackPointer pOldTrack);
    void slotReset();
    void slotEnable(bool enable);

  private slots:
    void slotCoverFound(const QObject* pRequestor,
            const CoverInfoRelative& info,
            QPixmap pixmap,
            bool fromCache);
    void slotCoverInfoSelected(const CoverInfoRelative& info);
    void slotReloadCoverArt();
    void slotTrackCoverArtUpdated();

  protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

  private:
    QPixmap scaleToWidget(const QPixmap& pixmap) const;
    void disconnectTrack();

    const QString m_group;
    const UserSettingsPointer m_pConfig;
    bool m_bEnable;
    WCoverArtMenu* m_pMenu;
    TrackPointer m_loadedTrack;
    QPixmap m_loadedCover;
    QPixmap m_loadedCoverScaled;
    QPixmap m_defaultCover;
    QPixmap m_defaultCoverScaled;
    CoverInfo m_menuCoverInfo;
    BaseTrackPlayer* m_pPlayer;
    DlgCoverArtFullSize* m_pDlgFullSize;
};
