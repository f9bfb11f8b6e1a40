/*
 * Streams audio to one Icecast or Shoutcast server through libshout, on a thread of its own.
 * Samples arrive through a FIFO and a semaphore; the run loop passes them to the encoder, whose
 * callback write() hands the encoded bytes to libshout. Before each connection attempt
 * processConnect() rebuilds the libshout settings and the encoder from the profile. A lost
 * connection is noticed inside write(), and the whole reconnection runs right there, nested in the
 * encoder's call. The profile's connection status decides whether the thread may start, reconnect
 * or go on, and leaving() tells it when to end.
 */
#include "broadcast/shoutconnection.h"

#include "util/projectlinks.h"

#include <shout/shout.h>

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTextCodec>
#include <QUrl>
#include <mutex>

#include "control/controlproxy.h"
#include "encoder/encoder.h"
#include "encoder/encoderbroadcastsettings.h"
#include "encoder/encoderfactory.h"
#include "mixer/playerinfo.h"
#include "track/track.h"
#include "util/errordialoghandler.h"
#include "util/errordialogproperties.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("ShoutConnection");

const QString kBroadcastGroup = QStringLiteral("[Shoutcast]");

// The format texts of the profile.
const QString kFormatMp3 = QStringLiteral("MP3");
// Compared as whole strings with the profile's format; any other text leaves the connection
// without an encoder, so it cannot start.
const QString kFormatOgg = QStringLiteral("OggVorbis");
// The server types of the profile.
const QString kServerTypeIcecast1 = QStringLiteral("Icecast1");
const QString kServerTypeIcecast2 = QStringLiteral("Icecast2");
const QString kServerTypeShoutcast = QStringLiteral("Shoutcast");

// Finds whichever placeholder comes first, so that one pass from left to right replaces both
// kinds; kArtistRegex then tells which one was found.
const QRegularExpression kArtistOrTitleRegex(QStringLiteral("\\$artist|\\$title"));
const QRegularExpression kArtistRegex(QStringLiteral("\\$artist"));

// Worker states.
constexpr int kStateConstructed = 1;
constexpr int kStateWaitingPending = 2;
constexpr int kStateBusy = 3;
constexpr int kStateReady = 4;
constexpr int kStateOpened = 7;
constexpr int kStateStarted = 8;
constexpr int kStateError = -1;

// How long a connection waits for the keychain to answer for its password,
// in slices that end early on a stop.
constexpr int kPasswordWaitMs = 10000;
// 10000 ms in slices of 100 ms make about 100 looks at leaving(), so a stop is noticed after
// roughly one slice and not after the full ten seconds.
constexpr int kPasswordWaitSliceMs = 100;

// libshout is initialised once per process, however many connections are made; call_once also
// makes a second caller wait until the first has finished.
void initShoutOnce() {
    static std::once_flag s_once;
    std::call_once(s_once, [] { shout_init(); });
}

} // namespace

// Prepares the handles but does not connect. When an allocation fails, the constructor returns
// early and the handle stays null, which the destructor checks before it frees anything. The
// reconnect values are starting values that updateFromPreferences() replaces from the profile.
ShoutConnection::ShoutConnection(BroadcastProfilePtr profile, UserSettingsPointer pConfig)
        : m_pProfile(profile),
          m_pConfig(pConfig),
          m_pTextCodec(nullptr),
          m_pShout(nullptr),
          m_pShoutMetaData(nullptr),
          m_iMetaDataLife(0),
          m_iShoutStatus(0),
          m_iShoutFailures(0),
          m_pMasterSamplerate(std::make_unique<ControlProxy>("[Master]", "samplerate")),
          m_pBroadcastEnabled(std::make_unique<ControlProxy>(kBroadcastGroup, "enabled")),
          m_custom_metadata(false),
          m_firstCall(false),
          m_format_is_mp3(false),
          m_format_is_ov(false),
          m_protocol_is_icecast1(false),
          m_protocol_is_icecast2(false),
          m_protocol_is_shoutcast(false),
          m_ogg_dynamic_update(false),
          m_retryCount(0),
          m_reconnectFirstDelay(0.0),
          m_reconnectPeriod(5.0),
          m_limitReconnects(true),
          m_maximumRetries(10),
          m_discardPending(false),
          m_threadWaiting(false),
          m_stopRequested(false) {
    // A switch-off or a disabled profile ends the waits at once.
    m_pBroadcastEnabled->connectValueChanged(this, [this](double) { wakeWaits(); });
    // The direct connection runs the wake-up in whichever thread changes the profile, so it does
    // not depend on an event loop getting its turn.
    connect(m_pProfile.get(), &BroadcastProfile::statusChanged, this,
            [this](bool) { wakeWaits(); }, Qt::DirectConnection);

    m_pProfile->relayConnectionStatus(BroadcastProfile::STATUS_UNCONNECTED);
    setWorkerState(kStateConstructed);

    initShoutOnce();
    m_pShout = shout_new();
    if (!m_pShout) {
        errorDialog(tr("Tarvo encountered a problem"), tr("Could not allocate shout_t"));
        return;
    }
    m_pShoutMetaData = shout_metadata_new();
    if (!m_pShoutMetaData) {
        errorDialog(tr("Tarvo encountered a problem"),
                tr("Could not allocate shout_metadata_t"));
        return;
    }
    setProgressCode(14);

    // In this mode shout_open() may return SHOUTERR_BUSY while the connection is still being made;
    // processConnect() then polls for the outcome and can give up when the connection is to end.
    if (shout_set_nonblocking(m_pShout, 1) != SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting non-blocking mode:"), shout_get_error(m_pShout));
        return;
    }
    // A starting value only: updateFromPreferences() sets the mode that fits the server type
    // before every attempt.
    if (shout_set_tls(m_pShout, SHOUT_TLS_DISABLED) != SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting tls mode:"), shout_get_error(m_pShout));
        return;
    }
}

