#pragma once

#include <QMenu>

#include "track/coverinfo.h"

class QAction;

// The context menu of a cover: choose a new image file, clear the cover, or
// reload it from the track's tags or folder. It only reports the choice;
// whoever shows the cover stores it on the track. GUI thread.
class WCoverArtMenu : public QMenu {
    Q_OBJECT
  public:
    explicit WCoverArtMenu(QWidget* pParent = nullptr);

    // The cover that "Choose new cover" starts from (its folder).
    void setCoverInfo(const CoverInfo& info);

  signals:
    void coverInfoSelected(const CoverInfoRelative& info);
    void reloadCoverArt();

  protected:
    // Asks the user for an image file; empty when cancelled.
    virtual QString chooseCoverFile(
            const QString& title, const QString& folder, const QString& filter);

  private slots:
    void slotChange();
    void slotUnset();

  private:
    QAction* const m_pChange;
    QAction* const m_pReload;
    QAction* const m_pUnset;
    CoverInfo m_coverInfo;
};
