#pragma once

#include <QList>
#include <QObject>
#include <memory>

#include "preferences/usersettings.h"
#include "track/trackpointer.h"

class QWidget;
class TrackExportDlg;
class TrackExportWorker;

// Exports the files of a list of tracks into a folder that the user picks
// (remembered under [Library] LastTrackCopyDirectory), with a modal
// progress dialog. GUI thread.
class TrackExportWizard : public QObject {
    Q_OBJECT
  public:
    TrackExportWizard(QWidget* parent, UserSettingsPointer pConfig, const QList<TrackPointer>& tracks);
    ~TrackExportWizard() override;

    // Returns once the dialog has closed, or at once when no folder was
    // chosen.
    void exportTracks();

  private:
    bool selectDestinationDirectory();

    QWidget* m_parent;
    UserSettingsPointer m_pConfig;
    QList<TrackPointer> m_tracks;
    std::unique_ptr<TrackExportDlg> m_dialog;
    std::unique_ptr<TrackExportWorker> m_worker;
};