ShoutConnection::~ShoutConnection() {
    // Raises the flag and wakes the waits first, so that the join below normally has little to
    // wait for.
    requestStop();
    // Joined before the handles go, however long the thread takes.
    if (!wait(4000)) {
        qWarning() << "ShoutOutput::~ShoutOutput(): Thread didn't die.       "
                      "Ignored but file a bug report if problems rise!";
        wait();
    }
    { std::lock_guard<std::mutex> lock(m_runMutex); }
    m_pMasterSamplerate.reset();
    if (m_pShoutMetaData) {
        shout_metadata_free(m_pShoutMetaData);
    }
    if (m_pShout) {
        shout_close(m_pShout);
        shout_free(m_pShout);
    }
}

// Starts the thread only if the switch and the profile are both on, no connection is up or coming
// up, and the previous thread has ended. Otherwise it does nothing, so callers need no checks of
// their own.
void ShoutConnection::startIfEnabled() {
    const int status = m_pProfile->getConnectionStatus();
    if (m_pBroadcastEnabled->get() > 0.0 && m_pProfile->getEnabled() &&
            (status == BroadcastProfile::STATUS_UNCONNECTED ||
                    status == BroadcastProfile::STATUS_FAILURE) &&
            !isRunning()) {
        // Cleared before the start: a flag left from an earlier requestStop() would make leaving()
        // true and end the new thread at once.
        m_stopRequested.store(false);
        start(QThread::HighPriority);
        setWorkerState(kStateStarted);
    }
}

void ShoutConnection::requestStop() {
    // The flag is set before the wake-up, so a woken thread finds leaving() true and does not go
    // back to waiting.
    m_stopRequested.store(true);
    wakeWaits();
}

// Ends the waits of the connection thread from any other thread. The condition covers the retry
// and pending waits, the semaphore the wait for samples. A permit released while nobody waits is
// harmless, as the run loop simply finds the FIFO empty and goes round again.
void ShoutConnection::wakeWaits() {
    {
        // Taking the mutex closes a gap: waitUnlessLeaving() tests leaving() under it, so a
        // wake-up cannot fall between that test and the start of the wait and get lost.
        QMutexLocker locker(&m_enabledMutex);
        m_waitEnabled.wakeAll();
    }
    m_readSema.release();
}

// The one test for whether the thread should end: an explicit stop, a disabled profile or the
// switch turned off. It is evaluated afresh on each call, so nothing has to be reset when the user
// switches back on.
bool ShoutConnection::leaving() const {
    return m_stopRequested.load() || !m_pProfile->getEnabled() ||
            m_pBroadcastEnabled->get() <= 0.0;
}

// Returns true if the time ran out and the connection is still wanted, false as soon as it is to
// end. A wake-up for another reason, such as a profile change that leaves it enabled, goes back to
// waiting for the rest of the same deadline, so the total never grows.
bool ShoutConnection::waitUnlessLeaving(int ms) {
    QDeadlineTimer deadline(ms);
    QMutexLocker locker(&m_enabledMutex);
    while (!leaving()) {
        if (!m_waitEnabled.wait(&m_enabledMutex, deadline)) {
            return !leaving();
        }
    }
    return false;
}

// Without a codec the text becomes Latin-1, and characters outside that set are lost.
QByteArray ShoutConnection::encodeText(const QString& text) const {
    if (m_pTextCodec) {
        return m_pTextCodec->fromUnicode(text);
    }
    return text.toLatin1();
}

