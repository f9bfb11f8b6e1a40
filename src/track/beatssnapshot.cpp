/*
 * Copies the state of a grid or map once under its mutex, then answers queries from that copy
 * without locking. The position queries rule out invalid beats first, then branch on the kind and
 * hand the copied fields to the static searches of BeatGrid or BeatMap. The tempo around a
 * position is the stored BPM for a grid; for a map it is computed from the frames of the enabled
 * beats, which are collected when the snapshot is made.
 */
#include "track/beatssnapshot.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "track/beatgrid.h"
#include "track/beatmap.h"

// static
std::unique_ptr<const BeatsSnapshot> BeatsSnapshot::make(const Beats& beats) {
    std::unique_ptr<BeatsSnapshot> pSnapshot(new BeatsSnapshot());
    if (const auto* pGrid = dynamic_cast<const BeatGrid*>(&beats)) {
        // One lock covers all the reads of this branch, so validity, tempo and positions belong to
        // the same state of the beats.
        std::unique_lock<std::recursive_mutex> lock(pGrid->m_mutex);
        pSnapshot->m_kind = Kind::Grid;
        pSnapshot->m_bValid = pGrid->isValid();
        pSnapshot->m_iSampleRate = pGrid->m_iSampleRate;
        // An invalid grid stores 0 here but an invalid map stores -1; getBpm returns the stored
        // value without a check of its own.
        pSnapshot->m_dBpm = pSnapshot->m_bValid ? pGrid->bpm() : 0;
        pSnapshot->m_dFirstBeatSample = pGrid->firstBeatSample();
        pSnapshot->m_dBeatLength = pGrid->m_dBeatLength;
    } else if (const auto* pMap = dynamic_cast<const BeatMap*>(&beats)) {
        std::unique_lock<std::recursive_mutex> lock(pMap->m_mutex);
        pSnapshot->m_kind = Kind::Map;
        pSnapshot->m_bValid = pMap->isValid();
        pSnapshot->m_iSampleRate = pMap->m_iSampleRate;
        pSnapshot->m_dBpm = pSnapshot->m_bValid ? pMap->m_dCachedBpm : -1;
        pSnapshot->m_beats = pMap->m_beats;
        // The loop below reads only the snapshot's own copy, so the beats need not stay locked for
        // it. It keeps the list order, which the binary searches in mapBpmBetween rely on.
        lock.unlock();
        for (const auto& beat : pSnapshot->m_beats) {
            if (beat.enabled()) {
                pSnapshot->m_enabledFrames.push_back(beat.frame_position());
            }
        }
    }
    return pSnapshot;
}

double BeatsSnapshot::findNextBeat(double dSamples) const {
    return findNthBeat(dSamples, 1);
}

double BeatsSnapshot::findPrevBeat(double dSamples) const {
    return findNthBeat(dSamples, -1);
}

bool BeatsSnapshot::findPrevNextBeats(double dSamples,
        double* dpPrevBeatSamples,
        double* dpNextBeatSamples) const {
    // The static map searches require beats and a sample rate above 0, so this check has to come
    // before them.
    if (!m_bValid) {
        *dpPrevBeatSamples = -1;
        *dpNextBeatSamples = -1;
        return false;
    }
    if (m_kind == Kind::Grid) {
        BeatGrid::prevNextBeats(m_dFirstBeatSample,
                m_dBeatLength,
                dSamples,
                dpPrevBeatSamples,
                dpNextBeatSamples);
        return true;
    }
    return BeatMap::prevNextBeats(
            m_beats, m_iSampleRate, dSamples, dpPrevBeatSamples, dpNextBeatSamples);
}

double BeatsSnapshot::findClosestBeat(double dSamples) const {
    if (!m_bValid) {
        return -1;
    }
    double prevBeat;
    double nextBeat;
    // The result can be ignored: a missing neighbour is set to -1, which closerBeat handles.
    findPrevNextBeats(dSamples, &prevBeat, &nextBeat);
    return Beats::closerBeat(dSamples, prevBeat, nextBeat);
}

double BeatsSnapshot::findNthBeat(double dSamples, int n) const {
    if (!m_bValid || n == 0) {
        return -1;
    }
    if (m_kind == Kind::Grid) {
        return BeatGrid::nthBeat(m_dFirstBeatSample, m_dBeatLength, dSamples, n);
    }
    return BeatMap::nthBeat(m_beats, m_iSampleRate, dSamples, n);
}

double BeatsSnapshot::getBpm() const {
    return m_dBpm;
}

double BeatsSnapshot::getBpmAroundPosition(double curSample, int n) const {
    if (!m_bValid) {
        return -1;
    }
    if (m_kind == Kind::Grid) {
        return m_dBpm;
    }
    qint64 startFrame;
    qint64 stopFrame;
    BeatMap::bpmWindow(m_beats, m_iSampleRate, curSample, n, &startFrame, &stopFrame);
    return mapBpmBetween(startFrame, stopFrame);
}

double BeatsSnapshot::mapBpmBetween(qint64 startFrame, qint64 stopFrame) const {
    if (stopFrame < startFrame) {
        return -1;
    }
    // The enabled beats from the first at or after the start to the last
    // at or before the stop.
    const auto first = std::lower_bound(m_enabledFrames.cbegin(), m_enabledFrames.cend(),
            static_cast<double>(startFrame));
    const auto last = std::upper_bound(first, m_enabledFrames.cend(),
            static_cast<double>(stopFrame));
    // bpmOfFrames needs at least one frame, and an empty range has no element to dereference. With
    // enabled frames 100, 200, 300 and 400, the window 150 to 300 selects 200 and 300, while 310
    // to 390 selects nothing.
    if (first == last) {
        return -1;
    }
    return BeatMap::bpmOfFrames(&*first, &*first + (last - first), m_iSampleRate);
}
