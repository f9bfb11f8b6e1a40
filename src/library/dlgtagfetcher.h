#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "ui_dlgtagfetcher.h"
#include "musicbrainz/tagfetcher.h"
#include "preferences/usersettings.h"
#include "track/trackpointer.h"

class Track;

// The modeless dialog that looks a track's tags up by its sound and writes
// the suggestion the user picks into the track. Its owner connects next()
// and previous() to load the neighbouring tracks and calls loadTrack() and
// show() for each. The settings name the web services and their client
// key (WebServiceSettings). GUI thread.
class DlgTagFetcher : public QDialog, public Ui::DlgTagFetcher {
    Q_OBJECT
  public:
    enum class NetworkFailure : int {
        NONE = 0,
        // The service answered with an HTTP status.
        HTTP_STATUS = 1,
        // No HTTP status: no connection, time-out.
        UNKNOWN = 2,
        // Nothing was sent: no client key for the lookup service is set.
        NO_CLIENT_KEY = 3,
    };

    DlgTagFetcher(QWidget* parent, UserSettingsPointer pConfig);
    ~DlgTagFetcher() override = default;

    // The track shown; null before the first load.
    TrackPointer loadedTrack() const {
        return m_track;
    }

  signals:
    void next();
    void previous();

  public slots:
    // Shows this track's fetch from the start; a null track does nothing.
    void loadTrack(TrackPointer track);
    void updateTrackMetadata(Track* pTIO);

  private slots:
    void fetchTagFinished(TrackPointer track, QList<TrackPointer> tracks);
    void resultSelected();
    void fetchTagProgress(QString message);
    void slotNetworkError(int status, QString app);
    void slotClientKeyMissing(QString app);
    // Writes the selected suggestion into the loaded track; the dialog
    // stays open.
    void apply();
    // Cancels the fetch and closes the dialog (accepted).
    void quit();

  private:
    void connectControls();
    void refreshPage();
    void addHeaderRow(const QString& text);
    void addTrackRow(const TrackPointer& pTrack, int index);

    TrackPointer m_track;
    bool m_pending = true;
    int m_selectedResult = -1;
    QList<TrackPointer> m_results;
    TagFetcher m_tagFetcher;
    NetworkFailure m_networkFailure = NetworkFailure::NONE;
};