// Carries the profile over to libshout and creates the encoder as its last step. There is no
// return value: success means that m_encoder is set, and every early return after the reset below
// leaves it null, which processConnect() treats as a failure. A new setting must therefore be
// applied before the encoder is created.
void ShoutConnection::updateFromPreferences() {
    kLogger.debug() << m_pProfile->getProfileName() << ": updating from preferences";

    // A live connection keeps its settings. Callers that want to reconnect must first move the
    // status away from CONNECTED and CONNECTING, as reconnectAfterLoss() does.
    const int status = m_pProfile->getConnectionStatus();
    if (status == BroadcastProfile::STATUS_CONNECTED ||
            status == BroadcastProfile::STATUS_CONNECTING) {
        kLogger.warning() << m_pProfile->getProfileName()
                          << "updateFromPreferences status:" << status
                          << ". Can't edit preferences when playing";
        return;
    }

    setWorkerState(kStateBusy);
    // Dropped first, so that an encoder from an earlier connection cannot pass for a successful
    // setup.
    m_encoder.reset();
    m_format_is_mp3 = false;
    m_format_is_ov = false;
    m_protocol_is_icecast1 = false;
    m_protocol_is_icecast2 = false;
    m_protocol_is_shoutcast = false;
    m_ogg_dynamic_update = false;

    const QString charset = m_pProfile->getMetadataCharset();
    if (!charset.isEmpty()) {
        QTextCodec* pCodec = QTextCodec::codecForName(charset.toLatin1());
        if (pCodec) {
            m_pTextCodec = pCodec;
            addMetadataField("charset", charset.toLatin1());
        } else {
            kLogger.warning() << "Couldn't find broadcast metadata codec for codec:"
                              << charset << " defaulting to ISO-8859-1.";
        }
    }

    QString host = m_pProfile->getHost();
    // Without the slashes QUrl would take a bare name such as "myserver" for a path and leave the
    // host empty; "//myserver" parses as a host.
    if (!host.contains(QStringLiteral("//"))) {
        host.prepend(QStringLiteral("//"));
    }
    QUrl serverUrl(host, QUrl::TolerantMode);
    serverUrl.setPort(m_pProfile->getPort());
    QString mountPoint = m_pProfile->getMountpoint();
    if (!mountPoint.isEmpty()) {
        // A URL with a host needs an absolute path, so "live" becomes "/live".
        if (!mountPoint.startsWith('/')) {
            mountPoint.prepend('/');
        }
        serverUrl.setPath(mountPoint);
    }
    const QString login = m_pProfile->getLogin();
    if (!login.isEmpty()) {
        serverUrl.setUserName(login);
    }
    // The password never goes into the URL.
    kLogger.debug() << "Using server URL:" << serverUrl;

    const int bitrate = m_pProfile->getBitrate();
    const QByteArray streamName = encodeText(m_pProfile->getStreamName());
    const QByteArray streamWebsite = encodeText(m_pProfile->getStreamWebsite());
    const QByteArray streamDesc = encodeText(m_pProfile->getStreamDesc());
    const QByteArray streamGenre = encodeText(m_pProfile->getStreamGenre());
    const QByteArray streamIRC = encodeText(m_pProfile->getStreamIRC());
    const QByteArray streamAIM = encodeText(m_pProfile->getStreamAIM());
    const QByteArray streamICQ = encodeText(m_pProfile->getStreamICQ());
    const bool streamPublic = m_pProfile->getStreamPublic();
    m_ogg_dynamic_update = m_pProfile->getOggDynamicUpdate();
    m_custom_metadata = m_pProfile->getEnableMetadata();
    m_customTitle = m_pProfile->getCustomTitle();
    m_customArtist = m_pProfile->getCustomArtist();
    m_metadataFormat = m_pProfile->getMetadataFormat();

    if (m_pProfile->getEnableReconnect()) {
        m_reconnectFirstDelay = m_pProfile->getReconnectFirstDelay();
        m_reconnectPeriod = m_pProfile->getReconnectPeriod();
        m_limitReconnects = m_pProfile->getLimitReconnects();
        m_maximumRetries = m_pProfile->getMaximumRetries();
    } else {
        // A limit of zero retries expresses "no reconnect": waitForRetry() then refuses its first
        // call, since 0 >= 0.
        m_limitReconnects = true;
        m_maximumRetries = 0;
    }

    if (shout_set_host(m_pShout,
                serverUrl.host(QUrl::FullyDecoded).toLatin1().constData()) !=
            SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting hostname!"), shout_get_error(m_pShout));
        return;
    }
    // The fallback 8000 counts only if the URL carries no port.
    const int port = serverUrl.port(8000);
    if (shout_set_port(m_pShout, static_cast<unsigned short>(port)) != SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting port!"), shout_get_error(m_pShout));
        return;
    }
    // The keychain answers on its own thread: this waits neither on the
    // GUI thread nor past a stop.
    QString password;
    // Starts as Reading, so that a connection told to end before the first slice takes the quiet
    // return below.
    BroadcastProfile::PasswordState passwordState = BroadcastProfile::PasswordState::Reading;
    const QDeadlineTimer passwordDeadline(kPasswordWaitMs);
    while (!leaving() && !passwordDeadline.hasExpired()) {
        passwordState = m_pProfile->waitForPassword(kPasswordWaitSliceMs, &password);
        if (passwordState != BroadcastProfile::PasswordState::Reading) {
            break;
        }
    }
    // Ending on request is not an error, so no password dialog is raised. If the time runs out
    // while the connection is still wanted, the next test reports it.
    if (passwordState == BroadcastProfile::PasswordState::Reading && leaving()) {
        return;
    }
    if (passwordState != BroadcastProfile::PasswordState::Known) {
        errorDialog(tr("Error setting password!"),
                tr("The password could not be read from the keychain."));
        return;
    }
    // Every character is kept: UTF-8, as the servers read their own
    // configuration.
    if (shout_set_password(m_pShout, password.toUtf8().constData()) !=
            SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting password!"), shout_get_error(m_pShout));
        return;
    }
    if (shout_set_mount(m_pShout,
                serverUrl.path(QUrl::FullyDecoded).toLatin1().constData()) !=
            SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting mount!"), shout_get_error(m_pShout));
        return;
    }
    if (shout_set_user(m_pShout, login.toUtf8().constData()) !=
            SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting username!"), shout_get_error(m_pShout));
        return;
    }
    if (shout_set_meta(m_pShout, SHOUT_META_NAME, streamName.constData()) !=
            SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting stream name!"), shout_get_error(m_pShout));
        return;
    }
    if (shout_set_meta(m_pShout, SHOUT_META_DESCRIPTION, streamDesc.constData()) !=
            SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting stream description!"), shout_get_error(m_pShout));
        return;
    }
    if (shout_set_meta(m_pShout, SHOUT_META_GENRE, streamGenre.constData()) !=
            SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting stream genre!"), shout_get_error(m_pShout));
        return;
    }
    if (shout_set_meta(m_pShout, SHOUT_META_URL, streamWebsite.constData()) !=
            SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting stream url!"), shout_get_error(m_pShout));
        return;
    }
    if (shout_set_meta(m_pShout, SHOUT_META_IRC, streamIRC.constData()) != SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting stream IRC!"), shout_get_error(m_pShout));
        return;
    }
    if (shout_set_meta(m_pShout, SHOUT_META_AIM, streamAIM.constData()) != SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting stream AIM!"), shout_get_error(m_pShout));
        return;
    }
    if (shout_set_meta(m_pShout, SHOUT_META_ICQ, streamICQ.constData()) != SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting stream ICQ!"), shout_get_error(m_pShout));
        return;
    }
    if (shout_set_public(m_pShout, streamPublic ? 1 : 0) != SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting stream public!"), shout_get_error(m_pShout));
        return;
    }

    const QString format = m_pProfile->getFormat();
    // Both flags stay in use after the setup: updateMetaData() chooses the form of the title by
    // them.
    m_format_is_mp3 = format == kFormatMp3;
    m_format_is_ov = format == kFormatOgg;
    unsigned int shoutFormat = 0;
    if (m_format_is_mp3) {
        shoutFormat = SHOUT_FORMAT_MP3;
    } else if (m_format_is_ov) {
        shoutFormat = SHOUT_FORMAT_OGG;
    } else {
        qWarning() << "Error: unknown format:" << format;
        return;
    }
    if (shout_set_content_format(m_pShout, shoutFormat, SHOUT_USAGE_AUDIO, nullptr) !=
            SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting streaming format!"), shout_get_error(m_pShout));
        return;
    }

    if (bitrate < 0) {
        qWarning() << "Error: unknown bit rate:" << bitrate;
    }

    // Read once per connection attempt. The encoder is set up for this rate and keeps it until the
    // next processConnect().
    const int sampleRate = static_cast<int>(m_pMasterSamplerate->get());
    if (m_format_is_ov && sampleRate == 96000) {
        errorDialog(tr("Broadcasting at 96kHz with Ogg Vorbis is not currently "
                       "supported. Please try a different sample-rate or switch "
                       "to a different encoding."),
                tr("See %1 for more information.")
                        .arg(QString::fromLatin1(tarvo::links::kOggAt96kHzIssue)));
        return;
    }

    if (shout_set_audio_info(m_pShout, SHOUT_AI_BITRATE,
                QByteArray::number(bitrate).constData()) != SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting bitrate"), shout_get_error(m_pShout));
        return;
    }

    // The server type selects the protocol libshout speaks: HTTP for Icecast 2, ICY for Shoutcast,
    // XAUDIOCAST for Icecast 1. An unknown type ends the setup.
    const QString serverType = m_pProfile->getServertype();
    m_protocol_is_icecast2 = serverType == kServerTypeIcecast2;
    m_protocol_is_shoutcast = serverType == kServerTypeShoutcast;
    m_protocol_is_icecast1 = serverType == kServerTypeIcecast1;

    unsigned int protocol = 0;
    if (m_protocol_is_icecast2) {
        protocol = SHOUT_PROTOCOL_HTTP;
    } else if (m_protocol_is_shoutcast) {
        protocol = SHOUT_PROTOCOL_ICY;
    } else if (m_protocol_is_icecast1) {
        protocol = SHOUT_PROTOCOL_XAUDIOCAST;
    } else {
        errorDialog(tr("Error: unknown server protocol!"), shout_get_error(m_pShout));
        return;
    }
    if (m_protocol_is_shoutcast && !m_format_is_mp3) {
        errorDialog(tr("Error: libshout only supports Shoutcast with MP3 format!"),
                shout_get_error(m_pShout));
        return;
    }
    if (shout_set_protocol(m_pShout, protocol) != SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting protocol!"), shout_get_error(m_pShout));
        return;
    }
    // Icecast 2 speaks TLS unless the user chose a plain connection; it
    // never falls back to plain. Shoutcast and Icecast 1 have no TLS: the
    // preferences say that their password travels unencrypted.
    if (shout_set_tls(m_pShout, tlsMode(serverType, m_pProfile->getPlainConnection())) !=
            SHOUTERR_SUCCESS) {
        errorDialog(tr("Error setting tls mode:"), shout_get_error(m_pShout));
        return;
    }

    EncoderBroadcastSettings broadcastSettings(m_pProfile);
    const Encoder::Format encoderFormat = EncoderFactory::getFactory().getFormatFor(
            m_format_is_mp3 ? QStringLiteral("MP3") : QStringLiteral("OGG"));
    // This object is handed over as the callback, so what the encoder produces comes back through
    // write().
    m_encoder = EncoderFactory::getFactory().getNewEncoder(encoderFormat, m_pConfig, this);
    m_encoder->setEncoderSettings(broadcastSettings);

    QString errorMsg;
    if (m_encoder->initEncoder(sampleRate, errorMsg) < 0) {
        kLogger.warning() << "**** Encoder init failed";
        kLogger.warning() << errorMsg;
        // Dropped again, because an encoder that is set would tell processConnect() that the setup
        // succeeded.
        m_encoder.reset();
        setWorkerState(kStateError);
        m_lastErrorStr = QStringLiteral("Encoder error");
        return;
    }
    setWorkerState(kStateReady);
}

