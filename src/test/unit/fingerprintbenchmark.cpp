// The fingerprint of a two-minute stereo track at 44.1 kHz, timed against
// its floor: decoding the same file through the sound-source proxy and
// Chromaprint called directly on the same samples. The counter "ratio" is
// the fingerprinter's time over the floor's (target at most 1.2).
//   tarvo-unit-tests --benchmark --benchmark_filter=BM_Fingerprint

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "musicbrainz/chromaprinter.h"
#include "test/unit/alternatetiming.h"
#include "test/unit/fingerprinttestaudio.h"
#include "track/track.h"

namespace {

using namespace fingerprinttestaudio;

// The generated track, written once per run.
class BenchmarkTrack {
  public:
    static const BenchmarkTrack& instance() {
        static const BenchmarkTrack s_track;
        return s_track;
    }
    QString path() const {
        return m_dir.filePath(QStringLiteral("two-minutes.wav"));
    }
    bool ok() const {
        return m_ok;
    }

  private:
    BenchmarkTrack() {
        m_ok = m_dir.isValid() &&
                writeFile(path(), melody(ChromaPrinter::kFingerprintSeconds * kSampleRate, 2, 11),
                        2, SF_FORMAT_WAV);
    }
    QTemporaryDir m_dir;
    bool m_ok = false;
};

void BM_FingerprintTwoMinutes(benchmark::State& state) {
    const BenchmarkTrack& track = BenchmarkTrack::instance();
    if (!track.ok()) {
        state.SkipWithError("the track could not be written");
        return;
    }
    const TrackPointer pTrack = Track::createUncached(QFileInfo(track.path()));
    QString fingerprint;
    QString floor;
    const AlternateTimes times = timeAlternately(
            state,
            [&] {
                ChromaPrinter printer;
                fingerprint = printer.getFingerprint(pTrack);
            },
            [&] { floor = decodeAndFingerprint(track.path()); });
    if (fingerprint.isEmpty() || fingerprint != floor) {
        state.SkipWithError("the fingerprints differ");
        return;
    }
    state.counters["fingerprint_ms"] = times.firstNs / 1e6;
    state.counters["floor_ms"] = times.secondNs / 1e6;
    state.counters["ratio"] = times.secondNs > 0 ? times.firstNs / times.secondNs : 0.0;
}
BENCHMARK(BM_FingerprintTwoMinutes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
