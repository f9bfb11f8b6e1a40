/*
 * Launches icecast2 as a child process and talks to it over plain HTTP sockets. start() writes a
 * configuration for a newly chosen port, launches the program and polls status() until it gets an
 * answer. The other queries build on the same request path: source() picks one entry out of
 * status(), and status() and killSource() both go through get(). listen() has its own read loop
 * because a stream has no natural end. All requests use m_port, so they need a successful start()
 * first, and they block the calling thread.
 */
#include "test/unit/icecastserver.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

// Searches the directories in PATH; an empty string means that no such executable was found.
QString icecastProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("icecast2"));
}

// Listening on port 0 lets the system choose an unused port. The listener closes when the function
// returns, so the number is only known to be free at that moment, and start() asks for a new one
// on each attempt. Returns 0 when listening fails.
int freeLoopbackPort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return server.serverPort();
}

// The port is filled in first, as %1. The remaining five values go in through one multi-argument
// arg() call, which replaces %2 to %6 in a single pass, so a percent sign in logDir is not taken
// for another placeholder. %2 appears twice and gets the same password both times. The changeowner
// element is written only when the effective user is root; otherwise %6 becomes empty.
QString configText(int port, const QString& logDir) {
    return QStringLiteral(
            "<icecast>\n"
            "  <location>loopback</location>\n"
            "  <admin>tester@localhost</admin>\n"
            "  <limits><clients>16</clients><sources>8</sources>"
            "<queue-size>524288</queue-size><client-timeout>30</client-timeout>"
            "<header-timeout>15</header-timeout><source-timeout>10</source-timeout>"
            "<burst-on-connect>0</burst-on-connect><burst-size>0</burst-size></limits>\n"
            "  <authentication>\n"
            "    <source-password>%2</source-password>\n"
            "    <relay-password>%2</relay-password>\n"
            "    <admin-user>%3</admin-user>\n"
            "    <admin-password>%4</admin-password>\n"
            "  </authentication>\n"
            "  <hostname>127.0.0.1</hostname>\n"
            "  <listen-socket><port>%1</port><bind-address>127.0.0.1</bind-address>"
            "</listen-socket>\n"
            "  <fileserve>1</fileserve>\n"
            "  <paths>\n"
            "    <basedir>/usr/share/icecast2</basedir>\n"
            "    <logdir>%5</logdir>\n"
            "    <webroot>/usr/share/icecast2/web</webroot>\n"
            "    <adminroot>/usr/share/icecast2/admin</adminroot>\n"
            "  </paths>\n"
            "  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>"
            "<loglevel>3</loglevel></logging>\n"
            "  <security><chroot>0</chroot>%6</security>\n"
            "</icecast>\n")
            .arg(port)
            .arg(IcecastServer::kSourcePassword,
                    IcecastServer::kAdminUser,
                    IcecastServer::kAdminPassword,
                    logDir,
                    ::geteuid() == 0
                            ? QStringLiteral("<changeowner><user>nobody</user>"
                                             "<group>nogroup</group></changeowner>")
                            : QString());
}

} // namespace

IcecastServer::IcecastServer() = default;

// Stops the server while the temporary folder still exists; the folder goes afterwards, when the
// members are destroyed.
IcecastServer::~IcecastServer() {
    stop();
}

QString IcecastServer::missingReason() {
    if (icecastProgram().isEmpty()) {
        return QStringLiteral("icecast2 is not installed (tools/install-deps installs it)");
    }
    return QString();
}

bool IcecastServer::start() {
    const QString program = icecastProgram();
    if (program.isEmpty()) {
        m_errorString = missingReason();
        return false;
    }
    m_pDir = std::make_unique<QTemporaryDir>();
    if (!m_pDir->isValid()) {
        m_errorString = QStringLiteral("no temporary folder");
        return false;
    }
    // The server writes its logs after dropping to "nobody".
    QFile::setPermissions(m_pDir->path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                    QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    const QString logDir = m_pDir->filePath(QStringLiteral("log"));
    // The log folder must exist and be writable for the account the server switches to, so it gets
    // read, write and execute for owner, user, group and others. The parent folder only lets
    // others read and enter.
    QDir().mkpath(logDir);
    QFile::setPermissions(logDir, QFile::Permissions(0x7777));

    // Each attempt takes a new port, rewrites the same icecast.xml and launches a new process.
    // Only a server that fails to answer leads to another attempt; an unwritable configuration or
    // a failed launch returns at once.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freeLoopbackPort();
        QFile config(m_pDir->filePath(QStringLiteral("icecast.xml")));
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_errorString = QStringLiteral("cannot write the configuration");
            return false;
        }
        config.write(configText(m_port, logDir).toUtf8());
        config.close();

        m_pProcess = std::make_unique<QProcess>();
        m_pProcess->setProcessChannelMode(QProcess::MergedChannels);
        m_pProcess->start(program, {QStringLiteral("-c"), config.fileName()});
        if (!m_pProcess->waitForStarted(5000)) {
            m_errorString = QStringLiteral("icecast2 did not start");
            return false;
        }
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired() && m_pProcess->state() == QProcess::Running) {
            // A started process may not be listening yet, so readiness means that the status page
            // yields a non-empty "icestats" object.
            if (!status().isEmpty()) {
                return true;
            }
            QThread::msleep(50);
        }
        // The output has to be read before stop(), which destroys the process object.
        m_errorString = QStringLiteral("icecast2 did not answer: ") +
                QString::fromLocal8Bit(m_pProcess->readAll());
        stop();
    }
    return false;
}

