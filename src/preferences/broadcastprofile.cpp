/*
 * Keeps the settings of one broadcast connection and moves them to and from an XML file. The
 * password lives apart in a shared, mutex-guarded ProfilePassword, because other threads wait for
 * it and the credential store answers through callbacks that may outlive the profile. loadValues()
 * and save() decide whether it belongs in the file or in the store; the callbacks update the
 * shared state and then queue onPasswordRead() or onPasswordStored() to the profile. The store's
 * key is the profile name, so renames are remembered in m_formerKeys until a save has settled
 * them.
 */
#include "preferences/broadcastprofile.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "preferences/credentialstore.h"
#include "util/errordialoghandler.h"
#include "util/errordialogproperties.h"
#include "util/logger.h"
#include "util/savefile.h"
#include "util/xmlparse.h"

namespace {

const tarvo::Logger kLogger("BroadcastProfile");

const QString kDoctype = QStringLiteral("broadcastprofile");
const QString kDocumentRoot = QStringLiteral("BroadcastProfile");
const QString kProfileFileExtension = QStringLiteral(".bcp.xml");

// Element names used by both save() and loadValues(). Changing one makes that value unreadable in
// files already written.
const QString kSecureCredentials = QStringLiteral("SecureCredentialsStorage");
const QString kEnabled = QStringLiteral("Enabled");
const QString kHost = QStringLiteral("Host");
const QString kPort = QStringLiteral("Port");
const QString kServertype = QStringLiteral("Servertype");
const QString kLogin = QStringLiteral("Login");
const QString kPassword = QStringLiteral("Password");
const QString kEnableReconnect = QStringLiteral("EnableReconnect");
const QString kReconnectPeriod = QStringLiteral("ReconnectPeriod");
const QString kLimitReconnects = QStringLiteral("LimitReconnects");
const QString kMaximumRetries = QStringLiteral("MaximumRetries");
const QString kNoDelayFirstReconnect = QStringLiteral("NoDelayFirstReconnect");
const QString kReconnectFirstDelay = QStringLiteral("ReconnectFirstDelay");
const QString kMountPoint = QStringLiteral("Mountpoint");
const QString kStreamName = QStringLiteral("StreamName");
const QString kStreamDesc = QStringLiteral("StreamDesc");
const QString kStreamGenre = QStringLiteral("StreamGenre");
const QString kStreamPublic = QStringLiteral("StreamPublic");
const QString kStreamWebsite = QStringLiteral("StreamWebsite");
const QString kStreamIRC = QStringLiteral("StreamIRC");
const QString kStreamAIM = QStringLiteral("StreamAIM");
const QString kStreamICQ = QStringLiteral("StreamICQ");
const QString kFormat = QStringLiteral("Format");
const QString kBitrate = QStringLiteral("Bitrate");
const QString kChannels = QStringLiteral("Channels");
const QString kEnableMetadata = QStringLiteral("EnableMetadata");
const QString kMetadataCharset = QStringLiteral("MetadataCharset");
const QString kCustomArtist = QStringLiteral("CustomArtist");
const QString kCustomTitle = QStringLiteral("CustomTitle");
const QString kMetadataFormat = QStringLiteral("MetadataFormat");
const QString kOggDynamicUpdate = QStringLiteral("OggDynamicUpdate");
const QString kPlainConnection = QStringLiteral("PlainConnection");

// Starting values for a new profile; the port also stands in for one out of range in getPort().
constexpr int kDefaultPort = 8000;
constexpr int kDefaultBitrate = 128;
constexpr int kDefaultChannels = 2;
constexpr double kDefaultReconnectPeriod = 5.0;
constexpr int kDefaultMaximumRetries = 10;
const QString kDefaultMetadataFormat = QStringLiteral("$artist - $title");

// Characters and names that cannot be part of a file name on some file
// system, and "..".
const QRegularExpression kForbiddenChars(
        QStringLiteral("[<>:\"\\/|?*\\\\]|(\\.\\.)|CON|AUX|PRN|COM(\\d+)|LPT(\\d+)|NUL"));

// Any number but 0 counts as on, while boolText() writes only 1 or 0.
bool intToBool(int value) {
    return value != 0;
}

QString boolText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Six significant digits, independent of the locale: 5.0 becomes "5" and 0.1234567 becomes
// "0.123457".
QString doubleText(double value) {
    return QString::number(value, 'g', 6);
}

} // namespace

