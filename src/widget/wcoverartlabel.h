#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPoint>

#include "track/coverinfo.h"
#include "track/trackpointer.h"

class DlgCoverArtFullSize;
class WCoverArtMenu;

// The cover thumbnail of the track editor: shows the cover it is handed in
// a 100 x 100 box, opens the full-size window on a click and the cover
// menu on a right click, whose choices it relays. GUI thread.
class WCoverArtLabel : public QLabel {
    Q_OBJECT
  public:
    static constexpr int kDisplaySize = 100;

    explicit WCoverArtLabel(QWidget* pParent = nullptr);
    ~WCoverArtLabel() override;

    // A null pixmap shows the default cover.
    void setCoverArt(const CoverInfo& info, QPixmap pixmap);
    // The track that the full-size window shows.
    void loadTrack(TrackPointer pTrack);

    WCoverArtMenu* coverMenu() const {
        return m_pCoverMenu;
    }
    DlgCoverArtFullSize* fullSizeWindow() const {
        return m_pDlgFullSize;
    }

  signals:
    void coverInfoSelected(const CoverInfoRelative& coverInfo);
    void reloadCoverArt();

  public slots:
    void slotCoverMenu(QPoint pos);

  protected:
    void mousePressEvent(QMouseEvent* pEvent) override;

  private:
    QPixmap scaledToDisplay(const QPixmap& pixmap) const;

    QPixmap m_loadedCover;
    TrackPointer m_pLoadedTrack;
    WCoverArtMenu* m_pCoverMenu;
    DlgCoverArtFullSize* m_pDlgFullSize;
    QPixmap m_defaultCover;
};
