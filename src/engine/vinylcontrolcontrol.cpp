/*
 * Creates a deck's vinyl control settings as controls and turns a needle drop, sent as a fraction
 * of the track through vinylcontrol_seek, into a seek or a jump to a cue. Enabled state, mode and
 * cueing setting decide which, in that order. Seeks made through seekExactFromVinyl raise a flag
 * that notifySeekQueued checks, so that the record's own seeks do not switch it out of absolute
 * mode. The loaded track is shared between trackLoaded and the seek slot under a mutex.
 */
#include "engine/vinylcontrolcontrol.h"

#include <cmath>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "control/controlpushbutton.h"
#include "track/cue.h"
#include "track/track.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("VinylControlControl");

} // namespace

VinylControlControl::VinylControlControl(const QString& group, UserSettingsPointer pConfig)
        : EngineControl(group, pConfig),
          m_bSeekRequested(false) {
    m_pControlVinylStatus = new ControlObject(ConfigKey(group, "vinylcontrol_status"));
    m_pControlVinylSpeedType = new ControlObject(ConfigKey(group, "vinylcontrol_speed_type"));
    const QString speedType = pConfig
            ? pConfig->getValueString(ConfigKey(group, "vinylcontrol_speed_type"))
            : QString();
    // Only the exact text "45 RPM" selects 45; a missing configuration, an empty entry or any
    // other text gives 33.3.
    m_pControlVinylSpeedType->set(speedType == QLatin1String("45 RPM") ? 45.0 : 33.3);

    m_pControlVinylSeek = new ControlObject(ConfigKey(group, "vinylcontrol_seek"));
    // The direct connection runs the slot in whichever thread sets the control, which is why the
    // track pointer is read under the mutex.
    connect(m_pControlVinylSeek, &ControlObject::valueChanged,
            this, &VinylControlControl::slotControlVinylSeek, Qt::DirectConnection);
    m_pControlVinylRate = new ControlObject(ConfigKey(group, "vinylcontrol_rate"));
    m_pControlVinylScratching = new ControlPushButton(ConfigKey(group, "vinylcontrol_scratching"));
    m_pControlVinylScratching->set(0);
    m_pControlVinylScratching->setButtonMode(ControlPushButton::TOGGLE);
    m_pControlVinylEnabled = new ControlPushButton(ConfigKey(group, "vinylcontrol_enabled"));
    m_pControlVinylEnabled->set(0);
    m_pControlVinylEnabled->setButtonMode(ControlPushButton::TOGGLE);
    m_pControlVinylWantEnabled = new ControlPushButton(ConfigKey(group, "vinylcontrol_wantenabled"));
    m_pControlVinylWantEnabled->set(0);
    m_pControlVinylWantEnabled->setButtonMode(ControlPushButton::TOGGLE);
    m_pControlVinylMode = new ControlPushButton(ConfigKey(group, "vinylcontrol_mode"));
    m_pControlVinylMode->setStates(3);
    m_pControlVinylMode->setButtonMode(ControlPushButton::TOGGLE);
    m_pControlVinylCueing = new ControlPushButton(ConfigKey(group, "vinylcontrol_cueing"));
    m_pControlVinylCueing->setStates(3);
    m_pControlVinylCueing->setButtonMode(ControlPushButton::TOGGLE);
    m_pControlVinylSignalEnabled =
            new ControlPushButton(ConfigKey(group, "vinylcontrol_signal_enabled"));
    m_pControlVinylSignalEnabled->set(1);
    m_pControlVinylSignalEnabled->setButtonMode(ControlPushButton::TOGGLE);

    m_pPlayEnabled = new ControlProxy(group, "play", this);
}

VinylControlControl::~VinylControlControl() {
    // The play proxy is not in this list, as it was given this object as its parent.
    delete m_pControlVinylRate;
    delete m_pControlVinylSignalEnabled;
    delete m_pControlVinylCueing;
    delete m_pControlVinylMode;
    delete m_pControlVinylWantEnabled;
    delete m_pControlVinylEnabled;
    delete m_pControlVinylScratching;
    delete m_pControlVinylSeek;
    delete m_pControlVinylSpeedType;
    delete m_pControlVinylStatus;
}

