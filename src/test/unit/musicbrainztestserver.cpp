/*
 * Answers HTTP requests on the loopback interface with canned replies, makes and trusts a
 * throwaway certificate for TLS, and unpacks gzip data. Each accepted socket collects bytes in its
 * own buffer until a whole request is there; the request is then recorded, passed to the
 * responder, announced by signal, and answered at once, after a delay, or not at all. For TLS, the
 * certificate from make() goes to setTls() before clients connect, and a TrustedCertificateScope
 * has to be alive while they do.
 */
#include "test/unit/musicbrainztestserver.h"

#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTimer>

namespace {

// A status without a case still gets a well-formed status line, for example "429 Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
        : QTcpServer(parent) {
    // Calling an empty std::function throws, so a default responder (200, empty body) is in place
    // from the start.
    respondWith(Response());
}

LoopbackHttpServer::~LoopbackHttpServer() {
    close();
    // While the buffers still exist.
    qDeleteAll(findChildren<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly));
}

void LoopbackHttpServer::setTls(const QSslCertificate& certificate, const QSslKey& key) {
    m_certificate = certificate;
    m_key = key;
}

bool LoopbackHttpServer::start() {
    // Port 0 lets the system pick a free port, so url() is useful only after this has succeeded.
    return listen(QHostAddress::LocalHost, 0);
}

QUrl LoopbackHttpServer::url(const QString& path) const {
    QUrl url;
    url.setScheme(m_certificate.isNull() ? QStringLiteral("http") : QStringLiteral("https"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(serverPort());
    url.setPath(path);
    return url;
}

void LoopbackHttpServer::incomingConnection(qintptr socketDescriptor) {
    // Counted before any TLS handshake, so connections whose handshake fails are included.
    ++m_connections;
    QTcpSocket* pSocket = nullptr;
    if (m_certificate.isNull()) {
        pSocket = new QTcpSocket(this);
        pSocket->setSocketDescriptor(socketDescriptor);
    } else {
        auto* pSslSocket = new QSslSocket(this);
        pSslSocket->setSocketDescriptor(socketDescriptor);
        pSslSocket->setLocalCertificate(m_certificate);
        pSslSocket->setPrivateKey(m_key);
        pSslSocket->setPeerVerifyMode(QSslSocket::VerifyNone);
        // A client that does not trust the certificate hangs up.
        connect(pSslSocket, QOverload<const QList<QSslError>&>::of(&QSslSocket::sslErrors),
                pSslSocket, &QObject::deleteLater);
        pSslSocket->startServerEncryption();
        pSocket = pSslSocket;
    }
    connect(pSocket, &QTcpSocket::readyRead, this, [this, pSocket] { readFrom(pSocket); });
    connect(pSocket, &QTcpSocket::disconnected, pSocket, &QObject::deleteLater);
    // The pointer serves only as a map key here. Without the removal, a later socket at the same
    // address would inherit the old bytes.
    connect(pSocket, &QObject::destroyed, this, [this, pSocket] { m_buffers.remove(pSocket); });
}

void LoopbackHttpServer::readFrom(QTcpSocket* pSocket) {
    QByteArray& buffer = m_buffers[pSocket];
    buffer.append(pSocket->readAll());
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    // A request may arrive in pieces. Until it is complete the buffer is kept and parsed again
    // from its start on the next readyRead.
    if (headerEnd < 0) {
        return;
    }
    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0) {
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                    lines[i].mid(colon + 1).trimmed());
        }
    }
    // A missing header yields 0, so the request counts as complete with an empty body.
    const int contentLength = request.headers.value("content-length").toInt();
    // The 4 is the blank-line separator: with headerEnd 50 and a content length of 10, 64 bytes
    // are needed.
    if (buffer.size() < headerEnd + 4 + contentLength) {
        return;
    }
    request.body = buffer.mid(headerEnd + 4, contentLength);
    buffer.clear();
    // Recorded before the responder and the signal, so both can already find this request in
    // requests().
    m_requests.append(request);
    const Response response = m_responder(request);
    emit requestReceived();
    if (!response.answer) {
        return;
    }
    // The client may hang up during the delay and the socket be deleted; the guard then turns null
    // and nothing is sent. Response and encoding are copied, so later setter calls don't alter a
    // pending reply.
    const QPointer<QTcpSocket> pGuard(pSocket);
    const QByteArray contentEncoding = m_contentEncoding;
    const auto send = [pGuard, response, contentEncoding] {
        if (!pGuard) {
            return;
        }
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                reasonPhrase(response.status) + "\r\n";
        reply += "Content-Type: " + response.contentType + "\r\n";
        if (!contentEncoding.isEmpty()) {
            reply += "Content-Encoding: " + contentEncoding + "\r\n";
        }
        reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        reply += "Connection: close\r\n\r\n";
        // With a 100-byte body and sentBodyBytes 40, the client is promised 100 bytes, gets 40 and
        // is left waiting. 0 sends the headers alone.
        if (response.sentBodyBytes >= 0) {
            pGuard->write(reply + response.body.left(response.sentBodyBytes));
            return;
        }
        reply += response.body;
        pGuard->write(reply);
        // Closes only after the pending bytes have been written.
        pGuard->disconnectFromHost();
    };
    if (response.delayMillis > 0) {
        // With this as context, the timer does not fire once the server is gone.
        QTimer::singleShot(response.delayMillis, this, send);
    } else {
        send();
    }
}

TestCertificate TestCertificate::make(const QString& directory) {
    TestCertificate result;
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        return result;
    }
    const QString keyPath = QDir(directory).filePath(QStringLiteral("key.pem"));
    const QString certPath = QDir(directory).filePath(QStringLiteral("cert.pem"));
    QProcess process;
    process.start(openssl,
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                    QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                    QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath,
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                    QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // Also false when the process could not start or ran past 30 seconds.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return result;
    }
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        return result;
    }
    result.m_certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
    // The algorithm must match the "ec" key requested above, and -nodes leaves the key
    // unencrypted, so no passphrase is needed.
    result.m_key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    return result;
}

// Changes the process-wide default, so nested scopes must end in reverse order: each restores what
// it found.
TrustedCertificateScope::TrustedCertificateScope(const QSslCertificate& certificate)
        : m_previous(QSslConfiguration::defaultConfiguration()) {
    QSslConfiguration configuration = m_previous;
    QList<QSslCertificate> certificates = configuration.caCertificates();
    certificates.append(certificate);
    configuration.setCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

TrustedCertificateScope::~TrustedCertificateScope() {
    QSslConfiguration::setDefaultConfiguration(m_previous);
}

bool gunzip(const QByteArray& gzipped, QByteArray* pInflated) {
    z_stream stream{};
    // Adding 16 makes zlib accept only the gzip format, not a plain zlib stream.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzipped.constData()));
    stream.avail_in = static_cast<uInt>(gzipped.size());
    QByteArray out;
    char chunk[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof(chunk);
        // Output of 40000 bytes takes chunks of 16384, 16384 and 7232. Truncated or empty input
        // ends the loop with Z_BUF_ERROR once no progress is possible.
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, static_cast<int>(sizeof(chunk) - stream.avail_out));
    }
    // Nothing may follow the member.
    const bool ok = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    *pInflated = out;
    // On false, the output still holds whatever was inflated before the failure.
    return ok;
}
