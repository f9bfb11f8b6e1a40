#pragma once

#include <QItemSelection>
#include <QList>
#include <QWidget>

#include "preferences/usersettings.h"
#include "track/trackpointer.h"
#include "widget/libraryview.h"

class BaseSqlTableModel;
class QHBoxLayout;
class QPushButton;
class TrackCollection;
class WTrackTableView;

// A pane of library tracks over a table view, with buttons to select all
// rows and to purge the selected ones. GUI thread.
class DlgPurgeableTracks : public QWidget, public virtual LibraryView {
    Q_OBJECT
  public:
    ~DlgPurgeableTracks() override;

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

  signals:
    void trackSelected(TrackPointer pTrack);

  public slots:
    void clicked();
    void selectAll();
    // The buttons act on the rows just selected: enabled exactly when the
    // newly selected part holds an index.
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

  protected:
    // Takes the model, which the view shows.
    DlgPurgeableTracks(QWidget* pParent,
            UserSettingsPointer pConfig,
            TrackCollection* pTrackCollection,
            BaseSqlTableModel* pTableModel);

    // Puts a button for the selected rows before the purge button: it
    // starts disabled, runs the view's action and then selects the tracks
    // again.
    void addSelectionButton(QPushButton* pButton, void (WTrackTableView::*action)());

    BaseSqlTableModel* baseTableModel() const {
        return m_pTableModel;
    }

  private:
    void connectSelectionButton(QPushButton* pButton, void (WTrackTableView::*action)());

    BaseSqlTableModel* m_pTableModel;
    WTrackTableView* m_pTrackTableView;
    QPushButton* m_pPurgeButton;
    QPushButton* m_pSelectAllButton;
    QHBoxLayout* m_pControls;
    // The buttons enabled by a selection, the purge button last.
    QList<QPushButton*> m_selectionButtons;
};
