#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QSqlDriver>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>

#include "test/unit/alternatetiming.h"
#include "test/unit/scanlibrary.h"

// The scanner on a tree of 2,000 small WAVs in 100 folders, against what
// it cannot do without: a first scan against reading every file's tags
// with TagLib plus the same two inserts per file on the raw SQLite handle
// in one transaction; a second scan of the unchanged tree against a plain
// recursive walk. Each scan benchmark times its baseline alternately with
// it and reports the ratio. The first scan is timed by the processor time
// of the whole process (the scan runs on several threads), which other
// processes on a busy machine do not change.
namespace {

constexpr int kFolders = 100;
constexpr int kTracksPerFolder = 20;

// Written once per run.
class Tree {
  public:
    static const Tree& instance() {
        static const Tree s_tree;
        return s_tree;
    }
    QString root() const {
        return m_dir.path();
    }
    const QList<QFileInfo>& files() const {
        return m_files;
    }

  private:
    Tree() {
        for (int folder = 0; folder < kFolders; ++folder) {
            const QString folderPath = QStringLiteral("%1/folder%2").arg(m_dir.path()).arg(folder);
            QDir().mkpath(folderPath);
            for (int track = 0; track < kTracksPerFolder; ++track) {
                const QString path = QStringLiteral("%1/track%2.wav").arg(folderPath).arg(track);
                writeTinyWav(path, folder * kTracksPerFolder + track);
                m_files << QFileInfo(path);
            }
        }
    }

