#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A private Icecast 2 server on a free loopback port, with its own
// configuration in a temporary folder, for as long as the object lives.
// Icecast refuses to run as root: started by root it drops to "nobody".
class IcecastServer {
  public:
    static constexpr const char* kSourcePassword = "hackme-source";
    static constexpr const char* kAdminUser = "admin";
    static constexpr const char* kAdminPassword = "hackme-admin";

    IcecastServer();
    ~IcecastServer();

    // Empty when icecast2 is installed; else why the tests skip.
    static QString missingReason();

    // Starts the server and waits until it answers; false on failure,
    // with the reason in errorString().
    bool start();
    void stop();
    bool isRunning() const;
    QString errorString() const {
        return m_errorString;
    }
    int port() const {
        return m_port;
    }

    // "icestats" of the status JSON; empty when the server does not answer.
    QJsonObject status() const;
    // The status JSON's source entry of the mount ("/live.mp3"); empty
    // when the mount has no source.
    QJsonObject source(const QString& mount) const;
    // Ends the mount's source connection from the server's side.
    bool killSource(const QString& mount) const;
    // At least byteCount bytes of the mount's stream, read as a listener
    // within timeoutMs; fewer when the stream ends or the time runs out.
    QByteArray listen(const QString& mount, int byteCount, int timeoutMs) const;

  private:
    // The body of a GET of the path, with admin credentials when asked.
    QByteArray get(const QString& path, bool admin, int timeoutMs) const;

    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<QProcess> m_pProcess;
    int m_port = 0;
    QString m_errorString;
};