// Makes one complete attempt: settings, opening, waiting for a pending connection. It returns true
// only with the server connected and the status CONNECTED. On failure the handle is closed and the
// encoder gone, so the caller may simply call it again; both run and reconnectAfterLoss() rely on
// that.
bool ShoutConnection::processConnect() {
    kLogger.debug() << "processConnect";
    updateFromPreferences();

    if (!m_encoder) {
        m_pProfile->relayConnectionStatus(BroadcastProfile::STATUS_FAILURE);
        kLogger.warning() << "ShoutOutput::processConnect() returning false";
        return false;
    }

    // Must come after updateFromPreferences(), which refuses to work while the status is
    // CONNECTING.
    m_pProfile->relayConnectionStatus(BroadcastProfile::STATUS_CONNECTING);
    m_iShoutFailures = 0;
    m_lastErrorStr.clear();
    // The first processing pass checks the track at once.
    m_iMetaDataLife = 31337;
    m_pMetaData.reset();
    // Lets updateMetaData() send the custom title once more, as a new connection does not know it
    // yet.
    m_firstCall = false;

    // Repeats shout_open() until the connection is up or pending, a fatal error shows that
    // repeating is pointless, or the failure limit is reached.
    while (m_iShoutFailures < kMaxShoutFailures) {
        // shout_open() needs a handle that is not connected, so whatever is left of an earlier
        // attempt is closed first.
        shout_close(m_pShout);
        m_iShoutStatus = shout_open(m_pShout);
        // An immediate success is stored as CONNECTED, because that is the one value write() and
        // process() accept for sending.
        if (m_iShoutStatus == SHOUTERR_SUCCESS) {
            m_iShoutStatus = SHOUTERR_CONNECTED;
            setWorkerState(kStateOpened);
        }
        if (m_iShoutStatus == SHOUTERR_BUSY || m_iShoutStatus == SHOUTERR_CONNECTED ||
                m_iShoutStatus == SHOUTERR_SUCCESS) {
            break;
        }
        // A bad parameter, a refused login, lack of memory or an unsupported feature would fail in
        // the same way next time.
        if (m_iShoutStatus == SHOUTERR_INSANE || m_iShoutStatus == SHOUTERR_NOLOGIN ||
                m_iShoutStatus == SHOUTERR_MALLOC || m_iShoutStatus == SHOUTERR_UNSUPPORTED) {
            m_lastErrorStr = shout_get_error(m_pShout);
            qWarning() << "Streaming server made fatal error. Can't continue connecting:"
                       << m_lastErrorStr;
            break;
        }
        ++m_iShoutFailures;
        m_lastErrorStr = shout_get_error(m_pShout);
        kLogger.warning() << m_iShoutFailures << "/" << kMaxShoutFailures
                          << "Streaming server failed connect. Failures:" << m_lastErrorStr;
    }

    if ((m_iShoutStatus == SHOUTERR_BUSY || m_iShoutStatus == SHOUTERR_CONNECTED ||
                m_iShoutStatus == SHOUTERR_SUCCESS) &&
            m_iShoutFailures < kMaxShoutFailures) {
        m_iShoutFailures = 0;
        int timeout = 0;
        // Polls the pending connection. The wait is bounded by kConnectPendingTries rounds of
        // kConnectPendingWaitMs each, and it ends early on any answer other than BUSY or when the
        // connection is to end.
        while (m_iShoutStatus == SHOUTERR_BUSY && timeout < kConnectPendingTries &&
                !leaving()) {
            setWorkerState(kStateWaitingPending);
            kLogger.debug() << "Connection pending. Waiting...";
            m_iShoutStatus = shout_get_connected(m_pShout);
            if (m_iShoutStatus != SHOUTERR_BUSY && m_iShoutStatus != SHOUTERR_SUCCESS &&
                    m_iShoutStatus != SHOUTERR_CONNECTED) {
                qWarning() << "Streaming server made error:" << m_iShoutStatus;
            }
            if (m_iShoutStatus == SHOUTERR_BUSY) {
                // The result can be ignored, since the loop condition asks leaving() again.
                waitUnlessLeaving(kConnectPendingWaitMs);
            }
            ++timeout;
        }
        if (m_iShoutStatus == SHOUTERR_CONNECTED && !leaving()) {
            setWorkerState(kStateReady);
            kLogger.debug() << "***********Connected to streaming server...";
            // Success restores the full number of retries, so a later loss begins again with the
            // first delay.
            m_retryCount = 0;
            // The stream starts with fresh audio.
            m_discardPending = true;
            m_threadWaiting.store(true);
            m_pProfile->relayConnectionStatus(BroadcastProfile::STATUS_CONNECTED);
            emit broadcastConnected();
            kLogger.debug() << "processConnect() returning true";
            return true;
        } else if (m_iShoutStatus == SHOUTERR_SOCKET) {
            m_lastErrorStr = QStringLiteral("Socket error");
            kLogger.warning() << "processConnect() socket error."
                              << "Is socket already in use?";
        } else if (m_pProfile->getEnabled()) {
            m_lastErrorStr = shout_get_error(m_pShout);
            kLogger.warning() << "processConnect() error:" << m_iShoutStatus << m_lastErrorStr;
        }
    }

    // Shared exit of all failed attempts. A profile that was disabled meanwhile ends as
    // UNCONNECTED, as the user wanted, and not as a failure.
    shout_close(m_pShout);
    m_iShoutStatus = SHOUTERR_UNCONNECTED;
    m_encoder.reset();
    m_pProfile->relayConnectionStatus(m_pProfile->getEnabled()
                    ? BroadcastProfile::STATUS_FAILURE
                    : BroadcastProfile::STATUS_UNCONNECTED);
    kLogger.debug() << "processConnect() returning false";
    return false;
}

