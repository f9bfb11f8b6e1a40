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

#include <memory>

#include "test/unit/scanlibrary.h"

// The scanner on a tree of 2,000 small WAVs in 100 folders, against what
// it cannot do without: a first scan against reading every file's tags
// with TagLib plus the same two inserts per file on the raw SQLite handle
// in one transaction; a second scan of the unchanged tree against a plain
// recursive walk. Compare BM_Scan_First with BM_Scan_TagsAndRawInserts,
// and BM_Scan_Second with BM_Scan_DirWalk.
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

void BM_Scan_First(benchmark::State& state) {
    const Tree& tree = Tree::instance();
    for (auto _ : state) {
        state.PauseTiming();
        auto pLibrary = std::make_unique<ScanLibrary>();
        pLibrary->watch(tree.root());
        state.ResumeTiming();
        if (!pLibrary->scanAndWait()) {
            state.SkipWithError("scan did not finish");
            return;
        }
        state.PauseTiming();
        if (pLibrary->queryInt("SELECT COUNT(*) FROM library") != kFolders * kTracksPerFolder) {
            state.SkipWithError("not every file was added");
            return;
        }
        pLibrary.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Scan_First)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Scan_TagsAndRawInserts(benchmark::State& state) {
    const Tree& tree = Tree::instance();
    for (auto _ : state) {
        state.PauseTiming();
        auto pLibrary = std::make_unique<ScanLibrary>();
        pLibrary->destroyScanner();
        sqlite3* pDb = rawHandle(pLibrary->database());
        state.ResumeTiming();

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

        state.PauseTiming();
        if (pLibrary->queryInt("SELECT COUNT(*) FROM library") != kFolders * kTracksPerFolder) {
            state.SkipWithError("not every file was inserted");
            return;
        }
        pLibrary.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Scan_TagsAndRawInserts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Scan_Second(benchmark::State& state) {
    const Tree& tree = Tree::instance();
    ScanLibrary library;
    library.watch(tree.root());
    if (!library.scanAndWait()) {
        state.SkipWithError("first scan did not finish");
        return;
    }
    for (auto _ : state) {
        if (!library.scanAndWait()) {
            state.SkipWithError("scan did not finish");
            return;
        }
    }
}
BENCHMARK(BM_Scan_Second)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Scan_DirWalk(benchmark::State& state) {
    const Tree& tree = Tree::instance();
    for (auto _ : state) {
        int files = 0;
        QDirIterator it(tree.root(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileInfo().isFile()) {
                ++files;
            }
        }
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(BM_Scan_DirWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
