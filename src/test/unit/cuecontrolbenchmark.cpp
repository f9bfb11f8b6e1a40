/*
 * Times CueControl::hintReader() with a track loaded whose hot cues are all set. The plain
 * controls are made before the cue control that looks them up, and then the track is loaded. The
 * loop refills one vector, and the number of hints is checked after it.
 */
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "engine/cuecontrol.h"
#include "track/cue.h"
#include "track/track.h"

namespace {

// The read hints of a deck's cue control once per callback, with every hot
// cue set and none changing: what the engine thread pays for them.
void BM_CueControlHintReader(benchmark::State& state) {
    const QString group = QStringLiteral("[BenchCue]");
    QTemporaryDir dir;
    const UserSettingsPointer pConfig(new UserSettings(dir.filePath("bench.cfg")));
    std::vector<std::unique_ptr<ControlObject>> neighbours;
    for (const char* item : {"play", "stop", "track_samples", "quantize", "beat_closest"}) {
        neighbours.emplace_back(new ControlObject(ConfigKey(group, item)));
    }
    ControlObject::set(ConfigKey(group, "track_samples"), 1e7);
    CueControl cueControl(group, pConfig);
    const TrackPointer pTrack = Track::createUncached(QFileInfo("/nonexistent/bench-cue.wav"));
    QList<CuePointer> cues;
    for (int i = 0; i < CueControl::kNumHotCues; ++i) {
        cues.append(CuePointer(new Cue(-1, TrackId(), Cue::kTypeCue, 10000.0 * (i + 1), 0.0,
                i, QString(), Cue::kDefaultColor)));
    }
    pTrack->setCuePoints(cues);
    cueControl.trackLoaded(pTrack);

    HintVector hints;
    // Room is made before the loop, so that growing the vector is not part of the measured time.
    hints.reserve(512);
    for (auto _ : state) {
        hints.clear();
        cueControl.hintReader(&hints);
        benchmark::DoNotOptimize(hints.data());
    }
    // One hint more than the hot cues, for the main cue point that the loaded track gives the
    // deck.
    if (hints.size() != CueControl::kNumHotCues + 1) {
        state.SkipWithError("not every hot cue was hinted");
    }
    cueControl.trackLoaded(TrackPointer());
}
BENCHMARK(BM_CueControlHintReader);

} // namespace
