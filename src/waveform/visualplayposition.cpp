/*
 * Predicts the play position at a given moment from the last one stored. set saves a snapshot of
 * the position together with the timing of the current audio callback, and the readers extrapolate
 * from it by the time passed less the delay to the output. The callback timing is common to all
 * instances and is copied by set, so it has to be stored before set is called. Instances are
 * shared per group through a registry of weak pointers.
 */
#include "waveform/visualplayposition.h"

#include "control/controlproxy.h"
#include "util/performancetimer.h"
#include "waveform/vsyncthread.h"

namespace {

std::atomic<double> s_callbackEntryToDacSecs{0.0};
std::atomic<qint64> s_callbackEntryTicks{0};

} // namespace

QMap<QString, QWeakPointer<VisualPlayPosition>> VisualPlayPosition::s_listVisualPlayPosition;

VisualPlayPosition::VisualPlayPosition(const QString& key)
        : m_data(PlayPositionSnapshot{0, 0, 0.0, 0.0, 0.0, 0.0}),
          m_audioBufferMicros(0),
          m_valid(false),
          m_key(key) {
    m_audioBufferSize = new ControlProxy("[Master]", "audio_buffer_size", this);
    // A direct connection runs the slot in the thread that changes the control, hence the atomic
    // buffer size.
    m_audioBufferSize->connectValueChanged(
            this, &VisualPlayPosition::slotAudioBufferSizeChanged, Qt::DirectConnection);
    // Milliseconds become microseconds, so 20 is stored as 20000.
    m_audioBufferMicros.store(static_cast<int>(m_audioBufferSize->get() * 1000));
}

VisualPlayPosition::~VisualPlayPosition() {
    // Another instance may already hold the group when this one outlived
    // its registry entry.
    auto it = s_listVisualPlayPosition.find(m_key);
    // The last strong reference is gone by now, so this instance's own entry reads as null. A live
    // entry belongs to a newer instance and must stay.
    if (it != s_listVisualPlayPosition.end() && it.value().isNull()) {
        s_listVisualPlayPosition.erase(it);
    }
}

// static
QSharedPointer<VisualPlayPosition> VisualPlayPosition::getVisualPlayPosition(
        const QString& group) {
    // Null both for an unknown group and for one whose instance has gone; either way a new one is
    // made. The map has no lock of its own.
    QSharedPointer<VisualPlayPosition> vpp = s_listVisualPlayPosition.value(group);
    if (vpp.isNull()) {
        vpp = QSharedPointer<VisualPlayPosition>(new VisualPlayPosition(group));
        s_listVisualPlayPosition.insert(group, vpp);
    }
    return vpp;
}

void VisualPlayPosition::set(
        double playPos, double rate, double positionStep, double slipPosition) {
    PlayPositionSnapshot data;
    data.referenceTicks = s_callbackEntryTicks.load(std::memory_order_relaxed);
    data.callbackEntryToDacMicros = static_cast<int>(
            s_callbackEntryToDacSecs.load(std::memory_order_relaxed) * 1000000.0);
    data.playPos = playPos;
    data.rate = rate;
    data.positionStep = positionStep;
    data.slipPosition = slipPosition;
    m_data.setValue(data);
    // Set after the snapshot with release order, so a reader that sees true also sees a stored
    // snapshot.
    m_valid.store(true, std::memory_order_release);
}

void VisualPlayPosition::setInvalid() {
    m_valid.store(false, std::memory_order_release);
}

double VisualPlayPosition::extrapolate(const PlayPositionSnapshot& data, int offsetMicros) const {
    const int bufferMicros = m_audioBufferMicros.load(std::memory_order_relaxed);
    if (bufferMicros <= 0) {
        // No buffer size known yet: nothing to extrapolate by.
        return data.playPos;
    }
    // At most two buffers ahead: with 20000 microseconds per buffer, an offset of 90000 becomes
    // 40000, so the position stops advancing when no new snapshot arrives.
    if (2 * bufferMicros < offsetMicros) {
        offsetMicros = 2 * bufferMicros;
    }
    // positionStep is the advance per buffer at rate 1: an offset of 30000 with a buffer of 20000
    // and a step of 0.001 adds 0.0015.
    return data.playPos +
            static_cast<double>(offsetMicros) * data.positionStep * data.rate / bufferMicros;
}

double VisualPlayPosition::getAtNextVSync(VSyncThread* pVSyncThread) {
    if (!m_valid.load(std::memory_order_acquire)) {
        return -1.0;
    }
    const PlayPositionSnapshot data = m_data.getValue();
    const int syncMicros = pVSyncThread->fromTicksToNextSyncMicros(data.referenceTicks);
    // A sync 15000 microseconds after the callback entry with an output delay of 5000 extrapolates
    // by 10000.
    return extrapolate(data, syncMicros - data.callbackEntryToDacMicros);
}

void VisualPlayPosition::getPlaySlipAt(
        int fromNowMicros, double* pPlayPosition, double* pSlipPosition) {
    if (!m_valid.load(std::memory_order_acquire)) {
        // Both outputs stay untouched, so the caller must initialise them.
        return;
    }
    const PlayPositionSnapshot data = m_data.getValue();
    // The ticks are nanoseconds, divided down to microseconds. Only the play position is
    // extrapolated; the slip position is returned as stored.
    const int elapsedMicros =
            static_cast<int>((PerformanceTimer::now() - data.referenceTicks) / 1000);
    *pPlayPosition = extrapolate(
            data, elapsedMicros - data.callbackEntryToDacMicros - fromNowMicros);
    *pSlipPosition = data.slipPosition;
}

double VisualPlayPosition::getEnginePlayPos() {
    if (!m_valid.load(std::memory_order_acquire)) {
        return -1.0;
    }
    // The position as last stored, without extrapolation.
    return m_data.getValue().playPos;
}

void VisualPlayPosition::slotAudioBufferSizeChanged(double sizeMs) {
    m_audioBufferMicros.store(static_cast<int>(sizeMs * 1000), std::memory_order_relaxed);
}

// static
void VisualPlayPosition::setCallbackEntryToDacSecs(double secs, const PerformanceTimer& time) {
    // The counter value at which the timer was restarted: now minus the
    // span since then.
    s_callbackEntryTicks.store(PerformanceTimer::now() - time.elapsed().toIntegerNanos(),
            std::memory_order_relaxed);
    s_callbackEntryToDacSecs.store(secs, std::memory_order_relaxed);
}

// static
double VisualPlayPosition::callbackEntryToDacSecs() {
    return s_callbackEntryToDacSecs.load(std::memory_order_relaxed);
}

// static
qint64 VisualPlayPosition::callbackEntryTicks() {
    return s_callbackEntryTicks.load(std::memory_order_relaxed);
}