// The password and where it stands, shared by the profile, the threads
// that read it and the credential store's callbacks.
struct ProfilePassword {
    // Guards the fields below. Once the object is shared, they are read and written only with it
    // held.
    mutable std::mutex mutex;
    // Signalled by set() and waited for in waitForPassword().
    std::condition_variable changed;
    QString password;
    BroadcastProfile::PasswordState state = BroadcastProfile::PasswordState::Known;
    // Counts the changes; an answer of the store for an older read is
    // dropped.
    quint64 generation = 0;
    bool storeFailed = false;
    // Null once the profile is gone; notified on its own thread.
    BroadcastProfile* pOwner = nullptr;

    // With the mutex held.
    void set(BroadcastProfile::PasswordState newState, const QString& newPassword) {
        // The new generation makes the answer to a read still running outdated, and the wake-up
        // lets waiting threads look at the state again. A change that went past set() would leave
        // both out.
        state = newState;
        password = newPassword;
        ++generation;
        changed.notify_all();
    }
};

BroadcastProfile::BroadcastProfile(const QString& profileName, QObject* parent)
        : QObject(parent),
          m_pPassword(std::make_shared<ProfilePassword>()),
          m_connectionStatus(STATUS_UNCONNECTED) {
    // Needs no lock: no other thread knows the object yet.
    m_pPassword->pOwner = this;
    setDefaultValues();
    // Assigned directly and not through setProfileName(), so there is no signal and no former key
    // to remember.
    m_profileName = profileName;
}

BroadcastProfile::~BroadcastProfile() {
    // Waits for a callback that is just using pOwner. Later callbacks find null and queue nothing;
    // calls already queued to the profile are discarded by Qt together with it.
    std::unique_lock<std::mutex> locker(m_pPassword->mutex);
    m_pPassword->pOwner = nullptr;
}

// The state of a profile without a file: secure storage is wanted, but nothing is in the store
// yet, and the password is known to be empty. The profile name is left alone.
void BroadcastProfile::setDefaultValues() {
    m_secureCredentials = true;
    m_storedSecurely = false;
    m_enabled = false;

    m_host.clear();
    m_port = kDefaultPort;
    m_serverType.clear();
    m_login.clear();
    {
        std::unique_lock<std::mutex> locker(m_pPassword->mutex);
        m_pPassword->set(PasswordState::Known, QString());
    }

    m_enableReconnect = true;
    m_reconnectPeriod = kDefaultReconnectPeriod;
    m_limitReconnects = true;
    m_maximumRetries = kDefaultMaximumRetries;
    m_noDelayFirstReconnect = true;
    m_reconnectFirstDelay = 0.0;

    m_mountpoint.clear();
    m_streamName.clear();
    m_streamDesc = tr("This stream is online for testing purposes!");
    m_streamGenre = tr("Live Mix");
    m_streamPublic = false;
    m_streamWebsite = QStringLiteral(TARVO_WEBSITE_URL);
    m_streamIRC.clear();
    m_streamAIM.clear();
    m_streamICQ.clear();

    m_format.clear();
    m_bitrate = kDefaultBitrate;
    m_channels = kDefaultChannels;

    m_enableMetadata = false;
    m_metadataCharset.clear();
    m_customArtist.clear();
    m_customTitle.clear();
    m_metadataFormat = kDefaultMetadataFormat;
    m_oggDynamicUpdate = false;
    m_plainConnection = false;
}

// Gives a null pointer only when the file does not exist. If loadValues() cannot read it, the
// profile is returned all the same, with the default values from the constructor.
BroadcastProfilePtr BroadcastProfile::loadFromFile(const QString& filename) {
    QFileInfo fileInfo(filename);
    if (!fileInfo.exists()) {
        return BroadcastProfilePtr();
    }
    QString profileName = fileInfo.fileName();
    // "Studio.bcp.xml" gives the name "Studio"; a file name with another ending is kept whole.
    profileName.chop(profileName.endsWith(kProfileFileExtension)
                    ? kProfileFileExtension.length()
                    : 0);
    auto pProfile = std::make_shared<BroadcastProfile>(profileName);
    pProfile->loadValues(filename);
    return pProfile;
}

// The pattern is searched for anywhere in the name, not matched against the whole: "Radio/1" and
// "a..b" are both refused.
bool BroadcastProfile::validName(const QString& str) {
    return !str.contains(kForbiddenChars);
}

// One blank replaces each match, however long it is: "a/b" becomes "a b" and "COM12" a single
// blank. As no forbidden part contains a blank, the result passes validName().
QString BroadcastProfile::stripForbiddenChars(const QString& str) {
    QString sourceText(str);
    return sourceText.replace(kForbiddenChars, QStringLiteral(" "));
}

// The name itself is the key. A renamed profile therefore looks for its password in another place,
// which is why setProfileName() keeps the old key.
QString BroadcastProfile::credentialKey(const QString& profileName) {
    return profileName;
}