// Closes the stream and drops the encoder. The result tells whether a connection was really up;
// only then is broadcastDisconnected() emitted.
bool ShoutConnection::processDisconnect() {
    kLogger.debug() << "processDisconnect()";
    bool disconnected = false;
    if (m_pShout && shout_get_connected(m_pShout) == SHOUTERR_CONNECTED) {
        m_threadWaiting.store(false);
        shout_close(m_pShout);
        m_iShoutStatus = SHOUTERR_UNCONNECTED;
        emit broadcastDisconnected();
        disconnected = true;
    }
    m_encoder.reset();
    return disconnected;
}

// Called by the encoder with each piece of encoded data, split into header and body; a header
// length of 0 means that there is only a body. While no connection is up the data is dropped.
void ShoutConnection::write(const unsigned char* header,
        const unsigned char* body,
        int headerLen,
        int bodyLen) {
    setProgressCode(7);
    if (!m_pShout || m_iShoutStatus != SHOUTERR_CONNECTED) {
        return;
    }
    if (headerLen > 0) {
        // If the header could not be sent, its body is left out too, since the server could not
        // make sense of it alone.
        if (!writeSingle(header, headerLen)) {
            return;
        }
    }
    if (!writeSingle(body, bodyLen)) {
        return;
    }
    // Data the network does not take at once piles up in libshout's queue. Beyond kMaxNetworkCache
    // the connection counts as lost, which keeps the queue from growing without limit on a stalled
    // line.
    const ssize_t queueLen = shout_queuelen(m_pShout);
    if (queueLen > 0) {
        kLogger.debug() << "shout_queuelen" << queueLen;
        if (queueLen > kMaxNetworkCache) {
            m_lastErrorStr = tr("Network cache overflow");
            reconnectAfterLoss();
        }
    }
}

