#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <functional>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for the web-service clients' tests,
// plain or over TLS with a certificate the test made. It lives on the
// test's thread; the test runs the event loop (QSignalSpy::wait).
class LoopbackHttpServer : public QTcpServer {
    Q_OBJECT
  public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        // false: the request is read and never answered.
        bool answer = true;
        int delayMillis = 0;
        // At or above 0: the header announces the whole body, only this
        // many bytes of it are sent and the connection stays open.
        int sentBodyBytes = -1;
    };
    typedef std::function<Response(const Request&)> Responder;

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    // With a certificate and key every connection speaks TLS.
    void setTls(const QSslCertificate& certificate, const QSslKey& key);
    bool start();
    void setResponder(Responder responder) {
        m_responder = std::move(responder);
    }
    void respondWith(const Response& response) {
        m_responder = [response](const Request&) { return response; };
    }

    // Sent as Content-Encoding with every response where not empty.
    void setContentEncoding(const QByteArray& encoding) {
        m_contentEncoding = encoding;
    }

    QUrl url(const QString& path) const;
    const QList<Request>& requests() const {
        return m_requests;
    }
    int connectionCount() const {
        return m_connections;
    }

  signals:
    void requestReceived();

  protected:
    void incomingConnection(qintptr socketDescriptor) override;

  private:
    void readFrom(QTcpSocket* pSocket);

    Responder m_responder;
    QByteArray m_contentEncoding;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QList<Request> m_requests;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    int m_connections = 0;
};

// A self-signed certificate for 127.0.0.1 made with the openssl command,
// and the trust in it for the clients of this process while it lives.
class TestCertificate {
  public:
    // Null certificate when openssl is missing or fails.
    static TestCertificate make(const QString& directory);

    bool isNull() const {
        return m_certificate.isNull() || m_key.isNull();
    }
    const QSslCertificate& certificate() const {
        return m_certificate;
    }
    const QSslKey& key() const {
        return m_key;
    }

  private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};

// Adds the certificate to the trusted ones of new requests; the previous
// default comes back with the scope's end.
class TrustedCertificateScope {
  public:
    explicit TrustedCertificateScope(const QSslCertificate& certificate);
    ~TrustedCertificateScope();

  private:
    const QSslConfiguration m_previous;
};

// Inflates a gzip member with zlib (its CRC-32 and length checked); false
// when zlib rejects it.
bool gunzip(const QByteArray& gzipped, QByteArray* pInflated);
