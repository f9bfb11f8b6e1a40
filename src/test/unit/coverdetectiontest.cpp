#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>

#include <fcntl.h>
#include <unistd.h>

#include "library/dao/trackdao.h"
#include "library/trackcollection.h"
#include "test/librarytest.h"
#include "track/coverartutils.h"
#include "track/track.h"

namespace {

// Stored tracks without a cover in folders of image files, each row's
// expected cover written out from the folder's content: a file named
// after the track, after its album, "cover", a single image of any name,
// no image, one that does not load, hidden ones. Track files are there,
// gone, links to a file or links to nothing, hidden, or there under
// another case of their name.
class CoverDetectionTest : public LibraryTest {
  protected:
    enum class File { Written, Gone, Link, BrokenLink, OtherCase };
    struct Row {
        const char* path;   // below the temporary folder
        const char* album;
        const char* cover;  // the expected image file; "" for none
        File file;
        bool exists() const {
            return file == File::Written || file == File::Link;
        }
    };

    static constexpr Row kRows[] = {
            {"several/t1.mp3", "Album X", "t1.png", File::Written},
            {"several/t2.mp3", "Album X", "Album X.png", File::Written},
            {"several/t3.mp3", "Other", "cover.jpg", File::Written},
            {"several/gone.mp3", "Album X", "", File::Gone},
            {"dotted/a.b.mp3", "", "a.png", File::Written},
            {"dotted/c.mp3", "", "cover.png", File::Written},
            {"single/x.mp3", "", "any name.bmp", File::Written},
            {"single/y.mp3", "Album", "any name.bmp", File::Written},
            {"none/n1.mp3", "", "", File::Written},
            {"none/n2.mp3", "", "", File::Written},
            {"broken/b1.mp3", "", "", File::Written},
            {"broken/b2.mp3", "", "", File::Written},
            {"hidden/h.mp3", "", "", File::Written},
            {"hidden/.h.mp3", "", "", File::Written},
            {"upper/u.mp3", "", "FRONT.JPG", File::Written},
            {"upper/Case.mp3", "", "", File::OtherCase},
            {"links/to-file.mp3", "", "cover.bmp", File::Link},
            {"links/to-nothing.mp3", "", "", File::BrokenLink},
            {"links/plain.mp3", "", "cover.bmp", File::Written},
    };

    CoverDetectionTest() {
        writeImage("several/t1.png", Qt::red);
        writeImage("several/Album X.png", Qt::green);
        writeImage("several/cover.jpg", Qt::blue);
        writeImage("several/front.png", Qt::yellow);
        writeImage("dotted/a.png", Qt::cyan);
        writeImage("dotted/cover.png", Qt::magenta);
        writeImage("single/any name.bmp", Qt::gray);
        QDir(m_dir.path()).mkpath("none");
        writeFile("broken/cover.jpg", "not an image");
        writeImage("hidden/.cover.jpg", Qt::black);
        writeImage("upper/FRONT.JPG", Qt::darkRed);
        // A folder whose name looks like an image file is no candidate.
        QDir(m_dir.path()).mkpath("upper/cover.png");
        writeImage("links/cover.bmp", Qt::darkGreen);
        writeFile("elsewhere/target.mp3", "");

        TrackDAO& dao = trackDao();
        dao.addTracksPrepare();
        for (const Row& row : kRows) {
            writeTrackFile(row);
            TrackPointer pTrack = Track::createUncached(QFileInfo(path(row.path)));
            pTrack->setAlbum(QString::fromUtf8(row.album));
            const TrackId trackId = dao.addTracksAddTrack(pTrack, false);
            EXPECT_TRUE(trackId.isValid()) << row.path;
            m_ids.append(trackId);
        }
        EXPECT_TRUE(dao.addTracksFinish(false));
    }