void BroadcastProfile::removeCredentials(const QString& profileName) {
    // The callback holds a copy of the name and nothing of a profile, so it can run after the
    // profile is gone.
    CredentialStore::instance()->removePassword(credentialKey(profileName), [profileName](bool ok) {
        if (!ok) {
            kLogger.warning() << profileName << ": the stored password could not be removed";
        }
    });
}

// Asks the store and returns at once. The request carries a generation number, and its answer
// counts only while that number is current: if the read got 5 and the user then types a password,
// set() moves on to 6 and the answer for 5 is dropped.
void BroadcastProfile::readPasswordFromStore() {
    quint64 generation;
    {
        std::unique_lock<std::mutex> locker(m_pPassword->mutex);
        // A password known from the file stays usable during the read; only an unread one changes
        // to Reading, which makes waitForPassword() wait again.
        if (m_pPassword->state == PasswordState::Unread) {
            m_pPassword->state = PasswordState::Reading;
        }
        // Counting up here also outdates an earlier read, so that only the latest one can set the
        // password.
        generation = ++m_pPassword->generation;
    }
    // The callback keeps the shared state alive by itself and reaches the profile only through
    // pOwner.
    std::shared_ptr<ProfilePassword> pPassword = m_pPassword;
    CredentialStore::instance()->readPassword(credentialKey(m_profileName),
            [pPassword, generation](bool ok, const QString& password) {
                std::unique_lock<std::mutex> locker(pPassword->mutex);
                if (pPassword->generation != generation) {
                    // Typed or loaded anew meanwhile.
                    return;
                }
                // A password from the file stays when the store fails.
                const bool becameUnread = !ok && pPassword->state == PasswordState::Reading;
                if (ok) {
                    pPassword->set(PasswordState::Known, password);
                } else if (becameUnread) {
                    // Goes through set() although there is no password, to wake the threads in
                    // waitForPassword() before their time is up.
                    pPassword->set(PasswordState::Unread, QString());
                }
                // Queued, so that the profile's handler and its listeners run on the profile's
                // thread and without the mutex. A direct call would hold it, and a listener asking
                // for the password would lock it a second time, which std::mutex does not allow.
                if (BroadcastProfile* pOwner = pPassword->pOwner) {
                    QMetaObject::invokeMethod(
                            pOwner,
                            [pOwner, ok, becameUnread] { pOwner->onPasswordRead(ok, becameUnread); },
                            Qt::QueuedConnection);
                }
            });
}

// Hands the password to the store under the current name. With removeFormerKeys the old keys move
// from m_formerKeys into the callback, so a second save meanwhile does not handle them again;
// onPasswordStored() puts them back if the write fails.
void BroadcastProfile::writePasswordToStore(const QString& password, bool removeFormerKeys) {
    std::shared_ptr<ProfilePassword> pPassword = m_pPassword;
    QStringList formerKeys;
    if (removeFormerKeys) {
        formerKeys.swap(m_formerKeys);
    }
    CredentialStore::instance()->writePassword(credentialKey(m_profileName), password,
            [pPassword, formerKeys](bool ok) {
                std::unique_lock<std::mutex> locker(pPassword->mutex);
                // Reflects the latest answer of the store, so a later success clears an earlier
                // failure.
                pPassword->storeFailed = !ok;
                if (BroadcastProfile* pOwner = pPassword->pOwner) {
                    QMetaObject::invokeMethod(
                            pOwner,
                            [pOwner, ok, formerKeys] { pOwner->onPasswordStored(ok, formerKeys); },
                            Qt::QueuedConnection);
                }
            });
}

// The dialog appears only if the failure leaves the profile without a password. When the file had
// supplied one, the failed read shows only as passwordRead(false).
void BroadcastProfile::onPasswordRead(bool ok, bool becameUnread) {
    if (becameUnread) {
        errorDialog(tr("Secure password retrieval unsuccessful: keychain access failed."),
                QString());
    }
    emit passwordRead(ok);
}

void BroadcastProfile::onPasswordStored(bool ok, const QStringList& formerKeys) {
    if (ok) {
        // Only once the password is safe under its current key.
        for (const QString& key : formerKeys) {
            CredentialStore::instance()->removePassword(key, [](bool) {});
        }
    } else {
        // Back in the list, the keys get another chance at the next save.
        m_formerKeys.append(formerKeys);
        errorDialog(tr("Secure password storage is not available: the password was "
                       "not saved. Choose plain text storage to keep it in the "
                       "profile file, unencrypted."),
                QString());
    }
    emit passwordStored(ok);
}