void VinylControlControl::trackLoaded(TrackPointer pNewTrack) {
    std::lock_guard<std::mutex> locker(m_trackMutex);
    m_pTrack = pNewTrack;
}

void VinylControlControl::notifySeekQueued() {
    // A seek by other means while the record drives the track absolutely:
    // from now on only its movement counts.
    if (m_pControlVinylMode->get() == MODE_ABSOLUTE && m_pPlayEnabled->get() > 0.0 &&
            !m_bSeekRequested.load()) {
        m_pControlVinylMode->set(MODE_RELATIVE);
    }
}

bool VinylControlControl::isEnabled() const {
    return m_pControlVinylEnabled->get() != 0.0;
}

void VinylControlControl::seekExactFromVinyl(double position) {
    // The flag covers just the duration of the call: a notifySeekQueued that arrives meanwhile
    // leaves the absolute mode alone. It has to be lowered again, or later seeks from elsewhere
    // would no longer switch to relative mode.
    m_bSeekRequested.store(true);
    seekExact(position);
    m_bSeekRequested.store(false);
}

void VinylControlControl::slotControlVinylSeek(double fractionalPos) {
    // NaN would pass the range test below and reach the conversions to int, where the result is
    // undefined.
    if (std::isnan(fractionalPos)) {
        return;
    }
    TrackPointer pTrack;
    {
        // The pointer is copied and the lock released before seeking, so trackLoaded is not held
        // up by the cue search, and the rest of the slot works on one track even if another is
        // loaded meanwhile.
        std::lock_guard<std::mutex> locker(m_trackMutex);
        pTrack = m_pTrack;
    }
    if (!pTrack) {
        return;
    }
    const double totalSamples = getSampleOfTrack().total;
    // A fraction of 0.25 in a track of 1000000 samples gives 250000. A negative fraction gives a
    // position before the start.
    const double newPlayPos = std::round(fractionalPos * totalSamples);

    // With vinyl control off the request is a plain seek, whatever the mode and cueing controls
    // say.
    if (m_pControlVinylEnabled->get() <= 0.0) {
        seekExactFromVinyl(newPlayPos);
        return;
    }
    // Any mode other than relative follows the needle to the exact position.
    if (static_cast<int>(m_pControlVinylMode->get()) != MODE_RELATIVE) {
        seekExactFromVinyl(newPlayPos);
        return;
    }
    // Relative mode: a position before the track's start is passed on; a
    // needle drop elsewhere jumps to a cue.
    if (newPlayPos < 0) {
        seekExact(newPlayPos);
        return;
    }
    const int cueing = static_cast<int>(m_pControlVinylCueing->get());
    switch (cueing) {
    case CUEING_OFF:
        // The needle drop is ignored and the track plays on from where it is.
        return;
    case CUEING_ONE_CUE:
        seekExact(pTrack->getCuePoint());
        return;
    case CUEING_HOT_CUES: {
        double nearestPosition = 0;
        // Tells "no cue yet" apart from a distance of 0; without it the starting distance of 0
        // could never be beaten and no cue would be chosen.
        bool found = false;
        int nearestDistance = 0;
        const QList<CuePointer> cuePoints = pTrack->getCuePoints();
        for (const CuePointer& pCue : cuePoints) {
            // Considers only cues of the plain cue type that are assigned to a hot cue; -1 marks
            // one without a number.
            if (pCue->getType() != Cue::kTypeCue || pCue->getHotCue() == -1) {
                continue;
            }
            const int cuePosition = static_cast<int>(pCue->getPosition());
            // For a drop at 50000 with hot cues at 10000 and 80000 the distances are 40000 and
            // 30000, so the jump goes to 80000, even though that lies ahead of the needle.
            const int distance = std::abs(cuePosition - static_cast<int>(newPlayPos));
            // Ties keep the earlier cue of the list.
            if (!found || distance < nearestDistance) {
                found = true;
                nearestDistance = distance;
                nearestPosition = cuePosition;
            }
        }
        // A track without hot cues keeps its play position.
        if (found) {
            seekExactFromVinyl(nearestPosition);
        }
        return;
    }
    default:
        kLogger.warning() << "Invalid vinyl cue setting";
        return;
    }
}
