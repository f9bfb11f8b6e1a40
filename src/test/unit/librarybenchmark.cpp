/*
 * Times the library's track storage against hand-written SQLite statements, for adding, looking up
 * and loading tracks. Each benchmark builds its own BenchLibrary, fills it through TrackDAO or
 * through raw inserts, and takes the raw handle from the same connection, so both sides work on
 * the same schema. Tracks are numbered from 0, and their locations are computed from that number.
 * The lookups by id rely on insertion order in a fresh database: track i has id i + 1.
 */
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QVariant>

#include <sqlite3.h>

#include <memory>
#include <vector>

#include "library/tarvodb.h"
#include "library/trackcollection.h"
#include "track/globaltrackcache.h"
#include "track/track.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"

// Adding 10,000 tracks in one transaction and reading them back by id and
// by location, through the track storage and through the same statements
// on the raw SQLite handle. Compare the *_Dao and *_Raw timings of one run,
// and the lookups at 10,000 against those at 100,000 tracks.
namespace {

constexpr int kTrackCount = 10000;

// Depends on the index alone, so lookups can rebuild a location instead of storing it. Index 1234
// gives /bench/folder34/track1234.mp3: 100 folders, with a different file name for each index.
QString trackLocation(int i) {
    return QStringLiteral("/bench/folder%1/track%2.mp3").arg(i % 100).arg(i);
}

// An in-memory library with the schema and a collection on it.
class BenchLibrary : public GlobalTrackCacheSaver {
  public:
    // The schema has to exist before the collection is connected to the database. The track cache
    // is created last, with this object as its saver, and is a single static instance, so one
    // BenchLibrary has to be gone before the next is built.
    BenchLibrary()
            : m_pConfig(new UserSettings(m_dir.filePath("bench.cfg"))),
              m_db(m_pConfig, true),
              m_pooler(m_db.connectionPool()),
              m_database(DbConnectionPooled(m_db.connectionPool())),
              m_collection(m_pConfig) {
        TarvoDb::initDatabaseSchema(m_database);
        m_collection.connectDatabase(m_database);
        GlobalTrackCache::createInstance(this, [](Track* pTrack) { delete pTrack; });
    }
    ~BenchLibrary() override {
        GlobalTrackCache::destroyInstance();
        // Objects released with deleteLater wait for an event loop, and none runs here. Sending
        // the deferred deletes now frees them while the collection is still connected.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_collection.disconnectDatabase();
    }

    // Evicted tracks are dropped without being written back, so this saver adds no database work
    // to the timings.
    void saveEvictedTrack(Track*) noexcept override {
    }

    TrackDAO& trackDao() {
        return m_collection.getTrackDAO();
    }
    QSqlDatabase database() const {
        return m_database;
    }

