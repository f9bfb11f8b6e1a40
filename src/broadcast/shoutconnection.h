#pragma once

#include <QMutex>
#include <QSemaphore>
#include <QSharedPointer>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <memory>
#include <mutex>

#include "encoder/encodercallback.h"
#include "engine/sidechain/networkoutputstreamworker.h"
#include "preferences/broadcastprofile.h"
#include "preferences/usersettings.h"
#include "track/trackpointer.h"
#include "util/fifo.h"

class ControlProxy;
class Encoder;
class QTextCodec;

struct shout;
typedef struct shout shout_t;
struct _util_dict;
typedef struct _util_dict shout_metadata_t;

// One live-broadcasting source connection to a streaming server, for one
// profile, on libshout. Its own thread connects, takes the master mix from
// its FIFO (filled by the network sound device on the engine thread),
// encodes and sends it, keeps the stream's title current and reconnects
// after a loss by the profile's rules. The GUI thread makes, starts, stops
// and destroys it.
class ShoutConnection : public QThread,
                        public EncoderCallback,
                        public NetworkOutputStreamWorker {
    Q_OBJECT
  public:
    // libshout's send queue beyond which the connection counts as lost.
    static constexpr qint64 kMaxNetworkCache = 491520;
    static constexpr int kMaxShoutFailures = 3;
    static constexpr int kConnectPendingTries = 30;
    static constexpr int kConnectPendingWaitMs = 500;
    static constexpr int kReadWaitMs = 1000;
    static constexpr int kMetadataCheckInterval = 16;

    ShoutConnection(BroadcastProfilePtr profile, UserSettingsPointer pConfig);
    ~ShoutConnection() override;

    BroadcastProfilePtr getProfile() const {
        return m_pProfile;
    }

    // GUI thread: starts the thread when broadcasting is on, the profile
    // is enabled and not connected or connecting.
    void startIfEnabled();
    // GUI thread: ends every wait of the thread at once; the thread then
    // disconnects and ends. The destructor does this too.
    void requestStop();

    // The connection's thread.
    void updateFromPreferences();
    bool processConnect();
    bool processDisconnect();

    // EncoderCallback: the encoder's bytes go to the server.
    void write(const unsigned char* header,
            const unsigned char* body,
            int headerLen,
            int bodyLen) override;
    qint64 tell() override {
        return -1;
    }
    void seek(qint64 position) override {
        Q_UNUSED(position);
    }
    qint64 filelength() override {
        return 0;
    }

    // NetworkOutputStreamWorker.
    void process(const CSAMPLE* pBuffer, int iBufferSize) override;
    void shutdown() override {
    }
    // Engine thread: wakes the connection's thread.
    void outputAvailable() override;
    void setOutputFifo(QSharedPointer<FIFO<CSAMPLE>> pOutputFifo) override;
    QSharedPointer<FIFO<CSAMPLE>> getOutputFifo() override;
    bool threadWaiting() override {
        return m_threadWaiting.load();
    }

    // The metadata format with "$artist" and "$title" replaced from left to
    // right; inserted texts are not searched again.
    static QString formatMetadata(
            const QString& format, const QString& artist, const QString& title);

    // libshout's TLS mode for the server type: Icecast 2 TLS only (never
    // plain) unless a plain connection was chosen; the others have no TLS.
    static int tlsMode(const QString& serverType, bool plainChosen);

  signals:
    void broadcastDisconnected();
    void broadcastConnected();

  protected:
    void run() override;

  private:
    // The thread's body: connect, send until told to stop, disconnect.
    void runConnection();
    void errorDialog(const QString& text, const QString& detailedText);
    bool writeSingle(const unsigned char* data, int length);
    bool waitForRetry();
    void reconnectAfterLoss();
    bool checkTrackChanged();
    void updateMetaData();
    void addMetadataField(const char* name, const QByteArray& value);
    QByteArray encodeText(const QString& text) const;
    void discardWaitingSamples();
    // Whether the thread is to leave: stop requested, profile disabled or
    // broadcasting switched off.
    bool leaving() const;
    // Waits up to ms unless the thread is to leave; false when it is.
    bool waitUnlessLeaving(int ms);
    void wakeWaits();

    const BroadcastProfilePtr m_pProfile;
    const UserSettingsPointer m_pConfig;

    // Everything below the line is used by the connection's thread only,
    // once started.
    QTextCodec* m_pTextCodec;
    TrackPointer m_pMetaData;
    shout_t* m_pShout;
    shout_metadata_t* m_pShoutMetaData;
    int m_iMetaDataLife;
    int m_iShoutStatus;
    int m_iShoutFailures;
    std::shared_ptr<Encoder> m_encoder;
    std::unique_ptr<ControlProxy> m_pMasterSamplerate;
    std::unique_ptr<ControlProxy> m_pBroadcastEnabled;
    bool m_custom_metadata;
    QString m_customArtist;
    QString m_customTitle;
    QString m_metadataFormat;
    bool m_firstCall;
    bool m_format_is_mp3;
    bool m_format_is_ov;
    bool m_protocol_is_icecast1;
    bool m_protocol_is_icecast2;
    bool m_protocol_is_shoutcast;
    bool m_ogg_dynamic_update;
    QString m_lastErrorStr;
    int m_retryCount;
    double m_reconnectFirstDelay;
    double m_reconnectPeriod;
    bool m_limitReconnects;
    int m_maximumRetries;
    // Set by a connect, done by the send loop outside the FIFO's regions.
    bool m_discardPending;

    // Set from a connect until the send loop ends; read by the engine.
    std::atomic<bool> m_threadWaiting;
    std::atomic<bool> m_stopRequested;
    QSemaphore m_readSema;
    // Set before the thread starts; read by both sides.
    QSharedPointer<FIFO<CSAMPLE>> m_pOutputFifo;

    QMutex m_enabledMutex;
    QWaitCondition m_waitEnabled;
    // Released by the thread as its last step.
    std::mutex m_runMutex;
};
