/*
 * Holds one cue's values behind a mutex and announces changes to them. Getters return copies made
 * under the lock; the setters that signal a change store the value, set the dirty flag, release
 * the lock and then emit updated(). The setters meant for storage stay silent. When the last
 * CuePointer to a cue goes, its deleter picks between deferred and immediate deletion.
 */
#include "track/cue.h"

#include <QThread>

#include <mutex>

const QColor Cue::kDefaultColor = QColor(0xFF, 0x00, 0x00);

Cue::Cue(TrackId trackId)
        : m_bDirty(false),
          m_iId(-1),
          m_trackId(trackId),
          m_iType(kTypeInvalid),
          m_samplePosition(-1.0),
          m_length(0.0),
          m_iHotCue(-1),
          m_color(kDefaultColor) {
}

// Nothing is checked or converted, so a type number outside the known constants is kept as it is.
Cue::Cue(int id, TrackId trackId, int type, double position, double length,
        int hotCue, const QString& label, const QColor& color)
        : m_bDirty(false),
          m_iId(id),
          m_trackId(trackId),
          m_iType(type),
          m_samplePosition(position),
          m_length(length),
          m_iHotCue(hotCue),
          m_label(label),
          m_color(color) {
}

int Cue::getId() const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_iId;
}

TrackId Cue::getTrackId() const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_trackId;
}

int Cue::getType() const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_iType;
}

double Cue::getPosition() const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_samplePosition;
}

double Cue::getLength() const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_length;
}

int Cue::getHotCue() const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_iHotCue;
}

QString Cue::getLabel() const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_label;
}

QColor Cue::getColor() const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_color;
}

bool Cue::isDirty() const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_bDirty;
}

void Cue::setId(int id) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_iId = id;
    // Set under the same lock as the value, so no other thread sees the new value with the old
    // flag.
    m_bDirty = true;
    // std::mutex is not recursive: a directly connected receiver that calls a getter would
    // deadlock if the lock were still held during the emit. The other signalling setters unlock
    // for the same reason.
    lock.unlock();
    emit updated();
}

void Cue::setTrackId(TrackId trackId) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_trackId = trackId;
    m_bDirty = true;
    lock.unlock();
    emit updated();
}

// Also marks the cue dirty, so a save that assigns ids has to call setDirty(false) after this, not
// before.
void Cue::setStoredId(int id) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_iId = id;
    m_bDirty = true;
}

void Cue::setStoredTrackId(TrackId trackId) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_trackId = trackId;
    m_bDirty = true;
}

void Cue::setType(int type) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_iType = type;
    m_bDirty = true;
    lock.unlock();
    emit updated();
}

void Cue::setPosition(double samplePosition) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_samplePosition = samplePosition;
    m_bDirty = true;
    lock.unlock();
    emit updated();
}

void Cue::setLength(double length) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_length = length;
    m_bDirty = true;
    lock.unlock();
    emit updated();
}

void Cue::setHotCue(int hotCue) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_iHotCue = hotCue;
    m_bDirty = true;
    lock.unlock();
    emit updated();
}

void Cue::setLabel(const QString& label) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_label = label;
    m_bDirty = true;
    lock.unlock();
    emit updated();
}

void Cue::setDirty(bool dirty) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_bDirty = dirty;
}

void CuePointer::deleteLater(Cue* pCue) {
    // A shared_ptr built from a null pointer with a deleter still calls that deleter, so null can
    // arrive here.
    if (!pCue) {
        return;
    }
    // A thread that has ended runs no event loop again: a deferred delete
    // posted to it would never run. Nothing can be queued for such a cue.
    const QThread* pThread = pCue->thread();
    // A cue without a thread has no event loop to delete it either.
    if (!pThread || pThread->isFinished()) {
        delete pCue;
        return;
    }
    // Called on whichever thread dropped the last owner; the delete itself takes place in the
    // cue's thread.
    pCue->deleteLater();
}