  private:
    // The order of the members matters: the settings file lies in the directory, the database
    // needs the settings, the pooler needs the database's pool, and the connection comes from that
    // pool. Destruction runs the other way round.
    QTemporaryDir m_dir;
    UserSettingsPointer m_pConfig;
    TarvoDb m_db;
    DbConnectionPooler m_pooler;
    QSqlDatabase m_database;
    TrackCollection m_collection;
};

// Builds the tracks without registering them in the track cache. Artists repeat every 50 tracks
// and durations run from 180 to 239 seconds: index 75 gets Artist 25, Title 75 and 195 seconds.
std::vector<TrackPointer> makeTracks() {
    std::vector<TrackPointer> tracks;
    tracks.reserve(kTrackCount);
    for (int i = 0; i < kTrackCount; ++i) {
        TrackPointer pTrack = Track::createUncached(QFileInfo(trackLocation(i)));
        pTrack->setArtist(QStringLiteral("Artist %1").arg(i % 50));
        pTrack->setTitle(QStringLiteral("Title %1").arg(i));
        pTrack->setDuration(180.0 + i % 60);
        tracks.push_back(pTrack);
    }
    return tracks;
}

// The three steps belong together: prepare once, add each track, then finish the batch. All of
// them fall into the timed part of the add benchmark.
void addThroughDao(BenchLibrary* pLibrary, const std::vector<TrackPointer>& tracks) {
    TrackDAO& trackDao = pLibrary->trackDao();
    trackDao.addTracksPrepare();
    for (const TrackPointer& pTrack : tracks) {
        benchmark::DoNotOptimize(trackDao.addTracksAddTrack(pTrack, false));
    }
    trackDao.addTracksFinish(false);
}

// The driver's QVariant holds a sqlite3*, so data() points to that pointer and is dereferenced
// once. This needs a connection that uses the SQLite driver. The handle still belongs to the
// connection: don't close it, and don't use it after the library is gone.
sqlite3* rawHandle(const QSqlDatabase& database) {
    return *static_cast<sqlite3* const*>(database.driver()->handle().data());
}

// The name includes its leading colon. SQLITE_TRANSIENT makes SQLite copy the bytes, which is
// needed because the UTF-8 buffer dies when this function returns. A null QString is bound as
// empty text, not as NULL.
void bindText(sqlite3_stmt* pStmt, const char* name, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(pStmt, sqlite3_bind_parameter_index(pStmt, name), utf8.constData(),
            utf8.size(), SQLITE_TRANSIENT);
}

void bindInt(sqlite3_stmt* pStmt, const char* name, qint64 value) {
    sqlite3_bind_int64(pStmt, sqlite3_bind_parameter_index(pStmt, name), value);
}

// The statements of the storage's lookups on the raw handle, prepared
// each time as the storage does.
void rawLocationById(sqlite3* pDb, qint64 id) {
    sqlite3_stmt* pStmt = nullptr;
    sqlite3_prepare_v2(pDb,
            "SELECT track_locations.location FROM track_locations INNER JOIN library "
            "ON library.location = track_locations.id WHERE library.id=:id",
            -1, &pStmt, nullptr);
    bindInt(pStmt, ":id", id);
    while (sqlite3_step(pStmt) == SQLITE_ROW) {
        // Decoding to QString is part of the measured work, since the storage also hands out a
        // QString.
        benchmark::DoNotOptimize(QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(pStmt, 0))));
    }
    sqlite3_finalize(pStmt);
}

void rawIdByLocation(sqlite3* pDb, const QString& location) {
    sqlite3_stmt* pStmt = nullptr;
    sqlite3_prepare_v2(pDb,
            "SELECT library.id FROM library INNER JOIN track_locations ON "
            "library.location = track_locations.id WHERE track_locations.location="
            ":location",
            -1, &pStmt, nullptr);
    bindText(pStmt, ":location", location);
    // Like the storage: the first row is the answer.
    if (sqlite3_step(pStmt) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_int64(pStmt, 0));
    }
    // Finalizing is needed whether or not a row was found. It also ends the read that was left
    // open after the first row.
    sqlite3_finalize(pStmt);
}