    TrackDAO& trackDao() {
        return collection()->getTrackDAO();
    }
    QString path(const char* relative) const {
        return m_dir.filePath(QString::fromUtf8(relative));
    }
    void writeFile(const char* relative, const QByteArray& content) {
        const QString filePath = path(relative);
        QDir().mkpath(QFileInfo(filePath).absolutePath());
        QFile file(filePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    void writeTrackFile(const Row& row) {
        switch (row.file) {
        case File::Written:
            writeFile(row.path, "");
            break;
        case File::Gone:
            break;
        case File::Link:
        case File::BrokenLink: {
            const QString target =
                    path(row.file == File::Link ? "elsewhere/target.mp3" : "elsewhere/nothing.mp3");
            QDir().mkpath(QFileInfo(path(row.path)).absolutePath());
            ASSERT_TRUE(QFile::link(target, path(row.path))) << row.path;
            break;
        }
        case File::OtherCase: {
            const QFileInfo info(path(row.path));
            writeFile(QString(QFileInfo(row.path).path() + "/" + info.fileName().toLower())
                              .toUtf8()
                              .constData(),
                    "");
            break;
        }
        }
    }
    void writeImage(const char* relative, Qt::GlobalColor color) {
        const QString filePath = path(relative);
        QDir().mkpath(QFileInfo(filePath).absolutePath());
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(filePath, QFileInfo(filePath).suffix().toLower().toLatin1()));
    }

    // "source,type,location,hash" of the row as stored; kUnwritten as
    // added.
    const QString kUnwritten = QStringLiteral("0,0,,0");
    QString storedCover(TrackId trackId) const {
        QSqlQuery query(dbConnection());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT IFNULL(coverart_source, 'null') || ',' || "
                                              "coverart_type || ',' || "
                                              "IFNULL(coverart_location, '') || ',' || "
                                              "coverart_hash FROM library WHERE id=%1")
                                       .arg(trackId.toString())));
        return query.next() ? query.value(0).toString() : QString();
    }
    QString expectedCover(const Row& row) const {
        if (!row.exists()) {
            return kUnwritten;
        }
        const QString cover = QString::fromUtf8(row.cover);
        if (cover.isEmpty()) {
            return QStringLiteral("1,0,,0");
        }
        const QString imagePath = QFileInfo(path(row.path)).dir().filePath(cover);
        return QStringLiteral("1,2,%1,%2")
                .arg(cover)
                .arg(CoverArtUtils::calculateHash(QImage(imagePath)));
    }

    // Each row of the fixture: written as expected when it was reported
    // and its file exists, unwritten otherwise; the ids of the written
    // ones go into *pExpectedChanged.
    void expectRowsOf(const QStringList& reported, QSet<TrackId>* pExpectedChanged) const {
        for (int i = 0; i < m_ids.size(); ++i) {
            const Row& row = kRows[i];
            SCOPED_TRACE(row.path);
            if (reported.contains(path(row.path)) && row.exists()) {
                pExpectedChanged->insert(m_ids.at(i));
                EXPECT_EQ(expectedCover(row), storedCover(m_ids.at(i)));
            } else {
                EXPECT_EQ(kUnwritten, storedCover(m_ids.at(i)));
            }
        }
    }

    QTemporaryDir m_dir;
    QList<TrackId> m_ids;
};

TEST_F(CoverDetectionTest, EachRowGetsItsFoldersBestImage) {
    QStringList reported;
    QObject::connect(&trackDao(), &TrackDAO::progressCoverArt,
            [&reported](const QString& location) { reported.append(location); });
    std::atomic<bool> cancel(false);
    QSet<TrackId> changed;
    trackDao().detectCoverArtForTracksWithoutCover(&cancel, &changed);

    QStringList expectedReported;
    QSet<TrackId> expectedChanged;
    for (int i = 0; i < m_ids.size(); ++i) {
        const Row& row = kRows[i];
        SCOPED_TRACE(row.path);
        EXPECT_EQ(expectedCover(row), storedCover(m_ids.at(i)));
        expectedReported.append(path(row.path));
        if (row.exists()) {
            expectedChanged.insert(m_ids.at(i));
        }
    }
    EXPECT_EQ(expectedChanged, changed);
    // Every candidate is reported once, the missing one too.
    reported.sort();
    expectedReported.sort();
    EXPECT_EQ(expectedReported, reported);

    // Only the rows of missing files are looked at again.
    reported.clear();
    changed.clear();
    trackDao().detectCoverArtForTracksWithoutCover(&cancel, &changed);
    reported.sort();
    EXPECT_EQ(QStringList({path("links/to-nothing.mp3"), path("several/gone.mp3"),
                      path("upper/Case.mp3")}),
            reported);
    EXPECT_TRUE(changed.isEmpty());
}