// Sends one piece and returns false if it was not accepted. BUSY counts as accepted, because
// libshout keeps the data in its queue; a queue that does not drain is caught by the length check
// in write().
bool ShoutConnection::writeSingle(const unsigned char* data, int length) {
    setProgressCode(8);
    int ret = shout_send(m_pShout, data, static_cast<size_t>(length));
    if (ret == SHOUTERR_BUSY) {
        kLogger.warning() << "writeSingle() SHOUTERR_BUSY, trying again";
        QThread::msleep(10);
        // Sends what libshout queued.
        ret = shout_send(m_pShout, nullptr, 0);
        Q_UNUSED(ret);
        return true;
    }
    if (ret >= SHOUTERR_SUCCESS) {
        m_iShoutFailures = 0;
        return true;
    }
    m_lastErrorStr = shout_get_error(m_pShout);
    kLogger.warning() << "writeSingle() error:" << ret << m_lastErrorStr;
    // Single failures only lose their piece of data; any successful send sets the count back to 0.
    // With a limit of N, the first N failures are tolerated and the next one starts the
    // reconnection. The result is false even if that succeeds, so that write() does not go on with
    // the rest of a piece begun on the old connection.
    if (++m_iShoutFailures > kMaxShoutFailures) {
        reconnectAfterLoss();
    }
    return false;
}

// Encodes one run of samples and then looks for a new track. The encoder calls write() from within
// encodeBuffer(), so a complete reconnection, including its waits, may happen before that call
// returns.
void ShoutConnection::process(const CSAMPLE* pBuffer, int iBufferSize) {
    setProgressCode(4);
    if (!m_pProfile->getEnabled()) {
        return;
    }
    setWorkerState(kStateBusy);
    // Samples that arrive without a connection are discarded, so the FIFO keeps draining.
    if (m_iShoutStatus != SHOUTERR_CONNECTED) {
        return;
    }
    // A reconnection from inside the callback replaces m_encoder; this one
    // lives until the call is done.
    std::shared_ptr<Encoder> encoder = m_encoder;
    if (iBufferSize > 0 && encoder) {
        setProgressCode(6);
        encoder->encodeBuffer(pBuffer, iBufferSize);
    }
    if (checkTrackChanged()) {
        updateMetaData();
    }
    setWorkerState(kStateReady);
}

// Adds a permit that wakes the run loop. Permits may outnumber the useful passes, because one pass
// takes all the samples it finds.
void ShoutConnection::outputAvailable() {
    m_readSema.release();
}

void ShoutConnection::setOutputFifo(QSharedPointer<FIFO<CSAMPLE>> pOutputFifo) {
    m_pOutputFifo = pOutputFifo;
}

QSharedPointer<FIFO<CSAMPLE>> ShoutConnection::getOutputFifo() {
    return m_pOutputFifo;
}

// Empties the FIFO without encoding, so that listeners do not hear audio that piled up while
// connecting. It runs from the loop and not from processConnect(), which may be called while the
// loop still holds acquired read regions.
void ShoutConnection::discardWaitingSamples() {
    m_discardPending = false;
    const SINT available = m_pOutputFifo->readAvailable();
    if (available > 0) {
        CSAMPLE* pRegion1;
        SINT size1;
        CSAMPLE* pRegion2;
        SINT size2;
        const SINT n = m_pOutputFifo->acquireReadRegions(
                available, &pRegion1, &size1, &pRegion2, &size2);
        m_pOutputFifo->releaseReadRegions(n);
    }
}

void ShoutConnection::run() {
    runConnection();
    // QThread::wait alone orders nothing that the thread sanitizer sees;
    // the destructor takes this lock after it.
    std::lock_guard<std::mutex> lock(m_runMutex);
}

