/*
 * Checks that a file's tags, audio properties and cover, read ahead of time into a
 * PreparedTrackImport, end up in a track and in the database just as a direct read would put them
 * there. Most tests run both ways side by side on the same media and compare the results. The
 * tests go from the import itself, through the bounded hand-over in ScanContext between a reading
 * thread and the scanner, to adds by TrackDAO and whole scans. In the DAO tests, adds happen
 * between addTracksPrepare and addTracksFinish, and rows are read only afterwards. Minimum counts
 * guard against comparisons that would agree because nothing was read.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

#include "library/scanner/scancontext.h"
#include "sources/soundsourceproxy.h"
#include "test/librarytest.h"
#include "test/unit/heldglobalpool.h"
#include "test/unit/messagecapture.h"
#include "test/unit/scanlibrary.h"
#include "track/track.h"
#include "track/trackmetadata.h"

namespace {

// Resolved against the current directory, so the tests have to be started from the folder that
// contains src/test.
QString testFilePath(const QString& fileName) {
    return QDir::current().absoluteFilePath(QStringLiteral("src/test/id3-test-data/") + fileName);
}

// Replaces earlier contents and succeeds only if every byte was accepted. Empty data works too:
// write gives 0, which equals the size, and an empty file remains.
bool writeFile(const QString& filePath, const QByteArray& data) {
    QFile file(filePath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            file.write(data) == data.size();
}

// A file that cannot be opened gives an empty array, the same as an empty file; callers that need
// to know the difference must check for it themselves.
QByteArray readFile(const QString& filePath) {
    QFile file(filePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The project's own test media, and damaged or empty files made from
// them, in the folder; their paths.
QStringList writeMedia(const QDir& dir) {
    // With all copies in place the list has 12 + 4 + 1 = 17 paths, in the same order on each call.
    // Tests that fill two folders rely on that order to pair the files by index.
    QStringList paths;
    const char* const mediaFiles[] = {"TOAL_TPE2.mp3", "artist.mp3", "cover-test-jpg.mp3",
            "cover-test-png.mp3", "cover-test.aiff", "cover-test.flac", "cover-test.m4a",
            "cover-test.ogg", "cover-test.opus", "cover-test.wav", "cover-test.wv",
            "empty.mp3"};
    for (const char* fileName : mediaFiles) {
        const QString target = dir.filePath(QString::fromLatin1(fileName));
        // QFile::copy does not overwrite, so the folder must not yet hold these names. A failed
        // copy is reported and left out of the list, and the remaining files are still written.
        if (QFile::copy(testFilePath(QString::fromLatin1(fileName)), target)) {
            paths << target;
        } else {
            ADD_FAILURE() << "Missing test file " << fileName;
        }
    }
    const QByteArray flac = readFile(testFilePath(QStringLiteral("cover-test.flac")));
    const QByteArray ogg = readFile(testFilePath(QStringLiteral("cover-test.ogg")));
    struct Damaged {
        const char* fileName;
        QByteArray data;
    };
    // Integer division sets the cut: 1000 bytes of FLAC would keep the first 333, 1000 bytes of
    // Ogg the first 250. The headers at the start may survive while the audio breaks off.
    const Damaged damaged[] = {
            {"cut-short.flac", flac.left(flac.size() / 3)},
            {"cut-short.ogg", ogg.left(ogg.size() / 4)},
            {"garbage.mp3", QByteArray(4096, '\x5a')},
            {"zero-length.wav", QByteArray()},
    };
    for (const Damaged& file : damaged) {
        const QString target = dir.filePath(QString::fromLatin1(file.fileName));
        EXPECT_TRUE(writeFile(target, file.data)) << file.fileName;
        paths << target;
    }
    // Without tags: artist and title come from the file name.
    const QString untagged = dir.filePath(QStringLiteral("Some_Artist - A Title.wav"));
    EXPECT_TRUE(writeTinyWav(untagged, 7));
    paths << untagged;
    return paths;
}

// Everything that reading the file gives a track, as text for the
// comparison's failure message.
std::string describe(const Track& track) {
    tarvo::TrackMetadata metadata;
    bool synchronized = false;
    // The flag is filled in by the same call as the metadata, so both describe one state of the
    // track.
    track.getTrackMetadata(&metadata, &synchronized);
    const CoverInfoRelative cover = track.getCoverInfo();
    // The five texts are put in by a single arg call, so a marker such as %2 inside an artist name
    // is not replaced by the title. Each later call fills the lowest marker left, so the order of
    // the calls must follow the order of the markers.
    return QStringLiteral(
            "type=%1 artist=%2 title=%3 album=%4 year=%5 bpm=%6 key=%7 duration=%8ns "
            "rate=%9 channels=%10 bitrate=%11 synchronized=%12 cover=%13 dirty=%14")
            .arg(track.getType(), metadata.getTrackInfo().getArtist(),
                    metadata.getTrackInfo().getTitle(), metadata.getAlbumInfo().getTitle(),
                    metadata.getTrackInfo().getYear())
            .arg(track.getBpm())
            .arg(track.getKeyText())
            .arg(metadata.getDuration())
            .arg(metadata.getSampleRate())
            .arg(metadata.getChannels())
            .arg(metadata.getBitrate())
            .arg(synchronized)
            .arg(cover.toRelativeText())
            .arg(track.isDirty())
            .toStdString();
}

// Uses only non-fatal checks, so one call reports all differences of a file and the caller's loop
// goes on with the next.
void expectSameTrack(const Track& expected, const Track& actual) {
    tarvo::TrackMetadata expectedMetadata;
    tarvo::TrackMetadata actualMetadata;
    bool expectedSynchronized = false;
    bool actualSynchronized = false;
    expected.getTrackMetadata(&expectedMetadata, &expectedSynchronized);
    actual.getTrackMetadata(&actualMetadata, &actualSynchronized);
    // The whole metadata, not only what the description shows.
    EXPECT_TRUE(expectedMetadata == actualMetadata)
            << describe(expected) << "\n" << describe(actual);
    // Covers what lies outside the metadata object, such as the file type, the synchronized flag
    // and the dirty flag. Replay gain is not in the text and has its own check below.
    EXPECT_EQ(describe(expected), describe(actual));
    EXPECT_EQ(expected.getCoverInfo(), actual.getCoverInfo());
    EXPECT_EQ(expected.getReplayGain(), actual.getReplayGain());
}

// Works on its own copy. Sorting leaves the order of messages out of a comparison, but a message
// logged twice on one side and once on the other still shows.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// Gives each test a fresh folder that is deleted with the fixture. A fatal failure in SetUp keeps
// the test body from running without that folder.
class PreparedTrackImportTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
    }
    QTemporaryDir m_dir;
};

// A prepared import applied to a new track gives it what reading the file
// into it gives: metadata, file type, cover, synchronized state, and the
// same messages.
TEST_F(PreparedTrackImportTest, AppliedImportGivesWhatReadingGives) {
    const QStringList paths = writeMedia(QDir(m_dir.path()));
    int synchronizedCount = 0;
    int embeddedCoverCount = 0;
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        QStringList readMessages;
        // Each way of reading gets its own track object for the path, so neither result can leak
        // into the other.
        const TrackPointer pRead = Track::createUncached(QFileInfo(path));
        {
            // The capture lives only for this block, and its messages are copied out before it
            // ends. Messages from the second reading therefore cannot mix with these.
            MessageCapture capture;
            SoundSourceProxy(pRead).updateTrackFromSource();
            readMessages = capture.messages();
        }
        QStringList preparedMessages;
        const TrackPointer pApplied = Track::createUncached(QFileInfo(path));
        {
            // Preparing and applying share one capture, because the messages of a plain read may
            // come out in either step.
            MessageCapture capture;
            const PreparedTrackImport prepared = SoundSourceProxy::prepareTrackImport(path);
            EXPECT_EQ(path, prepared.fileInfo.absoluteFilePath());
            // The path itself may lead through links, for instance when the temporary folder does,
            // so the canonical location is compared with the resolved path and not with the path.
            EXPECT_EQ(QFileInfo(path).canonicalFilePath(), prepared.canonicalLocation);
            EXPECT_TRUE(SoundSourceProxy::applyPreparedTrackImport(pApplied, prepared));
            preparedMessages = capture.messages();
        }
        expectSameTrack(*pRead, *pApplied);
        EXPECT_EQ(sorted(readMessages), sorted(preparedMessages));
        // Counted on the directly read track; expectSameTrack has already compared the same state
        // on the other one.
        synchronizedCount += pRead->isMetadataSynchronized() ? 1 : 0;
        embeddedCoverCount += pRead->getCoverInfo().type == CoverInfoRelative::METADATA ? 1 : 0;
    }
    // The media are read, and the damaged files are among them.
    EXPECT_GE(synchronizedCount, 8);
    // At least one file must stay unsynchronized, or the failing reads would not have been
    // compared at all. With all 17 files present the count may run from 8 to 16.
    EXPECT_LT(synchronizedCount, paths.size());
    EXPECT_GE(embeddedCoverCount, 4);
}

// A track that is not new, or whose file now is another one, is left
// untouched: the caller reads the file itself.
TEST_F(PreparedTrackImportTest, NotAppliedToTracksThatAreNotNew) {
    const QString path = m_dir.filePath(QStringLiteral("cover-test.flac"));
    ASSERT_TRUE(QFile::copy(testFilePath(QStringLiteral("cover-test.flac")), path));
    const QString otherPath = m_dir.filePath(QStringLiteral("other.flac"));
    ASSERT_TRUE(QFile::copy(path, otherPath));
    const PreparedTrackImport prepared = SoundSourceProxy::prepareTrackImport(path);
    // An import without content would leave the tracks below unchanged even if it were applied,
    // and the test would prove nothing.
    ASSERT_FALSE(prepared.trackMetadata.getTrackInfo().getTitle().isEmpty());

    // The track is created for the location and altered by the change before the import is offered
    // to it. The name only labels failures.
    struct Case {
        const char* name;
        QString location;
        std::function<void(Track*)> change;
    };
    // The first three cases keep the right file and alter one aspect of the track each. The last
    // keeps the track new but gives it a byte-for-byte copy under another path, so only the
    // location can cause the refusal.
    const Case cases[] = {
            {"title set", path, [](Track* pTrack) { pTrack->setTitle("Mine"); }},
            {"synchronized", path,
                    [](Track* pTrack) {
                        // The metadata is empty, so this case has no title that could explain the
                        // refusal; what sets it apart is the import time.
                        pTrack->importMetadata(tarvo::TrackMetadata(),
                                QDateTime::currentDateTimeUtc());
                    }},
            {"cover chosen", path,
                    [](Track* pTrack) {
                        CoverInfoRelative cover;
                        cover.source = CoverInfoRelative::USER_SELECTED;
                        cover.type = CoverInfoRelative::FILE;
                        cover.coverLocation = "mine.jpg";
                        pTrack->setCoverInfo(cover);
                    }},
            {"another file", otherPath, [](Track*) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrackPointer pTrack = Track::createUncached(QFileInfo(c.location));
        c.change(pTrack.get());
        // Taken after the change, so the comparison below sees only what the refused import did.
        const std::string before = describe(*pTrack);
        EXPECT_FALSE(SoundSourceProxy::applyPreparedTrackImport(pTrack, prepared));
        EXPECT_EQ(before, describe(*pTrack));
    }
    // A null track is refused with false as well, not dereferenced.
    EXPECT_FALSE(SoundSourceProxy::applyPreparedTrackImport(TrackPointer(), prepared));
}

// From a file info or from the location, the track gets a file info named
// by the absolute location, and the same import.
TEST_F(PreparedTrackImportTest, FileInfoNamedByTheLocation) {
    const QString path = m_dir.filePath(QStringLiteral("cover-test.flac"));
    ASSERT_TRUE(QFile::copy(testFilePath(QStringLiteral("cover-test.flac")), path));
    const PreparedTrackImport fromLocation = SoundSourceProxy::prepareTrackImport(path);
    // Asking whether the file exists makes this file info look at the disk before it is handed
    // over, unlike the one built from the relative path, which is passed on unused.
    QFileInfo known(path);
    ASSERT_TRUE(known.exists());
    const QString relative = QDir::current().relativeFilePath(path);
    // Where no relative path is possible, as between two Windows drives, Qt returns the absolute
    // one. The loop would then try the same name twice, so the test stops here.
    ASSERT_NE(path, relative);
    for (const QFileInfo& fileInfo : {known, QFileInfo(relative)}) {
        SCOPED_TRACE(fileInfo.filePath().toStdString());
        const PreparedTrackImport prepared = SoundSourceProxy::prepareTrackImport(fileInfo);
        // filePath returns the name the file info was built with. absoluteFilePath would hide a
        // relative name that was merely passed on.
        EXPECT_EQ(path, prepared.fileInfo.filePath());
        EXPECT_EQ(fromLocation.canonicalLocation, prepared.canonicalLocation);
        EXPECT_EQ(fromLocation.type, prepared.type);
        EXPECT_TRUE(fromLocation.trackMetadata == prepared.trackMetadata);
        EXPECT_EQ(fromLocation.coverInfo, prepared.coverInfo);
    }
}

// A file that vanished before it was read: nothing to apply, as reading
// finds nothing.
TEST_F(PreparedTrackImportTest, VanishedFileGivesNothing) {
    // Only the name is formed here; the file is never created.
    const QString path = m_dir.filePath(QStringLiteral("gone.wav"));
    const PreparedTrackImport prepared = SoundSourceProxy::prepareTrackImport(path);
    EXPECT_TRUE(prepared.canonicalLocation.isEmpty());
    EXPECT_TRUE(prepared.type.isEmpty());
    const TrackPointer pTrack = Track::createUncached(QFileInfo(path));
    // True means that the track needs no further read by the caller, not that something was found.
    // False, as for a track that is not new, would send the caller to the file.
    EXPECT_TRUE(SoundSourceProxy::applyPreparedTrackImport(pTrack, prepared));
    EXPECT_FALSE(pTrack->isMetadataSynchronized());
    EXPECT_TRUE(pTrack->getType().isEmpty());
}

// The extension test without a pattern gives what the pattern gives, also
// for names whose characters change under case folding.
TEST(SoundSourceProxyFileNameTest, SameAsThePattern) {
    QRegExp pattern = SoundSourceProxy::getSupportedFileNamesRegex();
    // An empty pattern would match every name, and the comparison would lose its meaning.
    ASSERT_FALSE(pattern.isEmpty());
    // Besides plain names the list has a bare extension, a doubled and a trailing dot, and
    // characters outside ASCII. U+0130 can grow to two characters when lower-cased, U+212A
    // lower-cases to a plain k, U+0391 looks like a Latin A, and the last of them are full-width
    // forms of mp3.
    const QStringList names = {QStringLiteral("a.mp3"), QStringLiteral("a.MP3"),
            QStringLiteral("a.Flac"), QStringLiteral(".wav"), QStringLiteral("wav"),
            QStringLiteral("a..ogg"), QStringLiteral("a.ogg."), QStringLiteral("a.mp3x"),
            QStringLiteral("a.xmp3"), QStringLiteral("a.m\u0130p3"), QStringLiteral("a.\u212Aiff"),
            QStringLiteral("a.w\u0391v"), QStringLiteral("a.\uFF4D\uFF50\uFF13"),
            QStringLiteral("a.AIFF"), QStringLiteral("a.aif"), QStringLiteral("a.opus"),
            QStringLiteral("mp3.txt"), QString(), QStringLiteral("."),
            QStringLiteral("a b.WaV"), QStringLiteral("\u00e9.flac")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // indexIn gives -1 without a match. The expected answer comes from the pattern, so the
        // list holds no verdicts that would have to follow the decoders of a build.
        EXPECT_EQ(pattern.indexIn(name) >= 0, SoundSourceProxy::isFileNameSupported(name));
    }
}

// The hand-over between the import task and the scanner's add.
TEST(ScanContextTest, PreparedImportsAreTakenOnceAndBounded) {
    ScanContext context(QSet<QString>(), QHash<QString, int>(),
            SoundSourceProxy::getSupportedFileNamesRegex(), QStringList());
    // Builds an import that carries nothing but its location, enough to tell one from another.
    // QFileInfo accepts paths that do not exist, so no files are needed.
    const auto prepared = [](const QString& location) {
        auto pPrepared = std::make_shared<PreparedTrackImport>();
        pPrepared->fileInfo = QFileInfo(location);
        return std::shared_ptr<const PreparedTrackImport>(std::move(pPrepared));
    };
    ASSERT_TRUE(context.putPreparedImport("/m/a.wav", prepared("/m/a.wav")));
    // A location that was never put gives null at once. Nothing else runs here, so a take that
    // waited for it would hang the test.
    EXPECT_FALSE(context.takePreparedImport("/m/b.wav"));
    const auto pTaken = context.takePreparedImport("/m/a.wav");
    ASSERT_TRUE(pTaken);
    EXPECT_EQ(QStringLiteral("/m/a.wav"), pTaken->fileInfo.filePath());
    // The first take removed the entry, so a second one finds nothing and the count is back to
    // zero.
    EXPECT_FALSE(context.takePreparedImport("/m/a.wav"));
    EXPECT_EQ(0, context.preparedImportCount());

    // A full hand-over holds the task back until the scanner takes one.
    for (int i = 0; i < ScanContext::kMaxPreparedImports; ++i) {
        const QString location = QStringLiteral("/m/%1.wav").arg(i);
        ASSERT_TRUE(context.putPreparedImport(location, prepared(location)));
    }
    std::atomic<bool> put{false};
    // The thread uses locals by reference and has to be joined before they go out of scope.
    std::thread task([&] {
        put = context.putPreparedImport("/m/last.wav", prepared("/m/last.wav"));
    });
    // Gives the task time to reach its wait. On a slow machine the thread may not have started
    // yet; the check then says less but does not fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(put.load());
    // Has to come before the join: only a free place lets the waiting put return.
    EXPECT_TRUE(context.takePreparedImport("/m/0.wav"));
    task.join();
    EXPECT_TRUE(put.load());
    // One taken and one added leave the hand-over exactly full again.
    EXPECT_EQ(ScanContext::kMaxPreparedImports, context.preparedImportCount());

    context.dropPreparedImports();
    EXPECT_EQ(0, context.preparedImportCount());
    // The import that had to wait was stored like the others, so dropping removes it too.
    EXPECT_FALSE(context.takePreparedImport("/m/last.wav"));
}

// A cancel releases a task that waits on a full hand-over, and refuses
// every later import: nothing stays behind once the scanner has dropped
// what was there.
TEST(ScanContextTest, CancelReleasesAndRefusesPreparedImports) {
    ScanContext context(QSet<QString>(), QHash<QString, int>(),
            SoundSourceProxy::getSupportedFileNamesRegex(), QStringList());
    // One empty import serves for every entry; only the locations, here the numbers as text, need
    // to differ.
    const auto prepared = std::make_shared<const PreparedTrackImport>();
    for (int i = 0; i < ScanContext::kMaxPreparedImports; ++i) {
        ASSERT_TRUE(context.putPreparedImport(QString::number(i), prepared));
    }
    // -1 means that the put has not returned, 1 that it was accepted and 0 that it was refused. A
    // plain flag could not tell waiting from refusal.
    std::atomic<int> result{-1};
    std::thread task([&] { result = context.putPreparedImport("waiting", prepared) ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(-1, result.load());
    // The test only sets the flag and wakes no one itself, so the waiting put has to notice the
    // change.
    context.cancelRequested = true;
    task.join();
    EXPECT_EQ(0, result.load());
    context.dropPreparedImports();
    // The hand-over is empty now, so the refusal comes from the cancel and not from a lack of
    // room.
    EXPECT_FALSE(context.putPreparedImport("later", prepared));
    EXPECT_EQ(0, context.preparedImportCount());
}

// Adds through the track DAO of the test library and reads back what reached the database, not
// what the track objects hold.
class PreparedTrackAddTest : public LibraryTest {
  protected:
    TrackDAO& trackDao() {
        return collection()->getTrackDAO();
    }

    // Returns the library row of a location together with its file size, keyed by column name. The
    // map is empty if there is no such row or the query fails, and callers take empty as not
    // stored.
    QVariantMap storedRow(const QString& location) const {
        QSqlQuery query(dbConnection());
        query.prepare(
                "SELECT library.*, track_locations.filesize FROM library JOIN track_locations "
                "ON library.location = track_locations.id "
                "WHERE track_locations.location = :location");
        query.bindValue(":location", location);
        QVariantMap row;
        if (query.exec() && query.next()) {
            const QSqlRecord record = query.record();
            // Goes through whatever columns the query returns, so a column added to the table is
            // compared without a change here.
            for (int i = 0; i < record.count(); ++i) {
                row.insert(record.fieldName(i), query.value(i));
            }
        }
        return row;
    }
};

// What an add stores with a prepared import is what it stores reading the
// file itself; only the row's own id, location id and time differ.
TEST_F(PreparedTrackAddTest, StoresWhatReadingStores) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two folders with the same file names: artist and title taken from a name agree, while each
    // file still has its own location and row.
    QDir read(dir.filePath("read"));
    QDir prepared(dir.filePath("prepared"));
    ASSERT_TRUE(QDir().mkpath(read.path()) && QDir().mkpath(prepared.path()));
    const QStringList readPaths = writeMedia(read);
    const QStringList preparedPaths = writeMedia(prepared);
    ASSERT_EQ(readPaths.size(), preparedPaths.size());

    ASSERT_TRUE(trackDao().addTracksPrepare());
    QList<TrackPointer> tracks;
    for (int i = 0; i < readPaths.size(); ++i) {
        // The direct read lands at index 2 * i and the prepared one at 2 * i + 1; for the fourth
        // file, i = 3, these are 6 and 7. A null track is appended too, otherwise the pairs would
        // shift.
        tracks << trackDao().addTracksAddFile(QFileInfo(readPaths[i]), false);
        // Passed by address to the add below, so it has to live until that call returns.
        const PreparedTrackImport import = SoundSourceProxy::prepareTrackImport(preparedPaths[i]);
        tracks << trackDao().addTracksAddFile(import.fileInfo, false, &import);
    }
    ASSERT_TRUE(trackDao().addTracksFinish(false));
    int addedCount = 0;
    for (int i = 0; i < readPaths.size(); ++i) {
        SCOPED_TRACE(readPaths[i].toStdString());
        // Files of a type without decoder are added by neither.
        ASSERT_EQ(!tracks[2 * i], !tracks[2 * i + 1]);
        QVariantMap readRow = storedRow(readPaths[i]);
        QVariantMap preparedRow = storedRow(preparedPaths[i]);
        if (!tracks[2 * i]) {
            EXPECT_TRUE(readRow.isEmpty());
            EXPECT_TRUE(preparedRow.isEmpty());
            continue;
        }
        ++addedCount;
        EXPECT_FALSE(tracks[2 * i + 1]->isDirty());
        ASSERT_FALSE(readRow.isEmpty());
        for (const char* own : {"id", "location", "datetime_added"}) {
            readRow.remove(own);
            preparedRow.remove(own);
        }
        // This loop sees only the columns of the directly read row. The size comparison after it
        // catches a column that only the prepared row has.
        for (auto it = readRow.begin(); it != readRow.end(); ++it) {
            EXPECT_EQ(it.value(), preparedRow.value(it.key())) << qPrintable(it.key());
        }
        EXPECT_EQ(readRow.size(), preparedRow.size());
    }
    // Pairs that were both left out pass the checks above, so a lower limit makes sure that enough
    // files were really stored.
    EXPECT_GE(addedCount, 10);
}

// A file rewritten between its read and the add: the track and its row
// describe the version that was read (tags, audio properties, size) and
// are stored as agreeing with the file, as an add that read the file just
// before the rewrite stores them.
TEST_F(PreparedTrackAddTest, FileRewrittenAfterItsRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Artist - Before.wav"));
    ASSERT_TRUE(writeTinyWav(path, 1, 441));
    // Has to be taken before the rewrite, as nothing on disk tells the old size afterwards.
    const qint64 sizeRead = QFileInfo(path).size();
    const PreparedTrackImport import = SoundSourceProxy::prepareTrackImport(path);

    // Longer: other audio properties and size.
    ASSERT_TRUE(writeTinyWav(path, 2, 44100));
    // With equal sizes the stored size could not show which version it belongs to. The duration
    // tells them apart as well: 44100 frames last 1 s, 441 only 0.01 s.
    ASSERT_NE(sizeRead, QFileInfo(path).size());

    ASSERT_TRUE(trackDao().addTracksPrepare());
    const TrackPointer pTrack = trackDao().addTracksAddFile(import.fileInfo, false, &import);
    ASSERT_TRUE(trackDao().addTracksFinish(false));
    ASSERT_TRUE(pTrack);
    // The file has no title of its own, so this comes from its name, the part after the dash.
    EXPECT_EQ(QStringLiteral("Before"), pTrack->getTitle());
    EXPECT_TRUE(pTrack->isMetadataSynchronized());
    const QVariantMap row = storedRow(path);
    EXPECT_EQ(sizeRead, row.value("filesize").toLongLong());
    // 441 frames at 44.1 kHz.
    EXPECT_NEAR(0.01, row.value("duration").toDouble(), 1e-6);
    EXPECT_EQ(1, row.value("header_parsed").toInt());
}

// A first scan through the read-ahead stores for each file what adding
// the file alone stores.
TEST(PreparedTrackScanTest, FirstScanStoresWhatSingleAddsStore) {
    QStringList relative;
    QMap<QString, QVariantMap> scanned;
    // Collects all stored rows keyed by the path below the music folder. The two libraries have
    // different roots, so absolute paths would never match.
    const auto rows = [](const QSqlDatabase& database, const QString& root) {
        QMap<QString, QVariantMap> result;
        QSqlQuery query(database);
        query.exec(
                "SELECT library.*, track_locations.location AS path, track_locations.filesize "
                "FROM library JOIN track_locations ON library.location = track_locations.id");
        while (query.next()) {
            QVariantMap row;
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i) {
                row.insert(record.fieldName(i), query.value(i));
            }
            // Taken out of the row, since the path serves as the key and would differ between the
            // libraries.
            const QString path = row.take("path").toString();
            for (const char* own : {"id", "location", "datetime_added"}) {
                row.remove(own);
            }
            result.insert(QDir(root).relativeFilePath(path), row);
        }
        return result;
    };
    // Links read as their targets: a file whose target has another type,
    // and a folder.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString linkedFolder = outside.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(linkedFolder));
    ASSERT_TRUE(QFile::copy(testFilePath(QStringLiteral("cover-test.flac")),
            linkedFolder + QStringLiteral("/cover-test.flac")));
    ASSERT_TRUE(QFile::copy(testFilePath(QStringLiteral("artist.mp3")),
            outside.filePath(QStringLiteral("artist.mp3"))));
    // Creates a link to a file and a link to a folder, and returns the paths as seen through them.
    // The targets lie outside the music folder, so a scan can reach them only by following the
    // links, and both libraries share them.
    const auto writeLinks = [&outside, &linkedFolder](const QDir& dir) {
        EXPECT_TRUE(QFile::link(outside.filePath(QStringLiteral("artist.mp3")),
                dir.filePath(QStringLiteral("link.wav"))));
        EXPECT_TRUE(QFile::link(linkedFolder, dir.filePath(QStringLiteral("linked"))));
        return QStringList{dir.filePath(QStringLiteral("link.wav")),
                dir.filePath(QStringLiteral("linked/cover-test.flac"))};
    };
    {
        // The block ends the first library before the second is set up; only the copied rows
        // outlive it.
        ScanLibrary library;
        ASSERT_TRUE(QDir().mkpath(library.musicRoot()));
        writeMedia(QDir(library.musicRoot()));
        writeLinks(QDir(library.musicRoot()));
        ASSERT_TRUE(library.watch(library.musicRoot()));
        ASSERT_TRUE(library.scanAndWait());
        scanned = rows(library.database(), library.musicRoot());
    }
    QMap<QString, QVariantMap> added;
    {
        ScanLibrary library;
        // Without a scanner the single adds below are all that fills this database.
        library.destroyScanner();
        ASSERT_TRUE(QDir().mkpath(library.musicRoot()));
        const QDir root(library.musicRoot());
        for (const QString& path : writeMedia(root) + writeLinks(root)) {
            // The single adds have to pick the files by name themselves, so that the set matches
            // what the scan takes.
            if (SoundSourceProxy::isFileNameSupported(path)) {
                library.collection().getTrackDAO().addSingleTrack(QFileInfo(path), false);
            }
        }
        added = rows(library.database(), library.musicRoot());
    }
    ASSERT_GE(added.size(), 12);
    // QMap returns its keys in order, so this compares the sets of files and shows a missing as
    // well as an extra one.
    EXPECT_EQ(added.keys(), scanned.keys());
    // The link is named as WAV but leads to an MP3 file; the stored type follows the target.
    EXPECT_EQ(QStringLiteral("mp3"), scanned.value(QStringLiteral("link.wav")).value("filetype"));
    EXPECT_TRUE(scanned.contains(QStringLiteral("linked/cover-test.flac")));
    for (auto it = added.begin(); it != added.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        QVariantMap scannedRow = scanned.value(it.key());
        QVariantMap addedRow = it.value();
        // The scan guesses covers from the folder afterwards, for the
        // tracks without an embedded one.
        if (addedRow.value("coverart_type").toInt() != CoverInfoRelative::METADATA) {
            for (const char* cover : {"coverart_source", "coverart_type", "coverart_location",
                         "coverart_hash"}) {
                scannedRow.remove(cover);
                addedRow.remove(cover);
            }
        }
        for (auto column = addedRow.begin(); column != addedRow.end(); ++column) {
            EXPECT_EQ(column.value(), scannedRow.value(column.key())) << qPrintable(column.key());
        }
    }
}

} // namespace

namespace {

// With no idle thread in the global pool the import task reads every
// file itself: each is still added once.
TEST(PreparedTrackScanTest, FirstScanWithTheGlobalPoolHeld) {
    // 4 folders with 20 tracks each make 80 files, the number that both counts below must reach.
    constexpr int kFolders = 4;
    constexpr int kTracksPerFolder = 20;
    ScanLibrary library;
    ASSERT_TRUE(library.writeTree(kFolders, kTracksPerFolder));
    // Declared after the library, so it holds the pool during the whole scan and lets go before
    // the library is destroyed.
    const HeldGlobalPool held;
    ASSERT_TRUE(library.scanAndWait());
    EXPECT_EQ(kFolders * kTracksPerFolder, library.queryInt("SELECT COUNT(*) FROM library"));
    EXPECT_EQ(kFolders * kTracksPerFolder,
            library.queryInt("SELECT COUNT(DISTINCT location) FROM track_locations"));
    // Counts the rows that lack a result of the read; a file added without being read would show
    // up here.
    EXPECT_EQ(0, library.queryInt("SELECT COUNT(*) FROM library WHERE duration IS NULL "
                                  "OR samplerate != 44100 OR title IS NULL OR title = ''"));
}

// A cancel while the import task waits for the scanner to take what it
// read ahead: the scan ends at once, keeps what it added, and the next
// scan adds the rest, each file once.
TEST(PreparedTrackScanTest, CancelWhileTheReadAheadIsFull) {
    // The 200 files have to outnumber what the hand-over takes, or the import task would finish
    // without ever waiting.
    constexpr int kFolders = 10;
    constexpr int kTracksPerFolder = 20;
    ScanLibrary library;
    ASSERT_TRUE(library.writeTree(kFolders, kTracksPerFolder));
    LibraryScanner* pScanner = library.scanner();
    std::atomic<int> added{0};
    // Connected without a receiver object, the lambda runs directly in the emitting thread and
    // keeps the scanner from taking more. The counter is atomic because this thread reads it as
    // well.
    const auto connection = QObject::connect(pScanner, &LibraryScanner::trackAdded,
            [pScanner, &added](TrackPointer) {
                // Only the first track triggers the cancel. The connection stays for the second
                // scan, where later tracks are just counted.
                if (++added == 1) {
                    // On the scanner thread: the task reads ahead until the
                    // hand-over is full, and waits. A cancel from a third
                    // thread stops the scan at once.
                    QThread::msleep(300);
                    // Joining makes sure that the cancel is complete before the handler returns,
                    // so the scanner cannot add a second track first.
                    std::thread([pScanner] { pScanner->slotCancel(); }).join();
                }
            });
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(library.scanAndWait(20000));
    // In milliseconds, including the 300 spent in the handler. An import task stuck on the full
    // hand-over would hold up the end of the scan.
    EXPECT_LT(timer.elapsed(), 10000);
    const int stored = library.queryInt("SELECT COUNT(*) FROM library");
    EXPECT_EQ(1, added.load());
    EXPECT_EQ(1, stored);

    ASSERT_TRUE(library.scanAndWait());
    QObject::disconnect(connection);
    // The counter goes on from the first scan: 1 track from there and 199 from this one. A track
    // announced again would push it over 200.
    EXPECT_EQ(kFolders * kTracksPerFolder, added.load());
    EXPECT_EQ(kFolders * kTracksPerFolder, library.queryInt("SELECT COUNT(*) FROM library"));
    EXPECT_EQ(kFolders * kTracksPerFolder,
            library.queryInt("SELECT COUNT(DISTINCT location) FROM track_locations"));
}

} // namespace