// Writes the file first and deals with the credential store after it, so that old store entries
// are given up only once the new file stands. The return value speaks for the file alone: whether
// the store took the password is told later by passwordStored().
bool BroadcastProfile::save(const QString& filename) {
    QDomDocument doc(kDoctype);
    QDomElement docRoot = doc.createElement(kDocumentRoot);

    PasswordState state;
    QString password;
    {
        // Copies state and password together under the lock, so that they fit each other, and
        // frees it before the slow work on XML and file.
        std::unique_lock<std::mutex> locker(m_pPassword->mutex);
        state = m_pPassword->state;
        password = m_pPassword->password;
    }
    // The clear password goes into the file only where the user chose
    // plain text storage, or where it is empty (no secret: the secret
    // service is not asked). A password that is not known is not written
    // back empty: the store's entry stays.
    const bool known = state == PasswordState::Known;
    const bool passwordInFile = !m_secureCredentials || (known && password.isEmpty());

    XmlParse::addElement(doc, docRoot, kSecureCredentials, boolText(m_secureCredentials));
    XmlParse::addElement(doc, docRoot, kEnabled, boolText(m_enabled));
    XmlParse::addElement(doc, docRoot, kHost, m_host);
    XmlParse::addElement(doc, docRoot, kPort, QString::number(m_port));
    XmlParse::addElement(doc, docRoot, kServertype, m_serverType);
    XmlParse::addElement(doc, docRoot, kLogin, m_login);
    // A missing element and an empty one mean different things to loadValues(): with secure
    // storage on, the first sends it to the store, while the second says that the password is
    // empty.
    if (passwordInFile) {
        XmlParse::addElement(doc, docRoot, kPassword, password);
    }
    XmlParse::addElement(doc, docRoot, kEnableReconnect, boolText(m_enableReconnect));
    XmlParse::addElement(doc, docRoot, kReconnectPeriod, doubleText(m_reconnectPeriod));
    XmlParse::addElement(doc, docRoot, kLimitReconnects, boolText(m_limitReconnects));
    XmlParse::addElement(doc, docRoot, kMaximumRetries, QString::number(m_maximumRetries));
    XmlParse::addElement(doc, docRoot, kNoDelayFirstReconnect,
            boolText(m_noDelayFirstReconnect));
    XmlParse::addElement(doc, docRoot, kReconnectFirstDelay,
            doubleText(m_reconnectFirstDelay));
    XmlParse::addElement(doc, docRoot, kMountPoint, m_mountpoint);
    XmlParse::addElement(doc, docRoot, kStreamName, m_streamName);
    XmlParse::addElement(doc, docRoot, kStreamDesc, m_streamDesc);
    XmlParse::addElement(doc, docRoot, kStreamGenre, m_streamGenre);
    XmlParse::addElement(doc, docRoot, kStreamPublic, boolText(m_streamPublic));
    XmlParse::addElement(doc, docRoot, kStreamWebsite, m_streamWebsite);
    XmlParse::addElement(doc, docRoot, kStreamIRC, m_streamIRC);
    XmlParse::addElement(doc, docRoot, kStreamAIM, m_streamAIM);
    XmlParse::addElement(doc, docRoot, kStreamICQ, m_streamICQ);
    XmlParse::addElement(doc, docRoot, kFormat, m_format);
    XmlParse::addElement(doc, docRoot, kBitrate, QString::number(m_bitrate));
    XmlParse::addElement(doc, docRoot, kChannels, QString::number(m_channels));
    XmlParse::addElement(doc, docRoot, kEnableMetadata, boolText(m_enableMetadata));
    XmlParse::addElement(doc, docRoot, kMetadataCharset, m_metadataCharset);
    XmlParse::addElement(doc, docRoot, kCustomArtist, m_customArtist);
    XmlParse::addElement(doc, docRoot, kCustomTitle, m_customTitle);
    XmlParse::addElement(doc, docRoot, kMetadataFormat, m_metadataFormat);
    XmlParse::addElement(doc, docRoot, kOggDynamicUpdate, boolText(m_oggDynamicUpdate));
    XmlParse::addElement(doc, docRoot, kPlainConnection, boolText(m_plainConnection));
    doc.appendChild(docRoot);

    // Written whole, for its owner only: a failed write keeps the old file.
    const QByteArray bytes = doc.toString(4).toUtf8();
    QString error;
    // A write that takes fewer bytes than given counts as failed.
    if (!tarvo::saveFileWholeOwnerOnly(
                filename,
                [&bytes](QIODevice* pDevice) { return pDevice->write(bytes) == bytes.size(); },
                &error)) {
        kLogger.warning() << "Could not save" << filename << ":" << error;
        // The password is kept all the same; the entries under former
        // names stay while the old file may still refer to them.
        if (m_secureCredentials && !passwordInFile && known) {
            writePasswordToStore(password, false);
        }
        // Leaves m_storedSecurely as it was, since the file on disk still has the former setting;
        // the next save can then still see a switch to plain text.
        return false;
    }

    if (m_secureCredentials && !passwordInFile) {
        if (known) {
            // Without a working store nothing is kept in the clear: the
            // user is told once the store answered.
            writePasswordToStore(password, true);
        }
    } else {
        if (!m_secureCredentials && m_storedSecurely) {
            // Switched to plain text: the store's entry goes.
            removeCredentials(m_profileName);
        }
        // No store write is under way whose success would have to be awaited, so the entries under
        // former names can go at once.
        for (const QString& key : qAsConst(m_formerKeys)) {
            CredentialStore::instance()->removePassword(key, [](bool) {});
        }
        m_formerKeys.clear();
    }
    // Remembers what the file on disk now says. The next save compares against it, and
    // setProfileName() uses it to tell whether an old key may have an entry.
    m_storedSecurely = m_secureCredentials;
    return true;
}

