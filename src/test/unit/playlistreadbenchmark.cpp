/*
 * Measures how long ParserM3u takes on a generated playlist of 50,000 existing tracks, compared
 * with merely reading the lines of the same file. The files are made once, before timing starts;
 * then the two lambdas are handed to timeAlternately, whose two times become the counters.
 */
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "library/parserm3u.h"
#include "test/unit/alternatetiming.h"

namespace {

constexpr int kLines = 100000;
constexpr int kFolders = 100;

// An M3U of kLines lines (an "#EXTINF" line before each entry) naming
// existing files in kFolders folders, read by the parser against reading
// its lines raw. The iteration time is the parser's; "ratio" is parser /
// raw.
void BM_M3uRead(benchmark::State& state) {
    QTemporaryDir dir;
    const QDir root(dir.path());
    QByteArray playlist = "#EXTM3U\n";
    const int entries = kLines / 2;
    for (int folder = 0; folder < kFolders; ++folder) {
        root.mkpath(QString::number(folder));
    }
    // Tracks are dealt out in turn, so neighbouring entries lie in different folders: track 250
    // goes to folder 50, and a folder ends up with 500 tracks.
    for (int i = 0; i < entries; ++i) {
        const QString name = QStringLiteral("%1/track %2.mp3").arg(i % kFolders).arg(i);
        QFile(root.filePath(name)).open(QIODevice::WriteOnly);
        playlist += "#EXTINF:215,Artist " + QByteArray::number(i) + " - Title\n";
        playlist += name.toUtf8() + '\n';
    }
    const QString path = root.filePath("list.m3u");
    {
        // The inner block closes the file, so its bytes are on disk before the first read.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(playlist);
    }

    int parsed = 0;
    const AlternateTimes times = timeAlternately(state,
            [&] {
                ParserM3u parser;
                parsed = parser.parse(path).size();
                benchmark::DoNotOptimize(parsed);
            },
            [&] {
                QFile file(path);
                file.open(QIODevice::ReadOnly);
                int lines = 0;
                while (!file.atEnd()) {
                    benchmark::DoNotOptimize(file.readLine());
                    ++lines;
                }
                benchmark::DoNotOptimize(lines);
            });
    // A parse that lost entries did less work, so its time would mean nothing.
    if (parsed != entries) {
        state.SkipWithError("the parser missed entries");
    }
    state.counters["parse_ms"] = times.firstNs / 1e6;
    state.counters["raw_ms"] = times.secondNs / 1e6;
    state.counters["ratio"] = times.secondNs > 0 ? times.firstNs / times.secondNs : 0.0;
}
BENCHMARK(BM_M3uRead)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
