#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "preferences/usersettings.h"

class ControlObject;
class ControlProxy;
class ControlPushButton;
class EngineSideChain;

// Turns the wish to record the master mix into files named from the
// start's date and time: writes "[Recording]" "Path" and "CuePath" for the
// engine's recorder and tells it through the status control to start,
// split and stop; splits by size or duration, counts bytes and seconds and
// warns once when the recording folder's disk runs low. GUI thread.
class RecordingManager : public QObject {
    Q_OBJECT
  public:
    // Bytes free to the user on the volume of the folder, or -1 when
    // unknown.
    using FreeSpaceProvider = std::function<qint64(const QString& folder)>;

    // With a side chain, adds the engine's recorder to it.
    RecordingManager(UserSettingsPointer pConfig, EngineSideChain* pSideChain);
    ~RecordingManager() override;

    void startRecording();
    void stopRecording();
    bool isRecordingActive() const {
        return m_bRecording;
    }
    void setRecordingDir();
    // The current file's name without its folder; empty when idle.
    QString recordingFileName() const {
        return m_recordingFile;
    }
    QString recordingLocation() const {
        return m_recordingLocation;
    }

    // Tests replace the file system's answer.
    void setFreeSpaceProvider(FreeSpaceProvider provider);

  signals:
    void bytesRecorded(int);
    void isRecording(bool);
    void durationRecorded(QString);

  public slots:
    void slotIsRecording(bool recording, bool error);
    void slotBytesRecorded(int bytes);
    void slotDurationRecorded(qulonglong seconds);

  private slots:
    void slotSetRecording(bool recording);
    void slotToggleRecording(double value);

  private:
    void splitContinueRecording();
    void warnFreespace();
    static QString formatDuration(quint64 seconds);

    std::unique_ptr<ControlObject> m_pStatusControl;
    std::unique_ptr<ControlPushButton> m_pToggleRecording;
    ControlProxy* m_pCoRecStatus;
    UserSettingsPointer m_pConfig;
    QString m_recordingDir;
    QString m_recording_base_file;
    QString m_recordingFile;
    QString m_recordingLocation;
    bool m_bRecording;
    bool m_iFreeSpaceWarned;
    qint64 m_dfSilence; // bytes left before the next free-space check
    quint64 m_iNumberOfBytesRecorded;
    quint64 m_iNumberOfBytesRecordedSplit;
    quint64 m_split_size;
    unsigned int m_split_time;
    int m_iNumberSplits;
    unsigned int m_secondsRecorded;
    unsigned int m_secondsRecordedSplit;
    FreeSpaceProvider m_freeSpace;
};
