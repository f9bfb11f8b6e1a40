#include <benchmark/benchmark.h>

#include "test/unit/alternatetiming.h"
#include "test/unit/itunesimportrun.h"

namespace {

// A generated library of 50,000 tracks and 500 playlists of 20 tracks
// each, imported against reading its XML raw and making the same inserts.
// The iteration time is the import's; "ratio" is import / floor.
void BM_ITunesImport(benchmark::State& state) {
    ITunesImportRun run(50000, 500, 20);
    if (run.importedTracks() != 50000 || run.importedPlaylists() != 500 ||
            run.importedItems() != 500 * 20) {
        state.SkipWithError("the import missed rows");
        return;
    }
    const AlternateTimes times = timeAlternately(
            state, [&] { run.importNanos(); }, [&] { run.floorNanos(); });
    state.counters["import_ms"] = times.firstNs / 1e6;
    state.counters["floor_ms"] = times.secondNs / 1e6;
    state.counters["ratio"] = times.secondNs > 0 ? times.firstNs / times.secondNs : 0.0;
}
BENCHMARK(BM_ITunesImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
