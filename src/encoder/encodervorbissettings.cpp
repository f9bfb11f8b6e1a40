/*
 * Keeps the Ogg Vorbis recording quality in a single config entry that can hold either a position
 * in the quality list or a raw bit rate. The setters write that entry and the getters read it
 * again on each call, so no copy can go stale. A range test against the list decides which of the
 * two a stored number is.
 */
#include "encoder/encodervorbissettings.h"

#include "encoder/encodersettingsoptions.h"
#include "util/logger.h"

namespace {
const tarvo::Logger kLogger("EncoderVorbisSettings");
const char kRecordingGroup[] = "[Recording]";
const char kQualityKey[] = "OGG_Quality";
} // namespace

EncoderVorbisSettings::EncoderVorbisSettings(UserSettingsPointer pConfig)
        : m_qualList(tarvo::encodersettings::bitrateQualityValues()),
          m_pConfig(pConfig) {
}

void EncoderVorbisSettings::setQualityByValue(int qualityValue) {
    const int index = m_qualList.indexOf(qualityValue);
    // An unlisted value is kept as a bit rate.
    m_pConfig->setValue(ConfigKey(kRecordingGroup, kQualityKey),
            index >= 0 ? index : qualityValue);
}

void EncoderVorbisSettings::setQualityByIndex(int qualityIndex) {
    if (qualityIndex >= 0 && qualityIndex < m_qualList.size()) {
        m_pConfig->setValue(ConfigKey(kRecordingGroup, kQualityKey), qualityIndex);
    } else {
        kLogger.warning().noquote() << "Invalid qualityIndex given to EncoderVorbisSettings:"
                                    << qualityIndex << ". Ignoring it";
    }
}

int EncoderVorbisSettings::getQuality() const {
    const int value = m_pConfig->getValue(
            ConfigKey(kRecordingGroup, kQualityKey), kDefaultQualityIndex);
    // A stored 6 gives the list entry at position 6, while a stored 500 lies past the list and is
    // returned below as the rate itself.
    if (value >= 0 && value < m_qualList.size()) {
        return m_qualList.at(value);
    }
    return value;
}

int EncoderVorbisSettings::getQualityIndex() const {
    const int value = m_pConfig->getValue(
            ConfigKey(kRecordingGroup, kQualityKey), kDefaultQualityIndex);
    if (value >= 0 && value < m_qualList.size()) {
        return value;
    }
    // A stored bit rate has no list position, so the default index is returned, although
    // getQuality() still reports the rate.
    kLogger.warning().noquote()
            << "Invalid qualityIndex in EncoderVorbisSettings" << value << "(Max is:"
            << m_qualList.size() << ") . Ignoring it and"
            << "returning default which is" << kDefaultQualityIndex;
    return kDefaultQualityIndex;
}