// Connects once, then moves samples from the FIFO to the encoder until leaving() is true or the
// connection has failed for good. A failed first attempt is not retried; retries belong to
// reconnectAfterLoss(), after a connection has been up.
void ShoutConnection::runConnection() {
    QThread::currentThread()->setObjectName(
            QStringLiteral("ShoutOutput '%1'").arg(m_pProfile->getProfileName()));
    kLogger.debug() << "run: Starting thread";

    if (!m_pOutputFifo) {
        kLogger.warning() << "run: Broadcast FIFO handle is not available. Aborting";
        return;
    }

    if (!processConnect()) {
        // No dialog if the failure comes from a requested stop.
        if (!m_stopRequested.load()) {
            errorDialog(tr("Can't connect to streaming server"),
                    m_lastErrorStr + "\n\n" +
                            tr("Please check your connection to the Internet and "
                               "verify that your username and password are correct."));
        }
        return;
    }

    m_pProfile->relayConnectionStatus(BroadcastProfile::STATUS_CONNECTED);
    while (!leaving()) {
        // When reconnectAfterLoss() gives up it leaves one of these states behind, and this is
        // where the thread learns of it.
        const int status = m_pProfile->getConnectionStatus();
        if (status == BroadcastProfile::STATUS_FAILURE ||
                status == BroadcastProfile::STATUS_UNCONNECTED) {
            break;
        }
        if (m_discardPending) {
            discardWaitingSamples();
        }
        setProgressCode(1);
        incrementRunCount();
        // Waits for samples with a time limit, so the conditions of the loop are looked at again
        // even if no samples come.
        if (!m_readSema.tryAcquire(1, kReadWaitMs)) {
            continue;
        }
        const SINT readAvailable = m_pOutputFifo->readAvailable();
        // An earlier pass may have taken the samples already, or the permit came from wakeWaits()
        // and stands for no samples at all.
        if (readAvailable <= 0) {
            continue;
        }
        setProgressCode(3);
        CSAMPLE* pRegion1;
        SINT size1;
        CSAMPLE* pRegion2;
        SINT size2;
        // The samples come in two regions when they wrap round the end of the buffer. In a buffer
        // of 4096 with the read position at 4000, 200 samples would be 96 in the first region and
        // 104 in the second; without a wrap the second is empty.
        const SINT n = m_pOutputFifo->acquireReadRegions(
                readAvailable, &pRegion1, &size1, &pRegion2, &size2);
        if (size1 > 0) {
            process(pRegion1, size1);
        }
        if (size2 > 0) {
            process(pRegion2, size2);
        }
        // Released only after both regions were encoded, as process() reads straight from the
        // FIFO's memory and the writer may reuse it from here on.
        m_pOutputFifo->releaseReadRegions(n);
    }

    m_threadWaiting.store(false);
    kLogger.debug() << "run: Connection disabled or failed. Disconnecting";
    // UNCONNECTED is reported only if a live connection was closed, so a failure reported before
    // stays visible.
    if (processDisconnect()) {
        m_pProfile->relayConnectionStatus(BroadcastProfile::STATUS_UNCONNECTED);
    }
    setProgressCode(2);
    kLogger.debug() << "run: Thread stopped";
}

// Counts an attempt and waits for its turn; false means stop trying. With a first delay of 0, a
// period of 5 and a limit of 10, the first attempt comes at once, attempts 2 to 10 after 5000 ms
// each, and the eleventh call returns false because 10 >= 10. Without a limit it goes on until the
// connection is to end.
bool ShoutConnection::waitForRetry() {
    if (m_limitReconnects && m_retryCount >= m_maximumRetries) {
        return false;
    }
    ++m_retryCount;
    kLogger.debug() << "waitForRetry()" << m_retryCount << "/" << m_maximumRetries;

    const double delay = m_retryCount == 1 ? m_reconnectFirstDelay : m_reconnectPeriod;
    if (delay > 0) {
        return waitUnlessLeaving(static_cast<int>(delay * 1000));
    }
    return !leaving();
}

// Replaces a lost connection, on the connection thread and usually from within the encoder's
// callback. It returns either with a new connection or with the status showing that the run loop
// should end.
void ShoutConnection::reconnectAfterLoss() {
    // Kept for the dialog, since processConnect() clears m_lastErrorStr on every attempt.
    const QString originalErrorStr = m_lastErrorStr;
    // Has to come before the attempts: with the status still CONNECTED, updateFromPreferences()
    // would refuse to set anything up.
    m_pProfile->relayConnectionStatus(BroadcastProfile::STATUS_FAILURE);
    processDisconnect();
    // The connection may be half open after a loss.
    shout_close(m_pShout);
    // From now on write() and process() drop what the old encoder still delivers, until a new
    // connection is up.
    m_iShoutStatus = SHOUTERR_UNCONNECTED;

    while (waitForRetry()) {
        if (processConnect()) {
            break;
        }
    }

    // The dialog appears only when the attempts are used up. After a success the status is
    // CONNECTED, and a profile disabled meanwhile is UNCONNECTED, so neither raises it.
    if (m_pProfile->getConnectionStatus() == BroadcastProfile::STATUS_FAILURE &&
            !m_stopRequested.load()) {
        QString errorText;
        if (m_retryCount < 1) {
            errorText = tr("Lost connection to streaming server.");
        } else {
            errorText = tr("Lost connection to streaming server and %1 attempts to "
                           "reconnect have failed.")
                                .arg(m_retryCount);
        }
        errorDialog(errorText,
                originalErrorStr + "\n\n" + m_lastErrorStr + "\n\n" +
                        tr("Please check your connection to the Internet."));
    }
}

// Tells whether another track is playing than the one last announced, and remembers the new one.
// Most calls only count: with an interval of 16, sixteen calls return false and the seventeenth
// looks at the player.
bool ShoutConnection::checkTrackChanged() {
    if (m_iMetaDataLife < kMetadataCheckInterval) {
        ++m_iMetaDataLife;
        return false;
    }
    m_iMetaDataLife = 0;

    TrackPointer pTrack = PlayerInfo::instance().getCurrentPlayingTrack();
    // With nothing playing the last track is kept, so a pause followed by the same track does not
    // announce it again.
    if (!pTrack) {
        return false;
    }
    // Empty after each processConnect(), so the first track found counts as changed and the new
    // connection gets its title.
    if (!m_pMetaData) {
        m_pMetaData = pTrack;
        return true;
    }
    bool changed;
    // Ids decide when both tracks have one. Otherwise artist and title are compared, so two tracks
    // without ids and with equal texts count as the same.
    if (pTrack->getId().isValid() && m_pMetaData->getId().isValid()) {
        changed = pTrack->getId() != m_pMetaData->getId();
    } else {
        changed = pTrack->getArtist() != m_pMetaData->getArtist() ||
                pTrack->getTitle() != m_pMetaData->getTitle();
    }
    if (changed) {
        m_pMetaData = pTrack;
    }
    return changed;
}

