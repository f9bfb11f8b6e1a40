/*
 * Checks how CoverArtCache answers cover requests, and when adding a track to the library sets off
 * a guess of its cover. Both tests walk through a table of cases and run the event loop while they
 * wait, since answers and guesses arrive after the call that asked for them. The cache is a
 * singleton and QPixmapCache is shared by the whole process, so each test creates and destroys the
 * first, and the request test also clears the second to keep cases apart.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include "library/coverartcache.h"
#include "library/trackcollection.h"
#include "test/librarytest.h"
#include "test/unit/eventwait.h"
#include "test/unit/scanlibrary.h"
#include "track/coverartutils.h"

namespace {

// Gives each test a fresh cache and a 40 by 20 image file with its hash. The width of 40 is what a
// request for the full size must return.
class CoverArtCacheRequestTest : public testing::Test {
  protected:
    CoverArtCacheRequestTest()
            : m_pCache(Singleton<CoverArtCache>::createInstance()) {
        QPixmapCache::clear();
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(QColor(10, 200, 30));
        m_imagePath = m_dir.filePath("cover.png");
        // EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(image.save(m_imagePath));
        m_imageHash = CoverArtUtils::calculateHash(image);
    }
    ~CoverArtCacheRequestTest() override {
        // Loads still running answer into the cache before it goes.
        runEventsFor(100);
        Singleton<CoverArtCache>::destroy();
        QPixmapCache::clear();
    }

    QTemporaryDir m_dir;
    CoverArtCache* m_pCache;
    QString m_imagePath;
    quint16 m_imageHash = 0;
};

// Sends the requests of each round, checks what each call returns at once, then compares all
// coverFound signals of the case with the expected answers.
TEST_F(CoverArtCacheRequestTest, AnswersRequests) {
    enum class Cover { None, File, MissingFile };
    // The requestor is an index into requestors below. A width of 0 asks for the full size.
    struct Request {
        int requestor;
        int width;
        bool onlyCached;
        bool signalWhenDone;
        bool expectPixmap; // returned at once
    };
    struct Answer {
        int requestor;
        bool pixmap;
        bool fromCache;
    };
    struct Case {
        const char* name;
        Cover cover;
        // Each inner list is sent at once; its answers are awaited before
        // the next list.
        QList<QList<Request>> rounds;
        // One entry for each round, as it is indexed by the round: the number of signals that
        // round adds.
        QList<int> answersPerRound;
        QList<Answer> answers; // in any order
        int expectedWidth;     // of the answered pixmaps
    };
    // In "scaled ones come from the cache", the first request returns a null pixmap and is
    // answered later with fromCache false. The same request in round two returns the pixmap at
    // once and still signals, now with fromCache true. In "repeat while loading", both requests
    // share a round and a requestor, so a single answer serves them.
    const Case cases[] = {
            {"none with a signal", Cover::None, {{{0, 100, false, true, false}}}, {1},
                    {{0, false, true}}, 0},
            {"none without a signal", Cover::None, {{{0, 100, false, false, false}}}, {0}, {}, 0},
            {"repeat while loading", Cover::File,
                    {{{0, 100, false, true, false}, {0, 100, false, true, false}}}, {1},
                    {{0, true, false}}, 100},
            {"another requestor loads too", Cover::File,
                    {{{0, 100, false, true, false}, {1, 100, false, true, false}}}, {2},
                    {{0, true, false}, {1, true, false}}, 100},
            {"scaled ones come from the cache", Cover::File,
                    {{{0, 100, false, true, false}}, {{0, 100, false, true, true}}}, {1, 1},
                    {{0, true, false}, {0, true, true}}, 100},
            {"full size is never cached", Cover::File,
                    {{{0, 0, false, true, false}}, {{0, 0, false, true, false}}}, {1, 1},
                    {{0, true, false}, {0, true, false}}, 40},
            {"only cached on a miss starts no load", Cover::File,
                    {{{0, 100, true, true, false}}, {{0, 100, false, true, false}}}, {0, 1},
                    {{0, true, false}}, 100},
            {"missing file answers null, caches nothing", Cover::MissingFile,
                    {{{0, 100, false, true, false}}, {{0, 100, false, true, false}}}, {1, 1},
                    {{0, false, false}, {0, false, false}}, 0},
    };
    QObject requestors[2];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases use the same hash, so a pixmap of width 100 left by one would answer the
        // requests of the next, even the one for the missing file.
        QPixmapCache::clear();
        CoverInfo info;
        info.source = CoverInfo::GUESSED;
        info.type = c.cover == Cover::None ? CoverInfo::NONE : CoverInfo::FILE;
        // With Cover::None the location still names an existing file, so a null answer shows that
        // the type decides.
        info.coverLocation = c.cover == Cover::MissingFile ? m_dir.filePath("gone.png")
                                                           : m_imagePath;
        info.hash = m_imageHash;

        QSignalSpy spy(m_pCache, &CoverArtCache::coverFound);
        int expectedSoFar = 0;
        for (int round = 0; round < c.rounds.size(); ++round) {
            // The event loop does not run between the requests of a round, so the later ones are
            // made before the test handles any answer.
            for (const Request& request : c.rounds[round]) {
                const QPixmap pixmap = m_pCache->requestCover(info,
                        &requestors[request.requestor], request.width, request.onlyCached,
                        request.signalWhenDone);
                EXPECT_EQ(request.expectPixmap, !pixmap.isNull());
            }
            // The spy is not cleared between rounds, so the target adds up: {0, 1} waits for 0
            // signals, then for 1. A target of 0 is met from the start, and the pause below is
            // what would reveal an unwanted answer.
            expectedSoFar += c.answersPerRound[round];
            EXPECT_TRUE(waitForEvents([&] { return spy.count() >= expectedSoFar; }, 3000));
            // A stray answer of this round would show before the next.
            runEventsFor(50);
            EXPECT_EQ(expectedSoFar, spy.count());
        }
        // Nothing more comes.
        runEventsFor(150);
        ASSERT_EQ(c.answers.size(), spy.count());

        // Each signal uses up one expected answer, so order does not matter but number does: two
        // equal entries, as for the full size, need two signals.
        QList<Answer> pending = c.answers;
        for (const QList<QVariant>& args : spy) {
            const auto* pRequestor = args.at(0).value<const QObject*>();
            const QPixmap pixmap = args.at(2).value<QPixmap>();
            const bool fromCache = args.at(3).toBool();
            const auto match = std::find_if(pending.begin(), pending.end(), [&](const Answer& a) {
                return &requestors[a.requestor] == pRequestor && a.pixmap == !pixmap.isNull() &&
                        a.fromCache == fromCache;
            });
            ASSERT_NE(pending.end(), match) << "unexpected answer, fromCache " << fromCache;
            pending.erase(match);
            if (!pixmap.isNull()) {
                EXPECT_EQ(c.expectedWidth, pixmap.width());
            }
            // The signal carries only the relative part of the cover info, without the track's
            // location.
            EXPECT_EQ(CoverInfoRelative(info), args.at(1).value<CoverInfoRelative>());
        }
        // Only scaled pixmaps are kept, under the hash and the width.
        QPixmap cached;
        // Width 0 stands for the full size in the key, so this must be missing even after
        // full-size requests.
        EXPECT_FALSE(QPixmapCache::find(CoverArtCache::pixmapCacheKey(info.hash, 0), &cached));
    }
}

// Adding a track that is not in the library yet guesses its cover when
// asked to and when the cache exists.
TEST(CoverArtGuessOnAddTest, GuessesCoverOfAddedTrack) {
    struct Case {
        const char* name;
        bool cacheExists;
        bool processCoverArt;
        CoverInfo::Type expectedType;
    };
    const Case cases[] = {
            {"asked, with a cache", true, true, CoverInfo::FILE},
            {"not asked", true, false, CoverInfo::NONE},
            {"asked, without a cache", false, true, CoverInfo::NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new library and folder for each case, so the track is unknown each time.
        ScanLibrary library;
        QTemporaryDir dir;
        const QString trackPath = dir.filePath("song.wav");
        ASSERT_TRUE(writeTinyWav(trackPath, 1));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(dir.filePath("folder.png")));
        if (c.cacheExists) {
            Singleton<CoverArtCache>::createInstance();
        }

        // Starts as true, so the false expected below can only come from the call.
        bool alreadyInLibrary = true;
        const TrackPointer pTrack = library.collection().getTrackDAO().getOrAddTrack(
                trackPath, c.processCoverArt, &alreadyInLibrary);
        ASSERT_TRUE(pTrack);
        EXPECT_FALSE(alreadyInLibrary);
        if (c.expectedType == CoverInfo::FILE) {
            // The guess is made after getOrAddTrack has returned, so the type has to be waited
            // for. The location is then the bare file name, relative to the track's folder.
            EXPECT_TRUE(waitForEvents([&] { return pTrack->getCoverInfo().type == CoverInfo::FILE; }));
            EXPECT_EQ(QStringLiteral("folder.png"), pTrack->getCoverInfo().coverLocation);
            EXPECT_EQ(CoverInfo::GUESSED, pTrack->getCoverInfo().source);
        } else {
            // Long enough for a guess on the pool to show.
            runEventsFor(300);
            EXPECT_EQ(c.expectedType, pTrack->getCoverInfo().type);
        }
        // Work still on the pool has to end before the cache and the temporary folder go.
        QThreadPool::globalInstance()->waitForDone();
        Singleton<CoverArtCache>::destroy();
    }
}

} // namespace
