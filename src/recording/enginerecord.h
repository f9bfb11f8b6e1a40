#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <memory>

#include "encoder/encoder.h"
#include "encoder/encodercallback.h"
#include "engine/sidechain/sidechainconsumer.h"
#include "preferences/usersettings.h"
#include "track/trackpointer.h"

class ControlProxy;

// The recorder among the side chain's consumers. While the recording
// status control is on (ready or split) it records into the file that
// "[Recording]" "Path" names, with the chosen encoder, and into "CuePath"
// when cue files are on; a new path starts a new file, off closes it.
// Runs on the side chain's thread; its signals reach the recording
// manager queued.
class EngineRecord : public QObject, public SideChainConsumer, public EncoderCallback {
    Q_OBJECT
  public:
    explicit EngineRecord(UserSettingsPointer pConfig);
    ~EngineRecord() override;

    // Side-chain thread.
    void process(const float* pSamples, int count) override;
    void shutdown() override;

    // The encoder's sink: the open recording file.
    void write(const unsigned char* pHeader,
            const unsigned char* pBody,
            int headerLen,
            int bodyLen) override;
    qint64 tell() override;
    void seek(qint64 position) override;
    qint64 filelength() override;

  signals:
    // Bytes written while encoding the last block.
    void bytesRecorded(int bytes);
    void isRecording(bool recording, bool error);
    // Whole seconds recorded into the current file.
    void durationRecorded(qulonglong durationInt);

  private:
    // Opens the file and the cue file the settings name now; false, with
    // nothing open, when the file or the encoder cannot be made.
    bool openFiles(const QString& path);
    void closeFiles();
    bool openCueFile();
    void writeCueHeader();
    void writeCueTrack(const TrackPointer& pTrack);
    void updateCue();
    void writeSamples(const float* pSamples, int count);

    UserSettingsPointer m_pConfig;
    std::unique_ptr<ControlProxy> m_pRecordingStatus;
    std::unique_ptr<ControlProxy> m_pSamplerate;

    QFile m_file;
    QFile m_cueFile;
    std::shared_ptr<Encoder> m_pEncoder;
    Encoder::Format m_format;
    bool m_recording;
    bool m_cueEnabled;
    int m_samplerate;
    quint64 m_frames;           // in the current file
    quint64 m_headerFrames;     // in the current file when its header was written
    qulonglong m_lastSeconds;
    qint64 m_blockBytes;        // written during the current block
    int m_cueTrackNumber;
    TrackPointer m_pCurrentTrack;
    QString m_failedPath; // not tried again until the next start
};