BroadcastProfile::PasswordState BroadcastProfile::passwordState() const {
    std::unique_lock<std::mutex> locker(m_pPassword->mutex);
    return m_pPassword->state;
}

// True after a failed read from the store, but not while one is still running.
bool BroadcastProfile::passwordUnread() const {
    return passwordState() == PasswordState::Unread;
}

// Blocks the calling thread for at most ms milliseconds while a read is running and returns at
// once in the other states. A result of Reading means the time ran out. The state and the password
// come from the same moment, and pPassword must not be null.
BroadcastProfile::PasswordState BroadcastProfile::waitForPassword(
        int ms, QString* pPassword) const {
    std::unique_lock<std::mutex> locker(m_pPassword->mutex);
    // The lock is released during the wait, which lets the store's callback in. The condition is
    // tested again after each wake-up, so a chance one does not end the wait.
    m_pPassword->changed.wait_for(locker, std::chrono::milliseconds(ms),
            [this] { return m_pPassword->state != PasswordState::Reading; });
    *pPassword = m_pPassword->password;
    return m_pPassword->state;
}

// False until a write to the store has been answered with a failure.
bool BroadcastProfile::passwordStoreFailed() const {
    std::unique_lock<std::mutex> locker(m_pPassword->mutex);
    return m_pPassword->storeFailed;
}

