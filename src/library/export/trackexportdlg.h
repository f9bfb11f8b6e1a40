#pragma once

#include <QDialog>
#include <QString>
#include <future>

#include "library/export/trackexportworker.h"
#include "preferences/usersettings.h"
#include "ui_dlgtrackexport.h"

class QShowEvent;

// The modal progress dialog of a track export: starts the worker when it is
// shown, follows its progress, asks the user about existing files and
// reports the error that ended the export. Closing it in any way stops the
// worker first. GUI thread.
class TrackExportDlg : public QDialog, public Ui::DlgTrackExport {
    Q_OBJECT
  public:
    // The worker is not owned and must outlive the dialog.
    TrackExportDlg(QWidget* parent, UserSettingsPointer pConfig, TrackExportWorker* worker);
    ~TrackExportDlg() override;

  public slots:
    void slotProgress(QString filename, int progress, int count);
    void slotAskOverwriteMode(QString filename,
            std::promise<TrackExportWorker::OverwriteAnswer>* promise);
    void cancelButtonClicked();

  protected:
    void showEvent(QShowEvent* event) override;
    // Escape and the window's close button: as the Cancel button.
    void reject() override;

  private:
    // Shows the question box; its answer.
    TrackExportWorker::OverwriteAnswer askUser(const QString& filename);

    UserSettingsPointer m_pConfig;
    TrackExportWorker* m_exporter;
    bool m_finishing = false;
};
