/*
 * Keeps the keys of a track and the key text in its metadata in step: changes made here go through
 * setKeys, which writes both.
 */
#include "track/trackrecord.h"

#include "track/keyfactory.h"
#include "track/keyutils.h"

TrackRecord::TrackRecord(TrackId id)
        : m_id(std::move(id)) {
}

void TrackRecord::setKeys(const Keys& keys) {
    m_metadata.refTrackInfo().setKey(KeyUtils::getGlobalKeyText(keys, KeyUtils::Custom));
    m_keys = keys;
}

QString TrackRecord::getGlobalKeyText() const {
    return KeyUtils::getGlobalKeyText(m_keys, KeyUtils::Custom);
}

bool TrackRecord::updateGlobalKeyText(const QString& keyText,
        tarvo::track::io::key::Source keySource) {
    const Keys keys = KeyFactory::makeBasicKeysFromText(keyText, keySource);
    if (keys.getGlobalKey() != tarvo::track::io::key::INVALID) {
        // Another spelling of the same global key is no change, so the stored keys and text stay
        // untouched.
        if (keys.getGlobalKey() == m_keys.getGlobalKey()) {
            return false;
        }
        setKeys(keys);
        return true;
    }
    setKeys(Keys());
    return true;
}
