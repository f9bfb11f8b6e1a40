#include "mixer/playerinfo.h"


PlayerInfo& PlayerInfo::instance() {
    static PlayerInfo s_instance;
    return s_instance;
}

void PlayerInfo::setTrackInfo(const QString& group, const TrackPointer& pTrack) {
    TrackPointer pOld;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        pOld = m_loadedTrackMap.value(group);
        if (pTrack) {
            m_loadedTrackMap.insert(group, pTrack);
        } else {
            m_loadedTrackMap.remove(group);
        }
    }
    if (pOld) {
        emit trackUnloaded(group, pOld);
    }
    emit trackLoaded(group, pTrack);
}

TrackPointer PlayerInfo::getTrackInfo(const QString& group) const {
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_loadedTrackMap.value(group);
}

bool PlayerInfo::isTrackLoaded(const TrackPointer& pTrack) const {
    if (!pTrack) {
        return false;
    }
    std::lock_guard<std::mutex> locker(m_mutex);
    for (const TrackPointer& pLoaded : m_loadedTrackMap) {
        if (pLoaded == pTrack) {
            return true;
        }
    }
    return false;
}