// The same statements and values as the add batch of the track storage.
void addRaw(sqlite3* pDb, const std::vector<TrackPointer>& tracks) {
    // One transaction around the whole batch, as otherwise each insert would commit on its own and
    // the commits would weigh on the timing.
    sqlite3_exec(pDb, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* pLocation = nullptr;
    sqlite3_prepare_v2(pDb,
            "INSERT INTO track_locations "
            "(location,directory,filename,filesize,fs_deleted,needs_verification) "
            "VALUES (:location,:directory,:filename,:filesize,:fs_deleted,:needs_verification)",
            -1, &pLocation, nullptr);
    sqlite3_stmt* pLibrary = nullptr;
    sqlite3_prepare_v2(pDb,
            "INSERT INTO library (artist,title,album,album_artist,year,genre,tracknumber,"
            "tracktotal,composer,grouping,filetype,location,comment,url,duration,rating,key,"
            "key_id,bitrate,samplerate,cuepoint,bpm,replaygain,replaygain_peak,"
            "wavesummaryhex,timesplayed,played,channels,tarvo_deleted,header_parsed,"
            "beats_version,beats_sub_version,beats,bpm_lock,keys_version,keys_sub_version,"
            "keys,coverart_source,coverart_type,coverart_location,coverart_hash,"
            "datetime_added) VALUES (:artist,:title,:album,:album_artist,:year,:genre,"
            ":tracknumber,:tracktotal,:composer,:grouping,:filetype,:location,:comment,:url,"
            ":duration,:rating,:key,:key_id,:bitrate,:samplerate,:cuepoint,:bpm,:replaygain,"
            ":replaygain_peak,:wavesummaryhex,:timesplayed,:played,:channels,:tarvo_deleted,"
            ":header_parsed,:beats_version,:beats_sub_version,:beats,:bpm_lock,"
            ":keys_version,:keys_sub_version,:keys,:coverart_source,:coverart_type,"
            ":coverart_location,:coverart_hash,:datetime_added)",
            -1, &pLibrary, nullptr);
    // Taken once, so the rows of a batch share one timestamp and formatting it is not repeated per
    // track.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    for (const TrackPointer& pTrack : tracks) {
        bindText(pLocation, ":location", pTrack->getLocation());
        bindText(pLocation, ":directory", pTrack->getDirectory());
        bindText(pLocation, ":filename", pTrack->getFileName());
        bindInt(pLocation, ":filesize", 0);
        bindInt(pLocation, ":fs_deleted", 0);
        bindInt(pLocation, ":needs_verification", 0);
        sqlite3_step(pLocation);
        // A statement must be reset before it can be bound and stepped again. The reset keeps the
        // bound values, but each pass binds the same names anew.
        sqlite3_reset(pLocation);
        // Has to be read before the library insert, which replaces the last row id with its own.
        // The library row's location column stores this id, not the path.
        const qint64 locationId = sqlite3_last_insert_rowid(pDb);

        // These text columns simply receive the title, and the integer loop below writes zeros.
        // Parameters that are never bound, such as :beats, :keys and :wavesummaryhex, are inserted
        // as NULL.
        for (const char* name : {":artist", ":title", ":album", ":album_artist", ":year",
                     ":genre", ":tracknumber", ":tracktotal", ":composer", ":grouping",
                     ":filetype", ":comment", ":url", ":coverart_location"}) {
            bindText(pLibrary, name, pTrack->getTitle());
        }
        sqlite3_bind_double(pLibrary, sqlite3_bind_parameter_index(pLibrary, ":duration"),
                pTrack->getDuration(Track::DurationRounding::NONE));
        for (const char* name : {":rating", ":key_id", ":bitrate", ":samplerate",
                     ":cuepoint", ":bpm", ":replaygain", ":replaygain_peak", ":timesplayed",
                     ":played", ":channels", ":tarvo_deleted", ":header_parsed", ":bpm_lock",
                     ":coverart_source", ":coverart_type", ":coverart_hash"}) {
            bindInt(pLibrary, name, 0);
        }
        bindInt(pLibrary, ":location", locationId);
        bindText(pLibrary, ":datetime_added", now);
        sqlite3_step(pLibrary);
        sqlite3_reset(pLibrary);
    }
    sqlite3_finalize(pLocation);
    sqlite3_finalize(pLibrary);
    sqlite3_exec(pDb, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_LibraryAddTracks_Dao(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs an empty library, because a second batch would bring the same
        // locations again. Building and tearing down the library and the tracks happens while the
        // timer is paused.
        auto pLibrary = std::make_unique<BenchLibrary>();
        std::vector<TrackPointer> tracks = makeTracks();
        state.ResumeTiming();
        addThroughDao(pLibrary.get(), tracks);
        state.PauseTiming();
        // Lets go of the tracks while the library and its track cache still exist; the reset after
        // it destroys both.
        tracks.clear();
        pLibrary.reset();
        state.ResumeTiming();
    }
    // Reports throughput in tracks: 3 iterations of 10,000 tracks count as 30,000 items.
    state.SetItemsProcessed(state.iterations() * kTrackCount);
}
BENCHMARK(BM_LibraryAddTracks_Dao)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LibraryAddTracks_Raw(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto pLibrary = std::make_unique<BenchLibrary>();
        std::vector<TrackPointer> tracks = makeTracks();
        // Fetched anew in each iteration, since the handle belongs to this iteration's connection
        // and goes away with it.
        sqlite3* pDb = rawHandle(pLibrary->database());
        state.ResumeTiming();
        addRaw(pDb, tracks);
        state.PauseTiming();
        tracks.clear();
        pLibrary.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTrackCount);
}
BENCHMARK(BM_LibraryAddTracks_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading: the location of every id, and the id of every location.
void BM_LibraryReadTracks_Dao(benchmark::State& state) {
    BenchLibrary library;
    // The temporary vector is destroyed at the end of this statement, so the tracks are already
    // released when the timed loop begins.
    addThroughDao(&library, makeTracks());
    for (auto _ : state) {
        for (int i = 0; i < kTrackCount; ++i) {
            // One item here is a pair of lookups, by id and by location, so the time per item
            // covers both. The raw variant pairs them in the same way.
            benchmark::DoNotOptimize(library.trackDao().getTrackLocation(TrackId(i + 1)));
            benchmark::DoNotOptimize(library.trackDao().getTrackId(trackLocation(i)));
        }
    }
    state.SetItemsProcessed(state.iterations() * kTrackCount);
}
BENCHMARK(BM_LibraryReadTracks_Dao)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LibraryReadTracks_Raw(benchmark::State& state) {
    BenchLibrary library;
    addThroughDao(&library, makeTracks());
    sqlite3* pDb = rawHandle(library.database());
    for (auto _ : state) {
        for (int i = 0; i < kTrackCount; ++i) {
            rawLocationById(pDb, i + 1);
            rawIdByLocation(pDb, trackLocation(i));
        }
    }
    state.SetItemsProcessed(state.iterations() * kTrackCount);
}
BENCHMARK(BM_LibraryReadTracks_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);

// Whole tracks by id: the 39-column row turned into a Track (through the
// track cache) against the same statement stepped over every column.
void BM_LibraryLoadTracks_Dao(benchmark::State& state) {
    BenchLibrary library;
    addThroughDao(&library, makeTracks());
    for (auto _ : state) {
        for (int i = 0; i < kTrackCount; ++i) {
            // The returned track is dropped at the end of the statement, so this loop never holds
            // more than one.
            benchmark::DoNotOptimize(library.trackDao().getTrackFromDB(TrackId(i + 1)));
        }
    }
    state.SetItemsProcessed(state.iterations() * kTrackCount);
}
BENCHMARK(BM_LibraryLoadTracks_Dao)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LibraryLoadTracks_Raw(benchmark::State& state) {
    BenchLibrary library;
    addThroughDao(&library, makeTracks());
    sqlite3* pDb = rawHandle(library.database());
    // Ends right before the id, which is appended as digits instead of being bound. The SQL text
    // therefore differs for each track and is prepared each time.
    const QByteArray select =
            "SELECT track_locations.location,artist,title,album,album_artist,year,genre,"
            "composer,grouping,tracknumber,tracktotal,filetype,rating,comment,url,duration,"
            "bitrate,samplerate,cuepoint,replaygain,replaygain_peak,channels,timesplayed,"
            "played,datetime_added,header_parsed,bpm,beats_version,beats_sub_version,beats,"
            "bpm_lock,key,keys_version,keys_sub_version,keys,coverart_source,coverart_type,"
            "coverart_location,coverart_hash FROM Library INNER JOIN track_locations ON "
            "library.location = track_locations.id WHERE library.id = ";
    for (auto _ : state) {
        for (int i = 0; i < kTrackCount; ++i) {
            const QByteArray statement = select + QByteArray::number(i + 1);
            sqlite3_stmt* pStmt = nullptr;
            sqlite3_prepare_v2(pDb, statement.constData(), statement.size(), &pStmt, nullptr);
            while (sqlite3_step(pStmt) == SQLITE_ROW) {
                for (int column = 0; column < sqlite3_column_count(pStmt); ++column) {
                    // Text is decoded to QString. Any other type is read as a double, so integers
                    // are converted and NULL comes back as 0.0.
                    if (sqlite3_column_type(pStmt, column) == SQLITE_TEXT) {
                        benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char*>(
                                sqlite3_column_text(pStmt, column))));
                    } else {
                        benchmark::DoNotOptimize(sqlite3_column_double(pStmt, column));
                    }
                }
            }
            sqlite3_finalize(pStmt);
        }
    }
    state.SetItemsProcessed(state.iterations() * kTrackCount);
}
BENCHMARK(BM_LibraryLoadTracks_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);

