/*
 * Declares the pane that lets the user pick tracks for analysis and follow the batch. Requests
 * leave through signals and the state of the batch comes back through the public slots, so the
 * class needs no knowledge of the analyser. A batch is expected to report its size through
 * trackAnalysisStarted before its progress, because the label is built from that total.
 */
#pragma once

#include <QItemSelection>
#include <QList>
#include <QWidget>

#include "track/trackid.h"
#include "preferences/usersettings.h"
#include "track/trackpointer.h"
#include "widget/libraryview.h"

class AnalysisLibraryTableModel;
class QLabel;
class QPushButton;
class QRadioButton;
class TrackCollection;
class WTrackTableView;

// The analysis pane: the library's tracks (all, or those added lately)
// with an analyse/stop button and the progress of a running batch.
// GUI thread.
class DlgAnalysis : public QWidget, public virtual LibraryView {
    Q_OBJECT
  public:
    DlgAnalysis(QWidget* pParent, UserSettingsPointer pConfig, TrackCollection* pTrackCollection);
    ~DlgAnalysis() override;

    void activateView() override;
    bool isViewFocused() const override;
    void applySearch(const QString& text) override;
    void loadSelection() override;
    void loadSelectionIntoGroup(QString group, bool play = false) override;
    void moveSelectionBy(int delta) override;

    int queuedTrackCount() const {
        return m_queuedTrackCount;
    }
    QPushButton* analyzeButton() const {
        return m_pAnalyzeButton;
    }
    QLabel* progressLabel() const {
        return m_pProgressLabel;
    }
    WTrackTableView* tableView() const {
        return m_pTrackTableView;
    }
    AnalysisLibraryTableModel* tableModel() const {
        return m_pTableModel;
    }

  signals:
    void loadTrack(TrackPointer pTrack);
    void loadTrackToPlayer(TrackPointer pTrack, QString player, bool play = false);
    // Carries the valid ids among the selected rows. The receiver answers through the analysis
    // slots below.
    void analyzeTracks(QList<TrackId> trackIds);
    void stopAnalysis();
    void trackSelected(TrackPointer pTrack);

  public slots:
    void tableSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void selectAll();
    void analyze();
    void trackAnalysisFinished(int size);
    void trackAnalysisProgress(int progress);
    void trackAnalysisStarted(int size);
    void showRecentSongs();
    void showAllSongs();
    // Hides the QObject method of the same name in order to cover the table as well.
    void installEventFilter(QObject* pFilter);
    void analysisActive(bool bActive);

  private:
    // The model, the view and the controls are created with this widget as parent, so Qt deletes
    // them with it.
    AnalysisLibraryTableModel* m_pTableModel;
    WTrackTableView* m_pTrackTableView;
    QPushButton* m_pAnalyzeButton;
    QPushButton* m_pSelectAllButton;
    QRadioButton* m_pRecentButton;
    QRadioButton* m_pAllButton;
    QLabel* m_pProgressLabel;
    // Written only by analysisActive; a click on the button does not change it.
    bool m_bAnalysisActive = false;
    int m_queuedTrackCount = 0;
    // Counts from 1 within the batch; 0 until the first analyze().
    int m_currentTrack = 0;
};
