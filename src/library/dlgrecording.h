#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "preferences/usersettings.h"
#include "track/trackpointer.h"
#include "widget/libraryview.h"

class QAbstractItemModel;
class QLabel;
class QPushButton;
class RecordingManager;
class TrackCollection;
class TrackModelProxy;
class WTrackTableView;

// The file browser's table model as the recording pane uses it: an item
// model that is also a TrackModel, and the call that makes it list a
// folder's files, leaving out the one being written (none when empty).
struct RecordingBrowseModel {
    QAbstractItemModel* pModel = nullptr;
    std::function<void(const QString& folder, const QString& fileBeingWritten)> showFolder;
};

// The recording pane: a button that starts and stops recording the master
// mix, the state of the running recording, and the files of the recording
// folder. GUI thread.
class DlgRecording : public QWidget, public virtual LibraryView {
    Q_OBJECT
  public:
    // The recording manager is not owned.
    DlgRecording(QWidget* pParent,
            UserSettingsPointer pConfig,
            TrackCollection* pTrackCollection,
            RecordingManager* pRecordingManager);
    ~DlgRecording() override;

    // The list of files, shown through a proxy that does its own
    // searching, and pointed at the recording folder at once.
    void setBrowseModel(RecordingBrowseModel browseModel);

    void activateView() override;
    bool isViewFocused() const override;
    void applySearch(const QString& text) override;
    void loadSelection() override;
    void loadSelectionIntoGroup(QString group, bool play = false) override;
    void moveSelectionBy(int delta) override;

    QString currentSearch() const;

    QPushButton* recordButton() const {
        return m_pRecordButton;
    }
    QLabel* statusLabel() const {
        return m_pStatusLabel;
    }
    WTrackTableView* tableView() const {
        return m_pTrackTableView;
    }
    TrackModelProxy* proxyModel() const {
        return m_pProxyModel;
    }

  signals:
    void loadTrack(TrackPointer tio);
    void loadTrackToPlayer(TrackPointer tio, QString group, bool play);
    void restoreSearch(QString search);

  public slots:
    // The argument is not used: the manager's state decides.
    void toggleRecording(bool toggle);
    void slotRecordingEnabled(bool);
    void slotBytesRecorded(int);
    void refreshBrowseModel();
    void slotRestoreSearch();
    void slotDurationRecorded(QString durationRecorded);

  private:
    void updateStatusLabel();

    const UserSettingsPointer m_pConfig;
    RecordingManager* const m_pRecordingManager;
    RecordingBrowseModel m_browseModel;
    TrackModelProxy* m_pProxyModel;
    WTrackTableView* m_pTrackTableView;
    QPushButton* m_pRecordButton;
    QLabel* m_pStatusLabel;
    QString m_recordingDir;
    QString m_bytesRecordedStr;
    QString m_durationRecordedStr;
};