    QTemporaryDir m_dir;
    QList<QFileInfo> m_files;
};

sqlite3* rawHandle(const QSqlDatabase& database) {
    return *static_cast<sqlite3* const*>(database.driver()->handle().data());
}

void bindText(sqlite3_stmt* pStmt, const char* name, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(pStmt, sqlite3_bind_parameter_index(pStmt, name), utf8.constData(),
            utf8.size(), SQLITE_TRANSIENT);
}

void bindInt(sqlite3_stmt* pStmt, const char* name, qint64 value) {
    sqlite3_bind_int64(pStmt, sqlite3_bind_parameter_index(pStmt, name), value);
}

QString fromTagLib(const TagLib::String& text) {
    return QString::fromStdWString(text.toWString());
}

using Clock = std::chrono::steady_clock;

double toMs(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The processor time of every thread of this process, in user space and
// in the kernel.
struct CpuTime {
    std::chrono::nanoseconds user{};
    std::chrono::nanoseconds system{};
    std::chrono::nanoseconds total() const {
        return user + system;
    }
    CpuTime operator-(const CpuTime& other) const {
        return {user - other.user, system - other.system};
    }
    CpuTime& operator+=(const CpuTime& other) {
        user += other.user;
        system += other.system;
        return *this;
    }
};

std::chrono::nanoseconds toNanos(const timeval& time) {
    return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
}

CpuTime processCpuTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {toNanos(usage.ru_utime), toNanos(usage.ru_stime)};
}

double ratioOf(std::chrono::nanoseconds numerator, std::chrono::nanoseconds denominator) {
    return denominator.count() > 0
            ? static_cast<double>(numerator.count()) / static_cast<double>(denominator.count())
            : 0.0;
}

// Reads every file's tags with TagLib and writes the location and library
// rows of each on the raw SQLite handle, in one transaction. False when a
// row is missing afterwards.
bool tagsAndRawInserts(const Tree& tree, ScanLibrary* pLibrary) {
    sqlite3* pDb = rawHandle(pLibrary->database());
    sqlite3_exec(pDb, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* pLocation = nullptr;
    sqlite3_prepare_v2(pDb,
            "INSERT INTO track_locations (location,directory,filename,filesize,fs_deleted,"
            "needs_verification) VALUES (:location,:directory,:filename,:filesize,"
            ":fs_deleted,:needs_verification)",
            -1, &pLocation, nullptr);
    sqlite3_stmt* pLibraryInsert = nullptr;
    sqlite3_prepare_v2(pDb,
            "INSERT INTO library (artist,title,album,album_artist,year,genre,tracknumber,"
            "tracktotal,composer,grouping,filetype,location,comment,url,duration,rating,"
            "key,key_id,bitrate,samplerate,cuepoint,bpm,replaygain,replaygain_peak,"
            "wavesummaryhex,timesplayed,played,channels,tarvo_deleted,header_parsed,"
            "beats_version,beats_sub_version,beats,bpm_lock,keys_version,keys_sub_version,"
            "keys,coverart_source,coverart_type,coverart_location,coverart_hash,"
            "datetime_added) VALUES (:artist,:title,:album,:album_artist,:year,:genre,"
            ":tracknumber,:tracktotal,:composer,:grouping,:filetype,:location,:comment,"
            ":url,:duration,:rating,:key,:key_id,:bitrate,:samplerate,:cuepoint,:bpm,"
            ":replaygain,:replaygain_peak,:wavesummaryhex,:timesplayed,:played,:channels,"
            ":tarvo_deleted,:header_parsed,:beats_version,:beats_sub_version,:beats,"
            ":bpm_lock,:keys_version,:keys_sub_version,:keys,:coverart_source,"
            ":coverart_type,:coverart_location,:coverart_hash,:datetime_added)",
            -1, &pLibraryInsert, nullptr);
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    for (const QFileInfo& file : tree.files()) {
        const QByteArray path = QFile::encodeName(file.absoluteFilePath());
        TagLib::FileRef ref(path.constData());
        const TagLib::Tag* pTag = ref.tag();
        const TagLib::AudioProperties* pProperties = ref.audioProperties();

        sqlite3_reset(pLocation);
        bindText(pLocation, ":location", file.absoluteFilePath());
        bindText(pLocation, ":directory", file.absolutePath());
        bindText(pLocation, ":filename", file.fileName());
        bindInt(pLocation, ":filesize", file.size());
        bindInt(pLocation, ":fs_deleted", 0);
        bindInt(pLocation, ":needs_verification", 0);
        sqlite3_step(pLocation);
        const qint64 locationId = sqlite3_last_insert_rowid(pDb);

        sqlite3_reset(pLibraryInsert);
        sqlite3_clear_bindings(pLibraryInsert);
        if (pTag) {
            bindText(pLibraryInsert, ":artist", fromTagLib(pTag->artist()));
            bindText(pLibraryInsert, ":title", fromTagLib(pTag->title()));
            bindText(pLibraryInsert, ":album", fromTagLib(pTag->album()));
            bindText(pLibraryInsert, ":genre", fromTagLib(pTag->genre()));
            bindText(pLibraryInsert, ":comment", fromTagLib(pTag->comment()));
        }
        if (pProperties) {
            bindInt(pLibraryInsert, ":bitrate", pProperties->bitrate());
            bindInt(pLibraryInsert, ":samplerate", pProperties->sampleRate());
            bindInt(pLibraryInsert, ":channels", pProperties->channels());
            bindInt(pLibraryInsert, ":duration", pProperties->lengthInMilliseconds() / 1000);
        }
        bindText(pLibraryInsert, ":filetype", file.suffix());
        bindInt(pLibraryInsert, ":location", locationId);
        bindInt(pLibraryInsert, ":tarvo_deleted", 0);
        bindText(pLibraryInsert, ":datetime_added", now);
        sqlite3_step(pLibraryInsert);
    }
    sqlite3_finalize(pLocation);
    sqlite3_finalize(pLibraryInsert);
    sqlite3_exec(pDb, "COMMIT", nullptr, nullptr, nullptr);
    return pLibrary->queryInt("SELECT COUNT(*) FROM library") == kFolders * kTracksPerFolder;
}

// The files found by a recursive walk of the tree.
int dirWalk(const Tree& tree) {
    int files = 0;
    QDirIterator it(tree.root(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isFile()) {
            ++files;
        }
    }
    return files;
}

// A first scan into a fresh library and, alternately in the same
// iteration, the same files' tags read and inserted raw into another fresh
// library. The iteration time is the scan's processor time; "ratio" is
// scan / raw in processor time (user and system), "user_ratio" in user
// time alone (a machine short of memory adds kernel time to either side),
// "wall_ratio" in wall time.
void BM_Scan_First(benchmark::State& state) {
    const Tree& tree = Tree::instance();
    Clock::duration scanTime{};
    Clock::duration rawTime{};
    CpuTime scanCpu;
    CpuTime rawCpu;
    for (auto _ : state) {
        auto pLibrary = std::make_unique<ScanLibrary>();
        pLibrary->watch(tree.root());
        const auto scanStart = Clock::now();
        const auto scanCpuStart = processCpuTime();
        const bool finished = pLibrary->scanAndWait();
        const auto scanCpuEnd = processCpuTime();
        const auto scanEnd = Clock::now();
        if (!finished) {
            state.SkipWithError("scan did not finish");
            return;
        }
        if (pLibrary->queryInt("SELECT COUNT(*) FROM library") != kFolders * kTracksPerFolder) {
            state.SkipWithError("not every file was added");
            return;
        }
        pLibrary.reset();

        pLibrary = std::make_unique<ScanLibrary>();
        pLibrary->destroyScanner();
        const auto rawStart = Clock::now();
        const auto rawCpuStart = processCpuTime();
        const bool inserted = tagsAndRawInserts(tree, pLibrary.get());
        const auto rawCpuEnd = processCpuTime();
        const auto rawEnd = Clock::now();
        if (!inserted) {
            state.SkipWithError("not every file was inserted");
            return;
        }
        pLibrary.reset();

        scanTime += scanEnd - scanStart;
        rawTime += rawEnd - rawStart;
        scanCpu += scanCpuEnd - scanCpuStart;
        rawCpu += rawCpuEnd - rawCpuStart;
        state.SetIterationTime(
                std::chrono::duration<double>((scanCpuEnd - scanCpuStart).total()).count());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["scan_ms"] = toMs(scanCpu.total()) / iterations;
    state.counters["raw_ms"] = toMs(rawCpu.total()) / iterations;
    state.counters["ratio"] = ratioOf(scanCpu.total(), rawCpu.total());
    state.counters["scan_user_ms"] = toMs(scanCpu.user) / iterations;
    state.counters["raw_user_ms"] = toMs(rawCpu.user) / iterations;
    state.counters["user_ratio"] = ratioOf(scanCpu.user, rawCpu.user);
    state.counters["scan_wall_ms"] = toMs(scanTime) / iterations;
    state.counters["raw_wall_ms"] = toMs(rawTime) / iterations;
    state.counters["wall_ratio"] = ratioOf(scanTime, rawTime);
}
BENCHMARK(BM_Scan_First)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The raw half of BM_Scan_First by itself.
void BM_Scan_TagsAndRawInserts(benchmark::State& state) {
    const Tree& tree = Tree::instance();
    for (auto _ : state) {
        state.PauseTiming();
        auto pLibrary = std::make_unique<ScanLibrary>();
        pLibrary->destroyScanner();
        state.ResumeTiming();
        const bool inserted = tagsAndRawInserts(tree, pLibrary.get());
        state.PauseTiming();
        if (!inserted) {
            state.SkipWithError("not every file was inserted");
            return;
        }
        pLibrary.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Scan_TagsAndRawInserts)->Unit(benchmark::kMillisecond)->UseRealTime();

// A scan of the unchanged tree and, alternately, a plain recursive walk of
// it. The iteration time is the scan's; "ratio" is scan / walk.
void BM_Scan_Second(benchmark::State& state) {
    const Tree& tree = Tree::instance();
    ScanLibrary library;
    library.watch(tree.root());
    if (!library.scanAndWait()) {
        state.SkipWithError("first scan did not finish");
        return;
    }
    int files = 0;
    bool finished = true;
    const AlternateTimes times = timeAlternately(state,
            [&] { finished = finished && library.scanAndWait(); },
            [&] {
                files = dirWalk(tree);
                benchmark::DoNotOptimize(files);
            });
    if (!finished) {
        state.SkipWithError("scan did not finish");
        return;
    }
    if (files != kFolders * kTracksPerFolder ||
            library.queryInt("SELECT COUNT(*) FROM library") != kFolders * kTracksPerFolder) {
        state.SkipWithError("files missing");
        return;
    }
    state.counters["scan_ms"] = times.firstNs / 1e6;
    state.counters["walk_ms"] = times.secondNs / 1e6;
    state.counters["ratio"] = times.secondNs > 0 ? times.firstNs / times.secondNs : 0.0;
}
BENCHMARK(BM_Scan_Second)->UseManualTime()->Unit(benchmark::kMillisecond);

// The walk of BM_Scan_Second by itself.
void BM_Scan_DirWalk(benchmark::State& state) {
    const Tree& tree = Tree::instance();
    for (auto _ : state) {
        benchmark::DoNotOptimize(dirWalk(tree));
    }
}
BENCHMARK(BM_Scan_DirWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
