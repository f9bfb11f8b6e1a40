// Stored beats as the library loads them: a version line, a sub-version
// line, then the serialized blob. The beats that load are then asked what
// playback, the waveforms and the BPM display ask.
#include <QFileInfo>
#include <memory>

#include "fuzzsupport.h"
#include "track/beatfactory.h"
#include "track/beatiterator.h"
#include "track/beats.h"
#include "track/track.h"

namespace {

// Sample positions of a 44.1 kHz stereo track of 300 s.
constexpr double kTrackSamples = 44100.0 * 2 * 300;
// Beats far enough apart for any stored BPM below 1000 to stay few.
constexpr double kWindowSamples = 44100.0 * 2 * 10;
constexpr int kMaxIteratedBeats = 100000;

void exercise(const Beats& beats) {
    beats.toByteArray();
    beats.getVersion();
    beats.getSubVersion();
    beats.getBpm();
    beats.getMaxBpm();
    beats.getBpmRange(0, kTrackSamples);
    const double positions[] = {-1.0, 0.0, 1.0, 12345.5, kTrackSamples / 2, kTrackSamples};
    for (const double position : positions) {
        beats.findNextBeat(position);
        beats.findPrevBeat(position);
        double prev = 0;
        double next = 0;
        beats.findPrevNextBeats(position, &prev, &next);
        beats.findClosestBeat(position);
        beats.findNthBeat(position, 4);
        beats.findNthBeat(position, -4);
        beats.hasBeatInRange(position, position + kWindowSamples);
        beats.getBpmAroundPosition(position, 4);
        const std::unique_ptr<BeatIterator> pIterator =
                beats.findBeats(position, position + kWindowSamples);
        for (int i = 0; pIterator && pIterator->hasNext() && i < kMaxIteratedBeats; ++i) {
            pIterator->next();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    QByteArray bytes = fuzz::toByteArray(data, size);
    const QString version = QString::fromUtf8(fuzz::takeLine(&bytes));
    const QString subVersion = QString::fromUtf8(fuzz::takeLine(&bytes));
    const TrackPointer pTrack = Track::createUncached(QFileInfo(QStringLiteral("/fuzz/beats.ogg")));
    pTrack->setSampleRate(44100);
    pTrack->setChannels(2);
    pTrack->setDuration(300.0);
    const BeatsPointer pBeats =
            BeatFactory::loadBeatsFromByteArray(*pTrack, version, subVersion, bytes);
    if (!pBeats) {
        return 0;
    }
    exercise(*pBeats);
    const BeatsPointer pClone = pBeats->clone();
    if (pClone) {
        // The edits the beat controls make; then stored and loaded again.
        pClone->translate(441.0);
        pClone->scale(Beats::ScaleDouble);
        pClone->setBpm(128.0);
        exercise(*pClone);
        BeatFactory::loadBeatsFromByteArray(
                *pTrack, pClone->getVersion(), pClone->getSubVersion(), pClone->toByteArray());
    }
    pTrack->setBeats(pBeats);
    return 0;
}