// Returns false for a document without content and has then changed nothing. Otherwise the values
// are all assigned, so an element that is absent does not keep the value the profile had before.
bool BroadcastProfile::loadValues(const QString& filename) {
    QDomElement doc = XmlParse::openXMLFile(filename, kDoctype);
    if (doc.childNodes().size() < 1) {
        return false;
    }

    m_secureCredentials = intToBool(XmlParse::selectNodeInt(doc, kSecureCredentials));
    m_enabled = intToBool(XmlParse::selectNodeInt(doc, kEnabled));

    m_host = XmlParse::selectNodeQString(doc, kHost);
    m_port = XmlParse::selectNodeInt(doc, kPort);
    m_serverType = XmlParse::selectNodeQString(doc, kServertype);
    m_login = XmlParse::selectNodeQString(doc, kLogin);

    m_enableReconnect = intToBool(XmlParse::selectNodeInt(doc, kEnableReconnect));
    m_reconnectPeriod = XmlParse::selectNodeDouble(doc, kReconnectPeriod);
    m_limitReconnects = intToBool(XmlParse::selectNodeInt(doc, kLimitReconnects));
    m_maximumRetries = XmlParse::selectNodeInt(doc, kMaximumRetries);
    m_noDelayFirstReconnect = intToBool(XmlParse::selectNodeInt(doc, kNoDelayFirstReconnect));
    m_reconnectFirstDelay = XmlParse::selectNodeDouble(doc, kReconnectFirstDelay);

    m_mountpoint = XmlParse::selectNodeQString(doc, kMountPoint);
    m_streamName = XmlParse::selectNodeQString(doc, kStreamName);
    m_streamDesc = XmlParse::selectNodeQString(doc, kStreamDesc);
    m_streamGenre = XmlParse::selectNodeQString(doc, kStreamGenre);
    m_streamPublic = intToBool(XmlParse::selectNodeInt(doc, kStreamPublic));
    m_streamWebsite = XmlParse::selectNodeQString(doc, kStreamWebsite);
    m_streamIRC = XmlParse::selectNodeQString(doc, kStreamIRC);
    m_streamAIM = XmlParse::selectNodeQString(doc, kStreamAIM);
    m_streamICQ = XmlParse::selectNodeQString(doc, kStreamICQ);

    m_format = XmlParse::selectNodeQString(doc, kFormat);
    m_bitrate = XmlParse::selectNodeInt(doc, kBitrate);
    m_channels = XmlParse::selectNodeInt(doc, kChannels);

    m_enableMetadata = intToBool(XmlParse::selectNodeInt(doc, kEnableMetadata));
    m_metadataCharset = XmlParse::selectNodeQString(doc, kMetadataCharset);
    m_customArtist = XmlParse::selectNodeQString(doc, kCustomArtist);
    m_customTitle = XmlParse::selectNodeQString(doc, kCustomTitle);
    m_metadataFormat = XmlParse::selectNodeQString(doc, kMetadataFormat);
    m_oggDynamicUpdate = intToBool(XmlParse::selectNodeInt(doc, kOggDynamicUpdate));
    // Absent from older files: no plain connection was chosen.
    m_plainConnection = intToBool(XmlParse::selectNodeInt(doc, kPlainConnection));

    // The file holds the password when secure storage is off, when it is
    // empty, or when an earlier version could not use the secret service.
    const bool passwordInFile = !XmlParse::selectElement(doc, kPassword).isNull();
    const QString filePassword = XmlParse::selectNodeQString(doc, kPassword);
    // A profile saved with secure storage is taken to have an entry in the store. Former keys
    // belong to the values just replaced.
    m_storedSecurely = m_secureCredentials;
    m_formerKeys.clear();
    // With secure storage on, three cases: no password element means state Reading and the store
    // is asked; an element with text is used at once, and the store's answer may replace it; an
    // empty element means an empty password, and the store is not asked. With it off, the file
    // alone counts.
    const bool readFromStore =
            m_secureCredentials && !(passwordInFile && filePassword.isEmpty());
    {
        // Set before the read begins, so that a thread calling waitForPassword() in between
        // already waits.
        std::unique_lock<std::mutex> locker(m_pPassword->mutex);
        m_pPassword->set(readFromStore && !passwordInFile ? PasswordState::Reading
                                                          : PasswordState::Known,
                filePassword);
    }
    // Outside the block above because readPasswordFromStore() takes the same mutex itself.
    if (readFromStore) {
        readPasswordFromStore();
    }
    return true;
}

// Copies the settings through the setters, but neither the name nor the connection status, nor
// what is known about entries in the store. A port out of range arrives as the default one,
// because getPort() replaces it.
void BroadcastProfile::copyValuesTo(BroadcastProfilePtr other) {
    other->setSecureCredentialStorage(this->secureCredentialStorage());

    other->setHost(this->getHost());
    other->setPort(this->getPort());
    other->setServertype(this->getServertype());
    other->setLogin(this->getLogin());
    copyPasswordTo(other.get());

    other->setEnableReconnect(this->getEnableReconnect());
    other->setReconnectPeriod(this->getReconnectPeriod());
    other->setLimitReconnects(this->getLimitReconnects());
    other->setMaximumRetries(this->getMaximumRetries());
    other->setNoDelayFirstReconnect(this->getNoDelayFirstReconnect());
    other->setReconnectFirstDelay(this->getReconnectFirstDelay());

    other->setFormat(this->getFormat());
    other->setBitrate(this->getBitrate());
    other->setChannels(this->getChannels());

    other->setMountpoint(this->getMountpoint());
    other->setStreamName(this->getStreamName());
    other->setStreamDesc(this->getStreamDesc());
    other->setStreamGenre(this->getStreamGenre());
    other->setStreamPublic(this->getStreamPublic());
    other->setStreamWebsite(this->getStreamWebsite());
    other->setStreamIRC(this->getStreamIRC());
    other->setStreamAIM(this->getStreamAIM());
    other->setStreamICQ(this->getStreamICQ());

    other->setEnableMetadata(this->getEnableMetadata());
    other->setMetadataCharset(this->getMetadataCharset());
    other->setCustomArtist(this->getCustomArtist());
    other->setCustomTitle(this->getCustomTitle());
    other->setMetadataFormat(this->getMetadataFormat());
    other->setOggDynamicUpdate(this->getOggDynamicUpdate());
    other->setPlainConnection(this->getPlainConnection());

    // Comes last: setEnabled() emits statusChanged(), and its listeners then find the other values
    // already copied.
    other->setEnabled(this->getEnabled());
}

