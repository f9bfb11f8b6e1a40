/*
 * Turns a deck's beat_active control on near a beat of the loaded track and off elsewhere. A track
 * load or a change of its beats publishes a new beat grid through m_beats, and process() reads
 * that grid without taking m_trackMutex, which guards nothing but the track pointer.
 */
#include "engine/clockcontrol.h"

#include <cmath>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "track/track.h"

namespace {

constexpr double kBlinkSeconds = 0.050;

} // namespace

ClockControl::ClockControl(const QString& group, UserSettingsPointer pConfig)
        : EngineControl(group, pConfig) {
    m_pCOBeatActive = new ControlObject(ConfigKey(group, "beat_active"));
    m_pCOBeatActive->set(0.0);
    m_pCOSampleRate = new ControlProxy("[Master]", "samplerate", this);
}

ClockControl::~ClockControl() {
    delete m_pCOBeatActive;
}

void ClockControl::trackLoaded(TrackPointer pNewTrack) {
    // process() leaves this control alone when there are no beats, so it is cleared here.
    m_pCOBeatActive->set(0.0);
    TrackPointer pOldTrack;
    {
        // Held just for the pointer swap; getBeats() and the signal connections run without it.
        std::lock_guard<std::mutex> locker(m_trackMutex);
        pOldTrack = m_pTrack;
        m_pTrack = pNewTrack;
    }
    if (pOldTrack) {
        disconnect(pOldTrack.get(), &Track::beatsUpdated,
                this, &ClockControl::slotBeatsUpdated);
    }
    if (pNewTrack) {
        m_beats.set(pNewTrack->getBeats());
        connect(pNewTrack.get(), &Track::beatsUpdated,
                this, &ClockControl::slotBeatsUpdated, Qt::DirectConnection);
    } else {
        m_beats.set(BeatsPointer());
    }
}

void ClockControl::slotBeatsUpdated() {
    TrackPointer pTrack;
    {
        std::lock_guard<std::mutex> locker(m_trackMutex);
        pTrack = m_pTrack;
    }
    if (pTrack) {
        m_beats.set(pTrack->getBeats());
    }
}

void ClockControl::process(double dRate, double currentSample, int iBufferSize) {
    Q_UNUSED(iBufferSize);
    const EngineBeats::Reader pBeats(m_beats);
    if (!pBeats) {
        return;
    }
    // Stereo samples; a negative rate makes the window negative, so the
    // indicator stays dark while playing backwards.
    const double blinkSamples = kBlinkSeconds * 2.0 * m_pCOSampleRate->get() * dRate;
    const double closestBeat = pBeats->findClosestBeat(currentSample);
    const double distance = std::fabs(currentSample - closestBeat);
    m_pCOBeatActive->set(distance < blinkSamples ? 1.0 : 0.0);
}