// TLS without a plain fallback applies only to Icecast 2 with no plain connection chosen; every
// other combination gives a plain connection.
int ShoutConnection::tlsMode(const QString& serverType, bool plainChosen) {
    if (serverType != kServerTypeIcecast2 || plainChosen) {
        return SHOUT_TLS_DISABLED;
    }
    return SHOUT_TLS_AUTO_NO_PLAIN;
}

// Replaces each $artist and $title in the format; a format without them is returned unchanged. The
// search goes on behind the inserted text, so placeholders inside a name stay as they are:
// "$artist - $title" with artist "A $title" and title "B" puts 8 characters at position 0,
// continues at 8 and gives "A $title - B".
QString ShoutConnection::formatMetadata(
        const QString& format, const QString& artist, const QString& title) {
    QString text = format;
    int position = 0;
    QRegularExpressionMatch match;
    while ((position = text.indexOf(kArtistOrTitleRegex, position, &match)) >= 0) {
        const bool isArtist = kArtistRegex.match(match.captured()).hasMatch();
        const QString& replacement = isArtist ? artist : title;
        text.replace(position, match.capturedLength(), replacement);
        position += replacement.length();
    }
    return text;
}

// A field that cannot be added is only logged, because a missing title is no reason to end the
// stream.
void ShoutConnection::addMetadataField(const char* name, const QByteArray& value) {
    const int ret = shout_metadata_add(m_pShoutMetaData, name, value.constData());
    if (ret != SHOUTERR_SUCCESS) {
        kLogger.warning() << "shout_metadata_add" << name << "fails with error code" << ret;
    }
}

// Sends the title after checkTrackChanged() has reported a track. Without custom metadata it
// follows each track, but for Ogg only if dynamic updates are enabled; with custom metadata the
// fixed text is sent once per connection. That text, too, waits for the first track to be found.
void ShoutConnection::updateMetaData() {
    setProgressCode(5);
    if (!m_pShout) {
        kLogger.debug() << "updateMetaData failed, invalid m_pShout";
        return;
    }
    if (!m_pShoutMetaData) {
        kLogger.debug() << "updateMetaData failed, invalid m_pShoutMetaData";
        return;
    }

    // Titles go to the server in the profile's character set (the charset
    // field tells it which); libshout's UTF-8-only successor of this call
    // would drop that choice.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!m_custom_metadata) {
        if ((m_format_is_mp3 || m_ogg_dynamic_update) && m_pMetaData) {
            const QString artist = m_pMetaData->getArtist();
            const QString title = m_pMetaData->getTitle();
            // Ogg on Icecast 2 gets artist and title as separate fields, so the metadata format
            // has no effect there. The other cases have a single "song" field that the format
            // fills.
            if (m_format_is_mp3 || !m_protocol_is_icecast2) {
                addMetadataField("song",
                        encodeText(formatMetadata(m_metadataFormat, artist, title)));
                setProgressCode(10);
            } else {
                addMetadataField("artist", encodeText(artist));
                addMetadataField("title", encodeText(title));
                setProgressCode(9);
            }
            setProgressCode(11);
            const int ret = shout_set_metadata(m_pShout, m_pShoutMetaData);
            if (ret != SHOUTERR_SUCCESS) {
                kLogger.warning() << "shout_set_metadata fails with error code" << ret;
            }
        }
    } else if (!m_firstCall) {
        if (m_format_is_mp3 || !m_protocol_is_icecast2) {
            // Artist "A" and title "B" give "A - B"; an empty artist gives just "B", without the
            // dash.
            const QString song = m_customArtist.isEmpty()
                    ? m_customTitle
                    : m_customArtist + QStringLiteral(" - ") + m_customTitle;
            addMetadataField("song", encodeText(song));
        } else {
            addMetadataField("artist", encodeText(m_customArtist));
            addMetadataField("title", encodeText(m_customTitle));
        }
        setProgressCode(12);
        setProgressCode(13);
        const int ret = shout_set_metadata(m_pShout, m_pShoutMetaData);
        Q_UNUSED(ret);
        // True means that the text has been sent; processConnect() sets it back for the next
        // connection.
        m_firstCall = true;
    }
#pragma GCC diagnostic pop
}

// Reports an error to the log and in a dialog that names the connection, and puts the worker into
// the error state. It ends nothing itself: callers return afterwards and leave the connection
// status to processConnect() or reconnectAfterLoss().
void ShoutConnection::errorDialog(const QString& text, const QString& detailedText) {
    qWarning() << "Streaming error: " << text << detailedText;
    ErrorDialogProperties* props = ErrorDialogHandler::instance()->newDialogProperties();
    props->setType(ErrorDialogHandler::DLG_WARNING);
    props->setTitle(tr("Connection error"));
    props->setText(tr("One of the Live Broadcasting connections raised this error:<br>"
                      "<b>Error with connection '%1':</b><br>")
                           .arg(m_pProfile->getProfileName()) +
            text);
    props->setDetails(detailedText);
    props->setKey(detailedText);
    props->setDefaultButton(QMessageBox::Close);
    // Not modal, so an error during a broadcast does not block the rest of the program.
    props->setModal(false);
    ErrorDialogHandler::instance()->requestErrorDialog(props);
    setWorkerState(kStateError);
}
