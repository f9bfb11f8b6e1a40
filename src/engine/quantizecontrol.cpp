/*
 * Searches a track's beats around the play position and publishes the result in three controls. A
 * loaded track or changed beats force a search, while setCurrentSample searches only once the
 * position leaves the published pair. The closest beat is then chosen from that pair, so
 * lookupBeatPositions has to run before updateClosestBeat. Both read m_beats, which must be set
 * before either is called.
 */
#include "engine/quantizecontrol.h"

#include <cmath>

#include "control/controlobject.h"
#include "control/controlpushbutton.h"
#include "track/track.h"

QuantizeControl::QuantizeControl(const QString& group, UserSettingsPointer pConfig)
        : EngineControl(group, pConfig) {
    m_pCOQuantizeEnabled = new ControlPushButton(ConfigKey(group, "quantize"), true);
    m_pCOQuantizeEnabled->setButtonMode(ControlPushButton::TOGGLE);
    m_pCONextBeat = new ControlObject(ConfigKey(group, "beat_next"));
    m_pCONextBeat->set(-1);
    m_pCOPrevBeat = new ControlObject(ConfigKey(group, "beat_prev"));
    m_pCOPrevBeat->set(-1);
    m_pCOClosestBeat = new ControlObject(ConfigKey(group, "beat_closest"));
    m_pCOClosestBeat->set(-1);
}

QuantizeControl::~QuantizeControl() {
    delete m_pCOQuantizeEnabled;
    delete m_pCONextBeat;
    delete m_pCOPrevBeat;
    delete m_pCOClosestBeat;
}

void QuantizeControl::trackLoaded(TrackPointer pNewTrack) {
    TrackPointer pOldTrack;
    {
        // The lock covers just the pointer swap, so it is not held during the calls into the
        // tracks below.
        std::lock_guard<std::mutex> locker(m_trackMutex);
        pOldTrack = m_pTrack;
        m_pTrack = pNewTrack;
    }
    if (pOldTrack) {
        disconnect(pOldTrack.get(), &Track::beatsUpdated,
                this, &QuantizeControl::slotBeatsUpdated);
    }
    if (pNewTrack) {
        m_beats.set(pNewTrack->getBeats());
        connect(pNewTrack.get(), &Track::beatsUpdated,
                this, &QuantizeControl::slotBeatsUpdated, Qt::DirectConnection);
        // Starting from 0 replaces the previous track's beats before the first position arrives.
        lookupBeatPositions(0.0);
        updateClosestBeat(0.0);
    } else {
        m_beats.set(BeatsPointer());
        // The lookups change nothing without beats, so the controls are cleared here.
        m_pCOPrevBeat->set(-1);
        m_pCONextBeat->set(-1);
        m_pCOClosestBeat->set(-1);
    }
}

void QuantizeControl::slotBeatsUpdated() {
    TrackPointer pTrack;
    {
        std::lock_guard<std::mutex> locker(m_trackMutex);
        pTrack = m_pTrack;
    }
    if (pTrack) {
        m_beats.set(pTrack->getBeats());
        // m_dCurrentSample belongs to the engine thread, so this slot takes the position from the
        // base class.
        const double current = getSampleOfTrack().current;
        lookupBeatPositions(current);
        updateClosestBeat(current);
    }
}

void QuantizeControl::setCurrentSample(
        double dCurrentSample, double dTotalSamples, double dTrackSampleRate) {
    if (dCurrentSample == m_dCurrentSample) {
        return;
    }
    m_dCurrentSample = dCurrentSample;
    EngineControl::setCurrentSample(dCurrentSample, dTotalSamples, dTrackSampleRate);

    const double prevBeat = m_pCOPrevBeat->get();
    const double nextBeat = m_pCONextBeat->get();
    // Past the last beat nextBeat is -1, so each new position there leads to a search.
    if (dCurrentSample < prevBeat || dCurrentSample > nextBeat) {
        lookupBeatPositions(dCurrentSample);
    }
    updateClosestBeat(dCurrentSample);
}

void QuantizeControl::lookupBeatPositions(double dCurrentSample) {
    const EngineBeats::Reader pBeats(m_beats);
    if (pBeats) {
        double prevBeat = -1;
        double nextBeat = -1;
        pBeats->findPrevNextBeats(dCurrentSample, &prevBeat, &nextBeat);
        m_pCOPrevBeat->set(prevBeat);
        m_pCONextBeat->set(nextBeat);
    }
}

void QuantizeControl::updateClosestBeat(double dCurrentSample) {
    // Without beats, beat_closest keeps its value.
    if (!EngineBeats::Reader(m_beats)) {
        return;
    }
    const double prevBeat = m_pCOPrevBeat->get();
    const double nextBeat = m_pCONextBeat->get();
    const double closestBeat = m_pCOClosestBeat->get();

    if (prevBeat != -1 && nextBeat != -1) {
        // A tie goes to the next beat.
        double candidate = nextBeat - dCurrentSample <= dCurrentSample - prevBeat
                ? nextBeat
                : prevBeat;
        // On a frame boundary: an even sample.
        if (static_cast<qint64>(std::trunc(candidate)) % 2 != 0) {
            // Moves back to the first sample of the frame: a beat at 2001 becomes 2000.
            candidate -= 1;
        }
        // Writing only on a change spares the control a write in each callback.
        if (candidate != closestBeat) {
            m_pCOClosestBeat->set(candidate);
        }
    } else if (prevBeat != -1) {
        // A beat on one side only is the closest, however far away it is.
        m_pCOClosestBeat->set(prevBeat);
    } else if (nextBeat != -1) {
        m_pCOClosestBeat->set(nextBeat);
    }
}
