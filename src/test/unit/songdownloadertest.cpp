/*
 * Downloads files from a small HTTP server on the loopback interface into a temporary folder and
 * compares names, contents, signals and requests with what is expected. The server lives in the
 * test's own thread, so it accepts and answers just while a test runs the event loop through
 * waitUntilIdle, qWaitFor or qWait. A test stores its answers with setReply, starts a download,
 * waits, and then looks at the signal spies, the folder listing and m_requests. A held answer
 * stops a download midway until release, which lets a test change the folder or look at the queue
 * at a known point.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "library/songdownloader.h"
#include "util/versioninfo.h"

namespace {

// An HTTP server on a free loopback port that answers each path as the
// test says: status and body, a shorter body than its declared length
// (the connection then closes), no answer at all, or an answer held back
// until the test releases it.
class LoopbackHttpServer : public QObject {
  public:
    // The tests fill this by position, as in {404, "Not here", -1, false, false}, so the order of
    // the fields matters. A reply with both never and held set counts as never, because the
    // request handler looks at that flag first.
    struct Reply {
        int status = 200;
        QByteArray body;
        qint64 declaredLength = -1; // -1: the body's size
        bool never = false;
        bool held = false;
    };

    LoopbackHttpServer() {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        // Port 0 lets the system pick a free port, so parallel test runs do not collide. url()
        // asks the server for the number it got.
        m_listening = m_server.listen(QHostAddress::LocalHost, 0);
    }
    ~LoopbackHttpServer() override {
        m_server.close();
    }

    bool isListening() const {
        return m_listening;
    }
    // The path goes in last on purpose: arg() treats a percent sign followed by digits as a place
    // marker, so the "%20" of an encoded path would be open to replacement by a later arg() call.
    QUrl url(const QString& encodedPath) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2")
                            .arg(m_server.serverPort())
                            .arg(encodedPath));
    }
    // The key is the path as it stands in the request line, still percent-encoded:
    // "/songs/My%20Song.mp3", not the decoded name. A second call for the same path replaces the
    // first answer.
    void setReply(const QString& path, Reply reply) {
        m_replies.insert(path, std::move(reply));
    }
    // Sends the held answers.
    void release() {
        // The list is taken over before the loop, so a request held while answers go out waits for
        // the next release. Reaches just the requests that have already arrived, which is why the
        // tests wait for m_requests to fill first.
        const QList<QTcpSocket*> held = std::move(m_held);
        m_held.clear();
        for (QTcpSocket* pSocket : held) {
            answer(pSocket, m_replies.value(pSocket->property("path").toString()));
        }
    }

    // The raw request heads in the order received.
    QList<QByteArray> m_requests;

  private:
    void accept() {
        // One newConnection signal may stand for several waiting connections, so the loop takes
        // them until nextPendingConnection returns null.
        while (QTcpSocket* pSocket = m_server.nextPendingConnection()) {
            pSocket->setParent(this);
            QObject::connect(pSocket, &QTcpSocket::readyRead, this, [this, pSocket] {
                // TCP may deliver the request head in pieces. They are gathered in a property of
                // the socket until the blank line that ends an HTTP head has come.
                QByteArray head = pSocket->property("head").toByteArray() + pSocket->readAll();
                pSocket->setProperty("head", head);
                // The "path" property doubles as the mark that this socket has had its request
                // recorded, so further bytes on it add no second entry to m_requests.
                if (!head.contains("\r\n\r\n") || pSocket->property("path").isValid()) {
                    return;
                }
                m_requests.append(head);
                // The second word of the request line is the path: "GET /one.mp3 HTTP/1.1" gives
                // "/one.mp3". A head without a space gives an empty path and ends up with the 404
                // below.
                const QString path = QString::fromLatin1(head.split(' ').value(1));
                pSocket->setProperty("path", path);
                // A path without a stored reply is answered with 404 at once. The queue test
                // relies on this for /gone.mp3.
                const Reply reply = m_replies.value(path, Reply{404, "missing", -1, false, false});
                if (reply.never) {
                    // The socket stays open and silent, so the client has to give up by itself.
                    return;
                }
                if (reply.held) {
                    m_held.append(pSocket);
                    return;
                }
                answer(pSocket, reply);
            });
        }
    }

    static void answer(QTcpSocket* pSocket, const Reply& reply) {
        // A declared length of 0 or more wins over the real size. With 500 bytes of body and 1000
        // declared, the header promises 1000 and the connection closes after 500, which the client
        // sees as a cut transfer.
        const qint64 length = reply.declaredLength >= 0 ? reply.declaredLength : reply.body.size();
        QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
        response += "Content-Type: application/octet-stream\r\n";
        response += "Content-Length: " + QByteArray::number(length) + "\r\n";
        response += "Connection: close\r\n\r\n";
        response += reply.body;
        pSocket->write(response);
        // Qt closes the socket after the pending bytes are written, so the response is not cut
        // short here.
        pSocket->disconnectFromHost();
    }

    QTcpServer m_server;
    bool m_listening = false;
    QHash<QString, Reply> m_replies;
    QList<QTcpSocket*> m_held;
};

// Downloads into a private target folder, never the working directory.
class SongDownloaderTest : public ::testing::Test {
  protected:
    static constexpr qint64 kMaxBytes = 4096;

    // The application proxy is a setting of the whole process. It is saved before being switched
    // off, so that loopback requests go straight to the server, and the destructor puts it back
    // for the tests that follow.
    SongDownloaderTest()
            : m_previousProxy(QNetworkProxy::applicationProxy()) {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }
    ~SongDownloaderTest() override {
        QNetworkProxy::setApplicationProxy(m_previousProxy);
    }

    // The checks stand here and not in the constructor because ASSERT macros need a function that
    // can return. The spies are attached before a download can start, so they miss no signal.
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_server.isListening());
        m_pDownloader = std::make_unique<SongDownloader>(m_folder.path(), nullptr, 500, kMaxBytes);
        m_pFinished = std::make_unique<QSignalSpy>(
                m_pDownloader.get(), &SongDownloader::downloadFinished);
        m_pErrors = std::make_unique<QSignalSpy>(
                m_pDownloader.get(), &SongDownloader::downloadError);
        m_pProgress = std::make_unique<QSignalSpy>(
                m_pDownloader.get(), &SongDownloader::downloadProgress);
    }

    // Runs the event loop until nothing is downloading any more.
    bool waitUntilIdle() {
        // Gives up after 10 seconds and returns false, so a hanging download fails the test
        // instead of blocking it. Returns true at once when nothing is running.
        return QTest::qWaitFor([this] { return !m_pDownloader->isDownloading(); }, 10000);
    }

    // Hidden files are listed too, so a leftover under a dotted name would also show up. Sorting
    // by name lets the tests compare against a fixed list.
    QStringList files() const {
        return QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QString path(const QString& name) const {
        return QDir(m_folder.path()).filePath(name);
    }

    // A file that cannot be opened reads as empty, which still fails a comparison with the
    // non-empty contents used here.
    static QByteArray readAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Repeats the alphabet, so bytes that are lost or swapped change the content: body(30) is "a"
    // to "z" followed by "abcd".
    static QByteArray body(int size) {
        QByteArray bytes;
        for (int i = 0; i < size; ++i) {
            bytes.append(static_cast<char>('a' + i % 26));
        }
        return bytes;
    }

    // Members are destroyed from the bottom up: the spies go before the downloader they watch, and
    // the downloader goes before the server and the folder it uses.
    const QNetworkProxy m_previousProxy;
    QTemporaryDir m_folder;
    LoopbackHttpServer m_server;
    std::unique_ptr<SongDownloader> m_pDownloader;
    std::unique_ptr<QSignalSpy> m_pFinished;
    std::unique_ptr<QSignalSpy> m_pErrors;
    std::unique_ptr<QSignalSpy> m_pProgress;
};

TEST_F(SongDownloaderTest, AWholeFileGetsItsDecodedNameAndProgressIsReportedOnce) {
    const QByteArray content = body(1300);
    m_server.setReply(QStringLiteral("/songs/My%20Song.mp3"), {200, content, -1, false, false});
    ASSERT_TRUE(m_pDownloader->downloadSongFromURL(
            m_server.url(QStringLiteral("/songs/My%20Song.mp3"))));
    // Written under the temporary name while it arrives.
    EXPECT_EQ(QStringList{QStringLiteral("My Song.mp3.tmp")}, files());
    ASSERT_TRUE(waitUntilIdle());

    EXPECT_EQ(1, m_pFinished->count());
    EXPECT_EQ(0, m_pErrors->count());
    EXPECT_EQ(QStringList{QStringLiteral("My Song.mp3")}, files());
    EXPECT_EQ(content, readAll(path(QStringLiteral("My Song.mp3"))));
    // Stored only: nobody may run it.
    EXPECT_EQ(QFileDevice::Permissions(),
            QFileInfo(path(QStringLiteral("My Song.mp3"))).permissions() &
                    (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther |
                            QFileDevice::ExeUser));
    // Each report once: no report follows an equal one, and the last tells
    // the whole size.
    ASSERT_FALSE(m_pProgress->isEmpty());
    // Starts at 1 because each report is compared with the one before it. A single report passes.
    for (int i = 1; i < m_pProgress->count(); ++i) {
        EXPECT_NE(m_pProgress->at(i - 1), m_pProgress->at(i)) << i;
    }
    EXPECT_EQ(1300, m_pProgress->last().at(0).toLongLong());
    EXPECT_EQ(1300, m_pProgress->last().at(1).toLongLong());

    ASSERT_EQ(1, m_server.m_requests.size());
    const QByteArray agent = "User-Agent: " +
            QStringLiteral("%1 %2")
                    .arg(VersionInfo::applicationName(), VersionInfo::version())
                    .toUtf8();
    EXPECT_TRUE(m_server.m_requests.first().contains(agent))
            << m_server.m_requests.first().toStdString();
}

TEST_F(SongDownloaderTest, FailuresLeaveNoFileAndAreNoSuccess) {
    struct Case {
        const char* what;
        LoopbackHttpServer::Reply reply;
    };
    // The cut body has 500 of 1000 promised bytes. The last case sends 4096 + 1000 = 5096 bytes
    // with an honest length, so it can fail just for its size.
    const Case cases[] = {
            {"not found", {404, "Not here", -1, false, false}},
            {"server error", {500, "Broken", -1, false, false}},
            {"cut body", {200, body(500), 1000, false, false}},
            {"no answer", {200, QByteArray(), -1, true, false}},
            {"larger than the cap", {200, body(kMaxBytes + 1000), -1, false, false}},
    };
    int expectedErrors = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each case a path of its own, such as "/not_found.mp3", so no case meets the reply
        // or the file name of another.
        const QString path = QStringLiteral("/") + QString::fromLatin1(c.what).replace(' ', '_') +
                QStringLiteral(".mp3");
        m_server.setReply(path, c.reply);
        // The start itself succeeds even for these addresses; the failure comes later through
        // downloadError.
        ASSERT_TRUE(m_pDownloader->downloadSongFromURL(m_server.url(path)));
        ASSERT_TRUE(waitUntilIdle());
        ++expectedErrors;
        // The spies live through the whole loop, so the count is cumulative: after the third case
        // exactly 3 errors are expected. A case that reported twice would show here.
        EXPECT_EQ(expectedErrors, m_pErrors->count());
        EXPECT_EQ(0, m_pFinished->count());
        EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();
    }
}

TEST_F(SongDownloaderTest, ExistingFilesAreNeverReplaced) {
    // One file takes the final name of a download, the other the temporary name. Either is enough
    // to refuse the start.
    for (const char* name : {"taken.mp3", "busy.mp3.tmp"}) {
        QFile file(path(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes reach the disk when the file object closes at the end of the loop body, before
        // a download is tried.
        file.write("old");
    }
    m_server.setReply(QStringLiteral("/taken.mp3"), {200, "new", -1, false, false});
    m_server.setReply(QStringLiteral("/busy.mp3"), {200, "new", -1, false, false});
    EXPECT_FALSE(m_pDownloader->downloadSongFromURL(m_server.url(QStringLiteral("/taken.mp3"))));
    EXPECT_FALSE(m_pDownloader->downloadSongFromURL(m_server.url(QStringLiteral("/busy.mp3"))));
    // Nor is anything fetched that has no name or is no HTTP address.
    EXPECT_FALSE(m_pDownloader->downloadSongFromURL(m_server.url(QStringLiteral("/"))));
    // The last segment decodes to "..", which would name the parent folder and not a file.
    EXPECT_FALSE(m_pDownloader->downloadSongFromURL(m_server.url(QStringLiteral("/a/%2E%2E"))));
    EXPECT_FALSE(m_pDownloader->downloadSongFromURL(
            QUrl::fromLocalFile(QDir(m_folder.path()).filePath(QStringLiteral("taken.mp3")))));
    EXPECT_FALSE(m_pDownloader->isDownloading());
    // Gives the server a chance to receive a request that should not have been sent; without
    // running the event loop the next check would pass regardless.
    QTest::qWait(50);
    EXPECT_TRUE(m_server.m_requests.isEmpty());
    EXPECT_EQ(QByteArray("old"), readAll(path(QStringLiteral("taken.mp3"))));
    EXPECT_EQ(QByteArray("old"), readAll(path(QStringLiteral("busy.mp3.tmp"))));

    // A file that appears while the download runs is kept too: the
    // download fails and leaves nothing of its own.
    m_server.setReply(QStringLiteral("/late.mp3"), {200, "new", -1, false, true});
    ASSERT_TRUE(m_pDownloader->downloadSongFromURL(m_server.url(QStringLiteral("/late.mp3"))));
    // The request must have reached the server before release() is called, or there would be no
    // held socket to answer.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_server.m_requests.isEmpty(); }, 5000));
    {
        QFile file(path(QStringLiteral("late.mp3")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("mine");
    }
    m_server.release();
    ASSERT_TRUE(waitUntilIdle());
    // One error in total: the refused starts above returned false without emitting downloadError.
    EXPECT_EQ(1, m_pErrors->count());
    EXPECT_EQ(0, m_pFinished->count());
    EXPECT_EQ(QByteArray("mine"), readAll(path(QStringLiteral("late.mp3"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("late.mp3.tmp"))));
}

TEST_F(SongDownloaderTest, QueuedDownloadsRunOneAfterTheOther) {
    // The first answer is held so that the other three downloads pile up behind it.
    m_server.setReply(QStringLiteral("/one.mp3"), {200, body(700), -1, false, true});
    m_server.setReply(QStringLiteral("/two.ogg"), {200, body(30), -1, false, false});
    m_server.setReply(QStringLiteral("/three.flac"), {200, body(2000), -1, false, false});
    ASSERT_TRUE(m_pDownloader->downloadSongFromURL(m_server.url(QStringLiteral("/one.mp3"))));
    // Queued behind the first; the missing one fails and the next runs.
    ASSERT_TRUE(m_pDownloader->downloadSongFromURL(m_server.url(QStringLiteral("/gone.mp3"))));
    ASSERT_TRUE(m_pDownloader->downloadSongFromURL(m_server.url(QStringLiteral("/two.ogg"))));
    ASSERT_TRUE(m_pDownloader->downloadSongFromURL(m_server.url(QStringLiteral("/three.flac"))));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_server.m_requests.isEmpty(); }, 5000));
    QTest::qWait(50);
    // One at a time: nothing else starts while it runs.
    EXPECT_FALSE(m_pDownloader->startNextDownload());
    QTest::qWait(20);
    EXPECT_EQ(1, m_server.m_requests.size());
    m_server.release();
    // Three successes and one 404 make the four outcomes. Counting both signals also covers the
    // failed entry in the middle of the queue.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_pFinished->count() + m_pErrors->count() == 4; },
            10000));
    EXPECT_FALSE(m_pDownloader->isDownloading());
    EXPECT_EQ(3, m_pFinished->count());
    EXPECT_EQ(1, m_pErrors->count());
    EXPECT_EQ(QStringList({QStringLiteral("one.mp3"), QStringLiteral("three.flac"),
                      QStringLiteral("two.ogg")}),
            files());
    EXPECT_EQ(body(2000), readAll(path(QStringLiteral("three.flac"))));
    ASSERT_EQ(4, m_server.m_requests.size());
    // The requests come in queue order: one, gone, two, three. Index 1 shows that the failing
    // entry had its turn, and index 3 that the queue went on after it.
    EXPECT_TRUE(m_server.m_requests.at(1).startsWith("GET /gone.mp3 "));
    EXPECT_TRUE(m_server.m_requests.at(3).startsWith("GET /three.flac "));
}

} // namespace