// One lookup per iteration, at 10,000 and at 100,000 tracks: with the
// indexes a lookup by location or by id costs the same at both sizes, and
// the storage's cost stays close to the raw statement's. The tracks are
// added as raw rows in one transaction; lookups visit them in a scattered
// order.
void fillRaw(sqlite3* pDb, int trackCount) {
    sqlite3_exec(pDb, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* pLocation = nullptr;
    sqlite3_prepare_v2(pDb,
            "INSERT INTO track_locations (location,directory,filename,filesize,fs_deleted,"
            "needs_verification) VALUES (:location,:directory,:filename,0,0,0)",
            -1, &pLocation, nullptr);
    sqlite3_stmt* pLibrary = nullptr;
    sqlite3_prepare_v2(pDb,
            "INSERT INTO library (location,title,duration,tarvo_deleted) "
            "VALUES (:location,:title,:duration,0)",
            -1, &pLibrary, nullptr);
    for (int i = 0; i < trackCount; ++i) {
        const QString location = trackLocation(i);
        // Splits at the last slash: /bench/folder34/track1234.mp3 becomes the directory
        // /bench/folder34 and the file name track1234.mp3.
        const int slash = location.lastIndexOf(QLatin1Char('/'));
        bindText(pLocation, ":location", location);
        bindText(pLocation, ":directory", location.left(slash));
        bindText(pLocation, ":filename", location.mid(slash + 1));
        sqlite3_step(pLocation);
        sqlite3_reset(pLocation);
        // Read here, before the library insert runs, the last row id is still that of the location
        // row.
        bindInt(pLibrary, ":location", sqlite3_last_insert_rowid(pDb));
        bindText(pLibrary, ":title", QStringLiteral("Title %1").arg(i));
        sqlite3_bind_double(pLibrary, sqlite3_bind_parameter_index(pLibrary, ":duration"),
                180.0 + i % 60);
        sqlite3_step(pLibrary);
        sqlite3_reset(pLibrary);
    }
    sqlite3_finalize(pLocation);
    sqlite3_finalize(pLibrary);
    sqlite3_exec(pDb, "COMMIT", nullptr, nullptr, nullptr);
}

// The track of the n-th lookup: a stride prime to the track count.
int scatteredTrack(int lookup, int trackCount) {
    return static_cast<int>((static_cast<qint64>(lookup) * 7919) % trackCount);
}

// At 10,000 tracks this visits each track twice; at 100,000 it visits 20,000 different ones.
constexpr int kLookups = 20000;

// Runs lookup(library, raw handle, track index) once per iteration over a
// library of state.range(0) tracks.
template<typename Lookup>
void runLookups(benchmark::State& state, Lookup lookup) {
    const int trackCount = static_cast<int>(state.range(0));
    BenchLibrary library;
    sqlite3* pDb = rawHandle(library.database());
    fillRaw(pDb, trackCount);
    int lookupCount = 0;
    for (auto _ : state) {
        lookup(&library, pDb, scatteredTrack(lookupCount++, trackCount));
    }
}

// Passed to Apply, so the storage and raw variants run with identical settings. Each Arg registers
// one run and arrives there as state.range(0).
void lookupSizes(benchmark::internal::Benchmark* pBenchmark) {
    pBenchmark->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Iterations(kLookups);
}

// Building the location string is timed here and in the raw variant alike, so it does not affect
// the difference between them.
void BM_LibraryLookupByLocation_Dao(benchmark::State& state) {
    runLookups(state, [](BenchLibrary* pLibrary, sqlite3*, int track) {
        benchmark::DoNotOptimize(pLibrary->trackDao().getTrackId(trackLocation(track)));
    });
}
BENCHMARK(BM_LibraryLookupByLocation_Dao)->Apply(lookupSizes);

void BM_LibraryLookupByLocation_Raw(benchmark::State& state) {
    runLookups(state, [](BenchLibrary*, sqlite3* pDb, int track) {
        rawIdByLocation(pDb, trackLocation(track));
    });
}
BENCHMARK(BM_LibraryLookupByLocation_Raw)->Apply(lookupSizes);

// Adds 1 because the scattered index starts at 0 while the row ids start at 1: index 7919 asks for
// id 7920.
void BM_LibraryLookupById_Dao(benchmark::State& state) {
    runLookups(state, [](BenchLibrary* pLibrary, sqlite3*, int track) {
        benchmark::DoNotOptimize(pLibrary->trackDao().getTrackLocation(TrackId(track + 1)));
    });
}
BENCHMARK(BM_LibraryLookupById_Dao)->Apply(lookupSizes);

void BM_LibraryLookupById_Raw(benchmark::State& state) {
    runLookups(state, [](BenchLibrary*, sqlite3* pDb, int track) {
        rawLocationById(pDb, track + 1);
    });
}
BENCHMARK(BM_LibraryLookupById_Raw)->Apply(lookupSizes);

} // namespace