// A cancel between two tracks keeps what was written; the next run does
// the rest, and the rows end as one uncancelled run leaves them.
TEST_F(CoverDetectionTest, CancelBetweenTracksKeepsTheRowsWritten) {
    std::atomic<bool> cancel(false);
    QStringList reported;
    const auto connection = QObject::connect(&trackDao(), &TrackDAO::progressCoverArt,
            [&](const QString& location) {
                reported.append(location);
                if (reported.size() == 5) {
                    cancel = true;
                }
            });
    QSet<TrackId> changed;
    trackDao().detectCoverArtForTracksWithoutCover(&cancel, &changed);
    QObject::disconnect(connection);
    // The fifth is still looked at: the cancel stops before the next one.
    ASSERT_EQ(5, reported.size());

    QSet<TrackId> expectedChanged;
    expectRowsOf(reported, &expectedChanged);
    EXPECT_EQ(expectedChanged, changed);

    cancel = false;
    QSet<TrackId> rest;
    trackDao().detectCoverArtForTracksWithoutCover(&cancel, &rest);
    EXPECT_TRUE((rest & changed).isEmpty());
    for (int i = 0; i < m_ids.size(); ++i) {
        SCOPED_TRACE(kRows[i].path);
        EXPECT_EQ(expectedCover(kRows[i]), storedCover(m_ids.at(i)));
        EXPECT_EQ(kRows[i].exists(), changed.contains(m_ids.at(i)) || rest.contains(m_ids.at(i)));
    }
}

// An image file replaced while its folder's tracks are looked at gives
// the tracks after the change the new image.
TEST_F(CoverDetectionTest, AnImageChangedMeanwhileIsLoadedAgain) {
    const QString singleX = path("single/x.mp3");
    const QString singleY = path("single/y.mp3");
    QString first;
    QObject::connect(&trackDao(), &TrackDAO::progressCoverArt, [&](const QString& location) {
        if (first.isEmpty() && (location == singleX || location == singleY)) {
            first = location;
        } else if (!first.isEmpty() && (location == singleX || location == singleY)) {
            QImage image(9, 7, QImage::Format_RGB32);
            image.fill(Qt::darkBlue);
            ASSERT_TRUE(image.save(path("single/any name.bmp"), "bmp"));
        }
    });
    const QString before = expectedCover(kRows[6]);
    std::atomic<bool> cancel(false);
    QSet<TrackId> changed;
    trackDao().detectCoverArtForTracksWithoutCover(&cancel, &changed);
    const QString after = expectedCover(kRows[6]);
    ASSERT_NE(before, after);
    EXPECT_EQ(before, storedCover(m_ids.at(first == singleX ? 6 : 7)));
    EXPECT_EQ(after, storedCover(m_ids.at(first == singleX ? 7 : 6)));
}

// A row the database refuses is left as it was and is not reported as
// changed; the rows with the same values around it are written.
TEST_F(CoverDetectionTest, ARefusedRowLeavesTheOthersWritten) {
    const int refused = 9; // none/n2.mp3, after none/n1.mp3 of the same values
    ASSERT_STREQ("none/n2.mp3", kRows[refused].path);
    QSqlQuery query(dbConnection());
    ASSERT_TRUE(query.exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON library "
                                          "WHEN OLD.id = %1 BEGIN SELECT RAISE(ABORT, 'refused'); "
                                          "END")
                                   .arg(m_ids.at(refused).toString())));
    std::atomic<bool> cancel(false);
    QSet<TrackId> changed;
    trackDao().detectCoverArtForTracksWithoutCover(&cancel, &changed);
    ASSERT_TRUE(query.exec(QStringLiteral("DROP TRIGGER refuse")));

    QSet<TrackId> expectedChanged;
    for (int i = 0; i < m_ids.size(); ++i) {
        const Row& row = kRows[i];
        SCOPED_TRACE(row.path);
        if (i == refused) {
            EXPECT_EQ(kUnwritten, storedCover(m_ids.at(i)));
            continue;
        }
        EXPECT_EQ(expectedCover(row), storedCover(m_ids.at(i)));
        if (row.exists()) {
            expectedChanged.insert(m_ids.at(i));
        }
    }
    EXPECT_EQ(expectedChanged, changed);
}

