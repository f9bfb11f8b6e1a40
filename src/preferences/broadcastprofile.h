#pragma once

#include "util/projectlinks.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class BroadcastProfile;
struct ProfilePassword;
typedef std::shared_ptr<BroadcastProfile> BroadcastProfilePtr;
Q_DECLARE_METATYPE(BroadcastProfilePtr)


// The settings of one live-broadcasting source connection, stored in a
// ".bcp.xml" file of its own. Edited on the GUI thread; the streaming
// connection reads the values on its own thread and relays its connection
// status, which is atomic, back from there. The password may be kept in
// the credential store, which is read and written without waiting: the
// password, guarded, is filled in once the store answers.
class BroadcastProfile : public QObject {
    Q_OBJECT
  public:
    // Connection status values of the streaming connection.
    enum ConnectionStatus {
        STATUS_UNCONNECTED = 0,
        STATUS_CONNECTING = 1,
        STATUS_CONNECTED = 2,
        STATUS_FAILURE = 3,
    };

    // Where the password stands: known (typed, from the file or from the
    // credential store), being read from the store, or unread (the store
    // could not be read; its entry is left as it is).
    enum class PasswordState {
        Known,
        Reading,
        Unread,
    };

    explicit BroadcastProfile(const QString& profileName, QObject* parent = nullptr);
    ~BroadcastProfile() override;

    // Null when no file of that name exists.
    static BroadcastProfilePtr loadFromFile(const QString& filename);
    bool loadValues(const QString& filename);
    // The file is readable by its owner only: it may hold the password.
    bool save(const QString& filename);
    void copyValuesTo(BroadcastProfilePtr other);

    static bool validName(const QString& str);
    static QString stripForbiddenChars(const QString& str);

    // The key of the profile's entry in the credential store.
    static QString credentialKey(const QString& profileName);
    // Removes the profile's password from the credential store, without
    // waiting for the answer.
    static void removeCredentials(const QString& profileName);

    bool secureCredentialStorage() const;
    void setSecureCredentialStorage(bool enabled);
    // Any thread. A password typed while it is not known makes it known.
    PasswordState passwordState() const;
    // The store could not be read and no new password was typed since.
    bool passwordUnread() const;
    // The password once it is no longer being read, waiting at most ms for
    // the store's answer. Any thread but the GUI's.
    PasswordState waitForPassword(int ms, QString* pPassword) const;
    // The last write of the password into the store failed.
    bool passwordStoreFailed() const;
    // A password that is not known here takes over the other profile's
    // password and where it stands (a copy following its original).
    void followPasswordOf(const BroadcastProfile& other);

    QString getProfileName() const;
    void setProfileName(const QString& profileName);

    bool getEnabled() const;
    void setEnabled(bool value);

    QString getHost() const;
    void setHost(const QString& value);
    // 8000 when the stored port is outside 0 .. 65535.
    int getPort() const;
    void setPort(int value);
    QString getServertype() const;
    void setServertype(const QString& value);
    QString getLogin() const;
    void setLogin(const QString& value);
    // Any thread; empty while the password is not known.
    QString getPassword() const;
    // An empty value keeps a password that is not known as it is.
    void setPassword(const QString& value);

    bool getEnableReconnect() const;
    void setEnableReconnect(bool value);
    double getReconnectPeriod() const;
    void setReconnectPeriod(double value);
    bool getLimitReconnects() const;
    void setLimitReconnects(bool value);
    int getMaximumRetries() const;
    void setMaximumRetries(int value);
    bool getNoDelayFirstReconnect() const;
    void setNoDelayFirstReconnect(bool value);
    double getReconnectFirstDelay() const;
    void setReconnectFirstDelay(double value);

    QString getMountpoint() const;
    void setMountpoint(const QString& value);
    QString getStreamName() const;
    void setStreamName(const QString& value);
    QString getStreamDesc() const;
    void setStreamDesc(const QString& value);
    QString getStreamGenre() const;
    void setStreamGenre(const QString& value);
    bool getStreamPublic() const;
    void setStreamPublic(bool value);
    QString getStreamWebsite() const;
    void setStreamWebsite(const QString& value);
    QString getStreamIRC() const;
    void setStreamIRC(const QString& value);
    QString getStreamAIM() const;
    void setStreamAIM(const QString& value);
    QString getStreamICQ() const;
    void setStreamICQ(const QString& value);

    QString getFormat() const;
    void setFormat(const QString& value);
    int getBitrate() const;
    void setBitrate(int value);
    int getChannels() const;
    void setChannels(int value);

    bool getEnableMetadata() const;
    void setEnableMetadata(bool value);
    QString getMetadataCharset() const;
    void setMetadataCharset(const QString& value);
    QString getCustomArtist() const;
    void setCustomArtist(const QString& value);
    QString getCustomTitle() const;
    void setCustomTitle(const QString& value);
    QString getMetadataFormat() const;
    void setMetadataFormat(const QString& value);
    bool getOggDynamicUpdate() const;
    // The user chose to connect without TLS; Icecast 2 otherwise speaks
    // TLS only, never falling back to plain.
    bool getPlainConnection() const;
    void setPlainConnection(bool value);
    void setOggDynamicUpdate(bool value);

    // Any thread.
    int getConnectionStatus() const;

  signals:
    void profileNameChanged(QString oldName, QString newName);
    void statusChanged(bool newStatus);
    void connectionStatusChanged(int newConnectionStatus);
    // The store answered the read started on loading.
    void passwordRead(bool ok);
    // The store answered a write of the password.
    void passwordStored(bool ok);

  public slots:
    void relayStatus(bool newStatus);
    // Any thread; receivers in other threads get the signal queued.
    void relayConnectionStatus(int newConnectionStatus);

  private:
    void setDefaultValues();
    void errorDialog(const QString& text, const QString& detailedText);
    void copyPasswordTo(BroadcastProfile* pOther) const;
    void readPasswordFromStore();
    void writePasswordToStore(const QString& password, bool removeFormerKeys);
    void onPasswordRead(bool ok, bool becameUnread);
    void onPasswordStored(bool ok, const QStringList& formerKeys);

    bool m_secureCredentials;
    // The file on disk says the password is in the keychain.
    bool m_storedSecurely;
    // Keys of the store this profile's password was saved under before a
    // rename; they go once the password is saved under the current one.
    QStringList m_formerKeys;
    // Shared with the store's callbacks, which may outlive the profile.
    const std::shared_ptr<ProfilePassword> m_pPassword;
    QString m_profileName;
    // Written on the GUI thread, read by the streaming connection.
    std::atomic<bool> m_enabled;

    QString m_host;
    int m_port;
    QString m_serverType;
    QString m_login;

    bool m_enableReconnect;
    double m_reconnectPeriod;
    bool m_limitReconnects;
    int m_maximumRetries;
    bool m_noDelayFirstReconnect;
    double m_reconnectFirstDelay;

    QString m_mountpoint;
    QString m_streamName;
    QString m_streamDesc;
    QString m_streamGenre;
    bool m_streamPublic;
    QString m_streamWebsite;
    QString m_streamIRC;
    QString m_streamAIM;
    QString m_streamICQ;

    QString m_format;
    int m_bitrate;
    int m_channels;

    bool m_enableMetadata;
    QString m_metadataCharset;
    QString m_customArtist;
    QString m_customTitle;
    QString m_metadataFormat;
    bool m_oggDynamicUpdate;
    bool m_plainConnection;

    // Written by the streaming connection's thread, read by the GUI.
    std::atomic<int> m_connectionStatus;
};