// Gives the target a known password, but does not let an unknown one wipe out what the target has.
void BroadcastProfile::copyPasswordTo(BroadcastProfile* pOther) const {
    if (pOther == this) {
        return;
    }
    PasswordState state;
    QString password;
    {
        // The source's lock is released before the target's is taken. As the two are not held
        // together, profiles copying to each other from two threads cannot block one another.
        std::unique_lock<std::mutex> locker(m_pPassword->mutex);
        state = m_pPassword->state;
        password = m_pPassword->password;
    }
    std::unique_lock<std::mutex> locker(pOther->m_pPassword->mutex);
    ProfilePassword* pTarget = pOther->m_pPassword.get();
    if (state == PasswordState::Known) {
        pTarget->set(PasswordState::Known, password);
    } else if (pTarget->state == PasswordState::Known && pTarget->password.isEmpty()) {
        // A fresh copy: it is not known there either.
        pTarget->set(state, QString());
    }
    // Otherwise the target keeps what it holds: a password it has read
    // meanwhile, or its own read still running.
}

// The other direction of copyPasswordTo(): a copy made while the password was still Reading or
// Unread takes over what its source has learned since. A password already known here is not
// touched, so one typed into the copy survives.
void BroadcastProfile::followPasswordOf(const BroadcastProfile& other) {
    if (&other == this) {
        return;
    }
    PasswordState state;
    QString password;
    {
        std::unique_lock<std::mutex> locker(other.m_pPassword->mutex);
        state = other.m_pPassword->state;
        password = other.m_pPassword->password;
    }
    std::unique_lock<std::mutex> locker(m_pPassword->mutex);
    if (m_pPassword->state != PasswordState::Known) {
        m_pPassword->set(state, password);
    }
}

void BroadcastProfile::errorDialog(const QString& text, const QString& detailedText) {
    kLogger.warning() << m_profileName << ":" << text;
    ErrorDialogProperties* props = ErrorDialogHandler::instance()->newDialogProperties();
    props->setType(ErrorDialogHandler::DLG_WARNING);
    props->setTitle(tr("Settings error"));
    // The message is appended after arg() has run, so a percent sign in it is not taken for a
    // placeholder.
    props->setText(tr("<b>Error with settings for '%1':</b><br>")
                           .arg(getProfileName()) +
            text);
    props->setDetails(detailedText);
    // The details identify the dialog where there are some, otherwise the message does.
    props->setKey(detailedText.isEmpty() ? text : detailedText);
    props->setDefaultButton(QMessageBox::Close);
    props->setModal(false);
    ErrorDialogHandler::instance()->requestErrorDialog(props);
}

void BroadcastProfile::relayStatus(bool newStatus) {
    setEnabled(newStatus);
}

// Stored before the signal, so that a slot calling getConnectionStatus() gets the new value.
void BroadcastProfile::relayConnectionStatus(int newConnectionStatus) {
    m_connectionStatus.store(newConnectionStatus);
    emit connectionStatusChanged(newConnectionStatus);
}

int BroadcastProfile::getConnectionStatus() const {
    return m_connectionStatus.load();
}

bool BroadcastProfile::secureCredentialStorage() const {
    return m_secureCredentials;
}

// Only sets the wish. The password moves between file and store at the next save().
void BroadcastProfile::setSecureCredentialStorage(bool value) {
    m_secureCredentials = value;
}

QString BroadcastProfile::getProfileName() const {
    return m_profileName;
}

// Keeps track of the store keys that a rename leaves behind; save() removes them later. The signal
// is emitted even if the name stays the same.
void BroadcastProfile::setProfileName(const QString& profileName) {
    QString oldName(m_profileName);
    m_profileName = profileName;
    if (oldName != profileName) {
        // A name in use again must not be cleaned up: after "A" to "B" the list holds A, and after
        // the way back to "A" only B. Otherwise the next save would delete the password it has
        // just stored.
        m_formerKeys.removeAll(credentialKey(profileName));
        // Without secure storage at the last save or load, no entry is expected under the old
        // name.
        if (m_storedSecurely && !m_formerKeys.contains(credentialKey(oldName))) {
            m_formerKeys.append(credentialKey(oldName));
        }
    }
    emit profileNameChanged(oldName, profileName);
}

bool BroadcastProfile::getEnabled() const {
    return m_enabled;
}

// Emits statusChanged() even if the value is unchanged.
void BroadcastProfile::setEnabled(bool value) {
    m_enabled = value;
    emit statusChanged(value);
}

// Plain values: the setter stores, the getter answers.
#define PROFILE_VALUE(Type, getter, setter, member) \
    Type BroadcastProfile::getter() const {         \
        return member;                              \
    }                                               \
    void BroadcastProfile::setter(Type value) {     \
        member = value;                             \
    }