// A folder of many tracks without images, cancelled part of the way
// through it: the rows of the tracks reported are written, the others not.
TEST_F(CoverDetectionTest, CancelInsideALargeFolder) {
    QStringList manyPaths;
    QList<TrackId> manyIds;
    TrackDAO& dao = trackDao();
    dao.addTracksPrepare();
    for (int i = 0; i < 150; ++i) {
        const QByteArray relative = QByteArrayLiteral("many/m") + QByteArray::number(i) + ".mp3";
        writeFile(relative.constData(), "");
        manyPaths.append(path(relative.constData()));
        manyIds.append(dao.addTracksAddTrack(
                Track::createUncached(QFileInfo(manyPaths.last())), false));
    }
    ASSERT_TRUE(dao.addTracksFinish(false));

    std::atomic<bool> cancel(false);
    QStringList reported;
    int reportedMany = 0;
    QObject::connect(&dao, &TrackDAO::progressCoverArt, [&](const QString& location) {
        reported.append(location);
        if (manyPaths.contains(location) && ++reportedMany == 100) {
            cancel = true;
        }
    });
    QSet<TrackId> changed;
    dao.detectCoverArtForTracksWithoutCover(&cancel, &changed);
    ASSERT_EQ(100, reportedMany);
    EXPECT_EQ(reported.size(), QSet<QString>(reported.begin(), reported.end()).size());

    QSet<TrackId> expectedChanged;
    for (int i = 0; i < manyIds.size(); ++i) {
        SCOPED_TRACE(i);
        if (reported.contains(manyPaths.at(i))) {
            expectedChanged.insert(manyIds.at(i));
            EXPECT_EQ(QStringLiteral("1,0,,0"), storedCover(manyIds.at(i)));
        } else {
            EXPECT_EQ(kUnwritten, storedCover(manyIds.at(i)));
        }
    }
    expectRowsOf(reported, &expectedChanged);
    EXPECT_EQ(expectedChanged, changed);
}

// Files known to hold no cover of their own are not read again: only
// their folder decides.
TEST_F(CoverDetectionTest, KnownCoverlessFilesAreNotRead) {
    const QString trackPath = path("embedded/cover-test-png.mp3");
    QDir().mkpath(QFileInfo(trackPath).absolutePath());
    ASSERT_TRUE(QFile::copy(
            QDir::current().absoluteFilePath("src/test/id3-test-data/cover-test-png.mp3"),
            trackPath));
    writeImage("embedded/folder.png", Qt::white);
    const QImage embedded = CoverArtUtils::extractEmbeddedCover(QFileInfo(trackPath));
    ASSERT_FALSE(embedded.isNull());
    TrackDAO& dao = trackDao();
    dao.addTracksPrepare();
    const TrackId trackId =
            dao.addTracksAddTrack(Track::createUncached(QFileInfo(trackPath)), false);
    ASSERT_TRUE(dao.addTracksFinish(false));

    std::atomic<bool> cancel(false);
    QSet<TrackId> changed;
    dao.detectCoverArtForTracksWithoutCover(&cancel, &changed, {trackId});
    EXPECT_TRUE(changed.contains(trackId));
    const Row row{"embedded/cover-test-png.mp3", "", "folder.png", File::Written};
    EXPECT_EQ(expectedCover(row), storedCover(trackId));
}

