// The child program of the kill tests (src/test/unit/killedatrandomtest.cpp):
// it works on a library or a file as the program does and reports each
// step that is complete on stdout, until the test kills it.
//
//   tarvo-kill-child purge <folder>  purges the library's tracks one by one
//   tarvo-kill-child save <file>     saves settings with a growing version
//   tarvo-kill-child edit <folder>   edits the loaded first track (hot cue,
//                                    BPM, play count) without unloading it
//   tarvo-kill-child scan <folder>   scans the library's watched folders,
//                                    reporting the tracks that another
//                                    connection sees committed
//   tarvo-kill-child savefiles <dir> saves the XML files of a settings
//                                    folder in turn with a growing version
//   tarvo-kill-child record <file>   records a sine through the recorder
//                                    into the file, in the format of its
//                                    extension, reporting the frames fed
//   tarvo-kill-child analysis <dir>  saves a track's analysis in the
//                                    library of the folder with a growing
//                                    version
//
// Each report is a line "<step> <n>" written once step n is complete.

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QFileInfo>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "library/dao/analysisdao.h"
#include "library/scanner/libraryscanner.h"
#include "library/tarvodb.h"
#include "library/trackcollection.h"
#include "preferences/usersettings.h"
#include "recording/enginerecord.h"
#include "recording/recordingstatus.h"
#include "sources/soundsourceproxy.h"
#include "tarvoapplication.h"
#include "util/savefile.h"
#include "track/cue.h"
#include "track/globaltrackcache.h"
#include "track/track.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"

namespace {

void report(const char* step, qint64 n) {
    std::printf("%s %lld\n", step, static_cast<long long>(n));
    std::fflush(stdout);
}

// The library of the folder as the program opens it.
class Library : public GlobalTrackCacheSaver {
  public:
    explicit Library(const QString& folder)
            : m_pConfig(new UserSettings(QDir(folder).filePath("library.cfg"))),
              m_db(m_pConfig, false),
              m_pooler(m_db.connectionPool()),
              m_database(DbConnectionPooled(m_db.connectionPool())),
              m_collection(m_pConfig) {
        m_collection.connectDatabase(m_database);
        GlobalTrackCache::createInstance(this, [](Track* pTrack) { delete pTrack; });
    }
    ~Library() override {
        GlobalTrackCache::destroyInstance();
        m_collection.disconnectDatabase();
    }

    void saveEvictedTrack(Track* pTrack) noexcept override {
        m_collection.saveTrack(pTrack);
    }

    TrackCollection* collection() {
        return &m_collection;
    }
    UserSettingsPointer config() const {
        return m_pConfig;
    }
    DbConnectionPoolPtr pool() const {
        return m_db.connectionPool();
    }
    QSqlDatabase database() const {
        return m_database;
    }

  private:
    UserSettingsPointer m_pConfig;
    TarvoDb m_db;
    DbConnectionPooler m_pooler;
    QSqlDatabase m_database;
    TrackCollection m_collection;
};

QList<TrackId> trackIds(const QSqlDatabase& database) {
    QList<TrackId> ids;
    QSqlQuery query(database);
    query.exec("SELECT id FROM library ORDER BY id");
    while (query.next()) {
        ids.append(TrackId(query.value(0)));
    }
    return ids;
}

int purge(const QString& folder) {
    Library library(folder);
    for (const TrackId& trackId : trackIds(library.database())) {
        if (!library.collection()->purgeTracks({trackId})) {
            return 1;
        }
        report("purged", trackId.toVariant().toLongLong());
    }
    report("done", 0);
    for (;;) {
        QThread::sleep(1);
    }
}

// Every version holds the same number of lines, each naming its version,
// so that a mix of two versions or a cut file shows.
constexpr int kSettingsLines = 2000;

int save(const QString& fileName) {
    UserSettings settings(fileName);
    for (qint64 version = 1;; ++version) {
        for (int line = 0; line < kSettingsLines; ++line) {
            settings.setValue(ConfigKey("[Kill]", QStringLiteral("line%1").arg(line)),
                    QString::number(version));
        }
        if (!settings.save()) {
            return 1;
        }
        report("saved", version);
    }
}

int edit(const QString& folder) {
    GlobalTrackCache::setDirtyTrackSaveDelay(std::chrono::milliseconds(20));
    Library library(folder);
    const QList<TrackId> ids = trackIds(library.database());
    if (ids.isEmpty()) {
        return 1;
    }
    // Loaded as a deck holds it, for the whole run.
    const TrackPointer pTrack = library.collection()->getTrackDAO().getTrack(ids.first());
    if (!pTrack) {
        return 1;
    }
    for (qint64 n = 1;; ++n) {
        const CuePointer pCue = pTrack->createAndAddCue();
        pCue->setType(Cue::kTypeCue);
        pCue->setHotCue(static_cast<int>(n));
        pCue->setPosition(1000.0 * static_cast<double>(n));
        pTrack->setBpm(100.0 + static_cast<double>(n));
        pTrack->updatePlayCounter(true);
        // Saved by the cache soon after the change, with the track in use.
        while (pTrack->isDirty()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        report("saved", n);
    }
}

// Polls the library from the main connection while the scanner adds to it:
// what it sees, the scanner's connection has committed.
int scan(const QString& folder) {
    SoundSourceProxy::registerSoundSourceProviders();
    Library library(folder);
    LibraryScanner scanner(library.pool(), library.collection(), library.config());
    qint64 reported = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QSqlQuery query(library.database());
        if (query.exec(QStringLiteral("SELECT COUNT(*) FROM library")) && query.next()) {
            const qint64 count = query.value(0).toLongLong();
            if (count > reported) {
                reported = count;
                report("committed", count);
            }
        }
    });
    poll.start(2);
    QObject::connect(&scanner, &LibraryScanner::scanFinished, [] { report("done", 0); });
    scanner.scan();
    return QCoreApplication::exec();
}

