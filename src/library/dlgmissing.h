#pragma once

#include <QItemSelection>
#include <QWidget>

#include "preferences/usersettings.h"
#include "track/trackpointer.h"
#include "widget/libraryview.h"

class MissingTableModel;
class QPushButton;
class TrackCollection;
class WTrackTableView;

// The library's tracks whose files are missing, with a button to purge the
// selected ones. GUI thread.
class DlgMissing : public QWidget, public virtual LibraryView {
    Q_OBJECT
  public:
    DlgMissing(QWidget* pParent, UserSettingsPointer pConfig, TrackCollection* pTrackCollection);
    ~DlgMissing() override;

    // Selects the tracks again.
    void activateView() override;
    bool isViewFocused() const override;
    void applySearch(const QString& text) override;
    void loadSelection() override;
    void loadSelectionIntoGroup(QString group, bool play = false) override;
    void moveSelectionBy(int delta) override;

    QPushButton* purgeButton() const {
        return m_pPurgeButton;
    }
    QPushButton* selectAllButton() const {
        return m_pSelectAllButton;
    }
    WTrackTableView* tableView() const {
        return m_pTrackTableView;
    }
    MissingTableModel* tableModel() const {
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
    MissingTableModel* m_pTableModel;
    WTrackTableView* m_pTrackTableView;
    QPushButton* m_pPurgeButton;
    QPushButton* m_pSelectAllButton;
};