// The folder listing keeps what a listing of the folder's non-hidden files
// whose names match the extension pattern keeps, links by what they point
// to.
TEST(CoverFolderListingTest, SameAsTheFilteredDirectoryListing) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const auto touch = [&folder](const QString& name) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(name);
    };
    for (const char* name : {"a.jpg", "B.JPEG", "c.Png", "d.gif", "e.bmp", "f.tiff", "g.jpg.txt",
                 "jpg", ".hidden.png", "h.", "i.jpg\n", "j.png\n\n", "k l.png", "m.jpeg.gif"}) {
        touch(QString::fromUtf8(name));
    }
    touch(QString::fromUtf8("\xc3\xa9t\xc3\xa9.png"));
    ASSERT_TRUE(folder.mkdir("dir.png"));
    ASSERT_TRUE(QFile::link(folder.filePath("a.jpg"), folder.filePath("link.png")));
    ASSERT_TRUE(QFile::link(folder.filePath("nothing.png"), folder.filePath("broken.png")));
    ASSERT_TRUE(QFile::link(folder.filePath("dir.png"), folder.filePath("dirlink.jpg")));

    const QRegularExpression pattern(CoverArtUtils::supportedCoverArtExtensionsRegex(),
            QRegularExpression::CaseInsensitiveOption);
    QStringList expected;
    QDirIterator it(folder.path(), QDir::NoDotAndDotDot | QDir::Files | QDir::Dirs);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isFile() && pattern.match(it.fileName()).hasMatch()) {
            expected << it.filePath();
        }
    }
    QStringList listed;
    for (const QString& path : {folder.path(), folder.path() + "/"}) {
        listed.clear();
        for (const QFileInfo& file : CoverArtUtils::findPossibleCoversInFolder(path)) {
            listed << file.filePath();
        }
        EXPECT_EQ(expected, listed) << qPrintable(path);
    }
    EXPECT_EQ(10, listed.size());
    EXPECT_TRUE(CoverArtUtils::findPossibleCoversInFolder(QString()).isEmpty());
    EXPECT_TRUE(CoverArtUtils::findPossibleCoversInFolder(folder.filePath("none")).isEmpty());
}

// The paths the listing tells to exist are those that QFileInfo::exists
// finds, of entries of every kind; the plain files and folders among them
// need no status call of their own.
TEST(CoverFolderListingTest, ExistingPathsAreThoseThatExist) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const auto touch = [&folder](const QString& name) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(name);
    };
    touch("track.mp3");
    touch(".hidden.mp3");
    touch("cover.jpg");
    touch(QString::fromUtf8("\xc3\xa9t\xc3\xa9.mp3"));
    ASSERT_TRUE(folder.mkdir("sub"));
    ASSERT_TRUE(QFile::link(folder.filePath("track.mp3"), folder.filePath("link.mp3")));
    ASSERT_TRUE(QFile::link(folder.filePath("sub"), folder.filePath("dirlink")));
    ASSERT_TRUE(QFile::link(folder.filePath("nothing.mp3"), folder.filePath("broken.mp3")));
    ASSERT_TRUE(QFile::link(folder.filePath("nothing.jpg"), folder.filePath(".broken.jpg")));
    // A name that is no UTF-8 cannot be named by its decoded text.
    const QByteArray rawName = QFile::encodeName(folder.path()) + "/\xff.mp3";
    const int fd = ::open(rawName.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    for (const QString& path : {folder.path(), folder.path() + "/"}) {
        SCOPED_TRACE(qPrintable(path));
        QSet<QString> existing;
        CoverArtUtils::findPossibleCoversInFolder(path, &existing);
        for (const QString& listed : qAsConst(existing)) {
            EXPECT_TRUE(QFileInfo::exists(listed)) << qPrintable(listed);
            EXPECT_EQ(folder.path() + "/", listed.left(folder.path().size() + 1));
        }
        for (const char* name : {"track.mp3", ".hidden.mp3", "cover.jpg", "sub", "link.mp3",
                     "dirlink", "\xc3\xa9t\xc3\xa9.mp3"}) {
            const QString named = folder.filePath(QString::fromUtf8(name));
            // Links are told by following them, hidden links not at all.
            EXPECT_TRUE(existing.contains(named)) << name;
        }
        for (const char* name : {"broken.mp3", ".broken.jpg"}) {
            EXPECT_FALSE(existing.contains(folder.filePath(QString::fromUtf8(name)))) << name;
        }
        EXPECT_FALSE(existing.contains(QFile::decodeName(rawName)));
        EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(rawName)));
        EXPECT_EQ(7, existing.size());
    }
    // Without the set, only the candidates.
    EXPECT_EQ(1, CoverArtUtils::findPossibleCoversInFolder(folder.path()).size());
    // The temporary folder could not remove it by its decoded name.
    EXPECT_EQ(0, ::unlink(rawName.constData()));
}

} // namespace