// The same for text, which is passed by reference. Neither kind takes a lock or emits a signal.
#define PROFILE_TEXT(getter, setter, member)               \
    QString BroadcastProfile::getter() const {             \
        return member;                                     \
    }                                                      \
    void BroadcastProfile::setter(const QString& value) {  \
        member = value;                                    \
    }

// Each line defines a getter and a setter that the class has to declare with the same types. Port,
// password and the enabled flag are written out by hand because they do more than store a value.
PROFILE_TEXT(getHost, setHost, m_host)
PROFILE_TEXT(getServertype, setServertype, m_serverType)
PROFILE_TEXT(getLogin, setLogin, m_login)
PROFILE_VALUE(bool, getEnableReconnect, setEnableReconnect, m_enableReconnect)
PROFILE_VALUE(double, getReconnectPeriod, setReconnectPeriod, m_reconnectPeriod)
PROFILE_VALUE(bool, getLimitReconnects, setLimitReconnects, m_limitReconnects)
PROFILE_VALUE(int, getMaximumRetries, setMaximumRetries, m_maximumRetries)
PROFILE_VALUE(bool, getNoDelayFirstReconnect, setNoDelayFirstReconnect, m_noDelayFirstReconnect)
PROFILE_VALUE(double, getReconnectFirstDelay, setReconnectFirstDelay, m_reconnectFirstDelay)
PROFILE_TEXT(getMountpoint, setMountpoint, m_mountpoint)
PROFILE_TEXT(getStreamName, setStreamName, m_streamName)
PROFILE_TEXT(getStreamDesc, setStreamDesc, m_streamDesc)
PROFILE_TEXT(getStreamGenre, setStreamGenre, m_streamGenre)
PROFILE_VALUE(bool, getStreamPublic, setStreamPublic, m_streamPublic)
PROFILE_TEXT(getStreamWebsite, setStreamWebsite, m_streamWebsite)
PROFILE_TEXT(getStreamIRC, setStreamIRC, m_streamIRC)
PROFILE_TEXT(getStreamAIM, setStreamAIM, m_streamAIM)
PROFILE_TEXT(getStreamICQ, setStreamICQ, m_streamICQ)
PROFILE_TEXT(getFormat, setFormat, m_format)
PROFILE_VALUE(int, getBitrate, setBitrate, m_bitrate)
PROFILE_VALUE(int, getChannels, setChannels, m_channels)
PROFILE_VALUE(bool, getEnableMetadata, setEnableMetadata, m_enableMetadata)
PROFILE_TEXT(getMetadataCharset, setMetadataCharset, m_metadataCharset)
PROFILE_TEXT(getCustomArtist, setCustomArtist, m_customArtist)
PROFILE_TEXT(getCustomTitle, setCustomTitle, m_customTitle)
PROFILE_TEXT(getMetadataFormat, setMetadataFormat, m_metadataFormat)
PROFILE_VALUE(bool, getOggDynamicUpdate, setOggDynamicUpdate, m_oggDynamicUpdate)
PROFILE_VALUE(bool, getPlainConnection, setPlainConnection, m_plainConnection)

QString BroadcastProfile::getPassword() const {
    // Returns a copy taken under the lock. An empty one can also mean that the password is not
    // known yet; passwordState() tells the difference.
    std::unique_lock<std::mutex> locker(m_pPassword->mutex);
    return m_pPassword->password;
}

void BroadcastProfile::setPassword(const QString& value) {
    std::unique_lock<std::mutex> locker(m_pPassword->mutex);
    // While the password is unknown, an empty value says nothing new, for instance when a caller
    // hands back what getPassword() gave. Accepting it would turn the unknown password into a
    // known empty one, and the next save would treat it so.
    if (m_pPassword->state != PasswordState::Known && value.isEmpty()) {
        return;
    }
    // Setting the same password again must not raise the generation, or it would discard the
    // answer of a read still running.
    if (m_pPassword->state == PasswordState::Known && m_pPassword->password == value) {
        return;
    }
    // Marks the password as known, which outdates a running read and ends the wait of other
    // threads.
    m_pPassword->set(PasswordState::Known, value);
}

// Replaces a port outside 0 to 65535 on reading only: -1 and 70000 give 8000, while m_port keeps
// the number, and save() writes it as it is.
int BroadcastProfile::getPort() const {
    if (m_port < 0 || m_port > 0xFFFF) {
        return kDefaultPort;
    }
    return m_port;
}

void BroadcastProfile::setPort(int value) {
    m_port = value;
}
