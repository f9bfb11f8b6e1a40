#pragma once

#include <QItemSelection>
#include <QWidget>

#include "preferences/usersettings.h"
#include "track/trackpointer.h"
#include "widget/libraryview.h"

class HiddenTableModel;
class QPushButton;
class TrackCollection;
class WTrackTableView;

// The tracks hidden from the library, with buttons to unhide or purge the
// selected ones. GUI thread.
class DlgHidden : public QWidget, public virtual LibraryView {
    Q_OBJECT
  public:
    DlgHidden(QWidget* pParent, UserSettingsPointer pConfig, TrackCollection* pTrackCollection);
    ~DlgHidden() override;

    // Selects the tracks again.
    void activateView() override;
    bool isViewFocused() const override;
    void applySearch(const QString& text) override;
    void loadSelection() override;
    void loadSelectionIntoGroup(QString group, bool play = false) override;
    void moveSelectionBy(int delta) override;

    QPushButton* unhideButton() const {
        return m_pUnhideButton;
    }
    QPushButton* purgeButton() const {
        return m_pPurgeButton;
    }
    QPushButton* selectAllButton() const {
        return m_pSelectAllButton;
    }
    WTrackTableView* tableView() const {
        return m_pTrackTableView;
    }
    HiddenTableModel* tableModel() const {
        return m_pTableModel;
    }

  signals:
    void trackSelected(TrackPointer pTrack);

  public slots:
    void clicked();
    void selectAll();
    // The buttons act on the rows just selected: enabled exactly when the
    // newly selected part holds an index.
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

  private:
    HiddenTableModel* m_pTableModel;
    WTrackTableView* m_pTrackTableView;
    QPushButton* m_pUnhideButton;
    QPushButton* m_pPurgeButton;
    QPushButton* m_pSelectAllButton;
};