// Asks the process to end, waits up to five seconds, then kills it and waits up to two more.
// Repeated calls do nothing, because the pointer is empty after the first.
void IcecastServer::stop() {
    if (!m_pProcess) {
        return;
    }
    if (m_pProcess->state() != QProcess::NotRunning) {
        m_pProcess->terminate();
        if (!m_pProcess->waitForFinished(5000)) {
            m_pProcess->kill();
            m_pProcess->waitForFinished(2000);
        }
    }
    m_pProcess.reset();
}

bool IcecastServer::isRunning() const {
    return m_pProcess && m_pProcess->state() == QProcess::Running;
}

// Speaks HTTP/1.0 and collects data until the server closes the connection or the time is up. The
// timeout applies separately to connecting, writing and reading, so 2000 ms can add up to about
// six seconds. A failed connection, any status other than 200 and an empty body all give an empty
// array.
QByteArray IcecastServer::get(const QString& path, bool admin, int timeoutMs) const {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_port));
    if (!socket.waitForConnected(timeoutMs)) {
        return QByteArray();
    }
    QByteArray request = "GET " + path.toUtf8() + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
    if (admin) {
        request += "Authorization: Basic " +
                (QByteArray(kAdminUser) + ':' + kAdminPassword).toBase64() + "\r\n";
    }
    request += "\r\n";
    socket.write(request);
    socket.waitForBytesWritten(timeoutMs);
    QByteArray response;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            response += socket.readAll();
        } else if (socket.state() != QAbstractSocket::ConnectedState) {
            break;
        }
    }
    response += socket.readAll();
    const int bodyStart = response.indexOf("\r\n\r\n");
    if (!response.startsWith("HTTP/1.0 200") || bodyStart < 0) {
        return QByteArray();
    }
    // Skips the four bytes of the blank line: with "HTTP/1.0 200 OK" as the only header line,
    // bodyStart is 15 and the body begins at 19.
    return response.mid(bodyStart + 4);
}

QJsonObject IcecastServer::status() const {
    const QByteArray body = get(QStringLiteral("/status-json.xsl"), false, 2000);
    // Icecast 2.4 writes "title":- for a missing value; it never does so
    // inside a text.
    QByteArray fixed = body;
    // Only a lone dash before a comma or closing brace is replaced, so a negative number such as
    // ":-5," stays as it is. Without this the parser would reject the whole document and the
    // result would be an empty object.
    fixed.replace(":-,", ":null,").replace(":-}", ":null}");
    return QJsonDocument::fromJson(fixed).object().value(QStringLiteral("icestats")).toObject();
}

QJsonObject IcecastServer::source(const QString& mount) const {
    const QJsonValue sources = status().value(QStringLiteral("source"));
    QJsonArray list;
    // The "source" value may be an array or a single object; both are brought into one list. With
    // neither, the list stays empty and so does the result.
    if (sources.isArray()) {
        list = sources.toArray();
    } else if (sources.isObject()) {
        list.append(sources);
    }
    for (const QJsonValue& entry : list) {
        const QJsonObject object = entry.toObject();
        // Compares the end of the URL, so the mount needs its leading slash: "/live.mp3" matches
        // ".../live.mp3" but not ".../mylive.mp3".
        if (object.value(QStringLiteral("listenurl")).toString().endsWith(mount)) {
            return object;
        }
    }
    return QJsonObject();
}

// Success means that the admin page answered 200 with a non-empty body.
bool IcecastServer::killSource(const QString& mount) const {
    return !get(QStringLiteral("/admin/killsource?mount=") + mount, true, 2000).isEmpty();
}

QByteArray IcecastServer::listen(const QString& mount, int byteCount, int timeoutMs) const {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_port));
    if (!socket.waitForConnected(timeoutMs)) {
        return QByteArray();
    }
    socket.write("GET " + mount.toUtf8() + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray response;
    int bodyStart = -1;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            if (socket.state() != QAbstractSocket::ConnectedState) {
                break;
            }
            continue;
        }
        response += socket.readAll();
        // The header may arrive in several pieces, so the search runs on everything received so
        // far until the blank line turns up.
        if (bodyStart < 0) {
            bodyStart = response.indexOf("\r\n\r\n");
        }
        // Counts body bytes only. With bodyStart at 15 and byteCount at 100, reading ends once 119
        // bytes have arrived.
        if (bodyStart >= 0 && response.size() - bodyStart - 4 >= byteCount) {
            break;
        }
    }
    if (bodyStart < 0 || !response.startsWith("HTTP/1.0 200")) {
        return QByteArray();
    }
    return response.mid(bodyStart + 4);
}