// The files the program saves in its settings folder besides tarvo.cfg.
const char* const kSavedFiles[] = {"soundconfig.xml", "effects.xml",
        "broadcast_profiles/Main.bcp.xml", "controllers/Pad.midi.xml"};

int saveFiles(const QString& folder) {
    const QDir dir(folder);
    for (const char* name : kSavedFiles) {
        if (!dir.mkpath(QFileInfo(dir.filePath(QLatin1String(name))).path())) {
            return 1;
        }
    }
    for (qint64 version = 1;; ++version) {
        QByteArray bytes = "<saved>\n";
        for (int line = 0; line < kSettingsLines; ++line) {
            bytes += "<line version=\"" + QByteArray::number(version) + "\"/>\n";
        }
        bytes += "</saved>\n";
        for (const char* name : kSavedFiles) {
            if (!tarvo::saveFileWholeOwnerOnly(dir.filePath(QLatin1String(name)), bytes)) {
                return 1;
            }
        }
        report("saved", version);
    }
}

// Each version's lines name it, and differ from line to line so that the
// compressed file is not tiny.
int saveAnalyses(const QString& folder) {
    Library library(folder);
    AnalysisDao dao(library.config());
    dao.initialize(library.database());
    AnalysisDao::AnalysisInfo info;
    info.trackId = TrackId(1);
    info.type = AnalysisDao::AnalysisWaveform;
    for (qint64 version = 1;; ++version) {
        QByteArray data;
        for (quint32 line = 0; line < static_cast<quint32>(kSettingsLines); ++line) {
            data += "v" + QByteArray::number(version) + " " +
                    QByteArray::number(line * 2654435761u, 16) + "\n";
        }
        info.data = data;
        if (!dao.saveAnalysis(&info)) {
            return 1;
        }
        report("saved", version);
    }
}

// Fed as the side chain feeds it, about 20 times faster than it plays.
int record(const QString& fileName) {
    constexpr int kRate = 44100;
    constexpr int kBlockFrames = 1024;
    constexpr qint64 kReportFrames = kRate / 10;
    ControlObject samplerate(ConfigKey("[Master]", "samplerate"));
    samplerate.set(kRate);
    ControlObject status(ConfigKey(tarvo::recording::kGroup, tarvo::recording::kStatusItem));
    UserSettingsPointer pConfig(new UserSettings(QString()));
    pConfig->setValue(ConfigKey(tarvo::recording::kGroup, "Encoding"),
            QFileInfo(fileName).suffix().toUpper());
    pConfig->setValue(ConfigKey(tarvo::recording::kGroup, "Path"), fileName);
    EngineRecord recorder(pConfig);
    status.set(tarvo::recording::kStatusReady);
    std::vector<float> block(2 * kBlockFrames);
    qint64 frames = 0;
    qint64 reported = 0;
    for (;;) {
        for (int i = 0; i < kBlockFrames; ++i) {
            const float sample = 0.25f *
                    static_cast<float>(std::sin(2.0 * M_PI * 440.0 *
                            static_cast<double>(frames + i) / kRate));
            block[2 * i] = sample;
            block[2 * i + 1] = sample;
        }
        recorder.process(block.data(), static_cast<int>(block.size()));
        frames += kBlockFrames;
        if (frames - reported >= kReportFrames) {
            reported = frames;
            report("recorded", frames);
        }
        QThread::msleep(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    // The scanner shows its progress in a window of its own: the
    // program's application object.
    const bool widgets = argc == 3 && qstrcmp(argv[1], "scan") == 0;
    if (widgets) {
        TarvoApplication::selectPlatform();
    }
    const std::unique_ptr<QCoreApplication> pApplication = widgets
            ? std::make_unique<TarvoApplication>(argc, argv)
            : std::make_unique<QCoreApplication>(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr,
                "usage: tarvo-kill-child purge|save|edit|scan|savefiles|record|analysis PATH\n");
        return 2;
    }
    const QString& mode = args.at(1);
    if (mode == QLatin1String("purge")) {
        return purge(args.at(2));
    }
    if (mode == QLatin1String("save")) {
        return save(args.at(2));
    }
    if (mode == QLatin1String("edit")) {
        return edit(args.at(2));
    }
    if (mode == QLatin1String("scan")) {
        return scan(args.at(2));
    }
    if (mode == QLatin1String("savefiles")) {
        return saveFiles(args.at(2));
    }
    if (mode == QLatin1String("record")) {
        return record(args.at(2));
    }
    if (mode == QLatin1String("analysis")) {
        return saveAnalyses(args.at(2));
    }
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}
