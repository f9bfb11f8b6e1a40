/*
 * Reads and writes the bit rate and channel count directly in a broadcast profile, with no copy
 * kept here. The setters let through nothing but rates from a fixed list and leave the profile
 * alone otherwise. The getters work the other way round and replace a stored rate that is not on
 * the list.
 */
#include "encoder/encoderbroadcastsettings.h"

#include "encoder/encodersettingsoptions.h"
#include "util/logger.h"

namespace {
const tarvo::Logger kLogger("EncoderBroadcastSettings");
} // namespace

EncoderBroadcastSettings::EncoderBroadcastSettings(BroadcastProfilePtr profile)
        : m_qualList(tarvo::encodersettings::bitrateQualityValues()),
          m_pProfile(profile) {
}

void EncoderBroadcastSettings::setQualityByValue(int qualityValue) {
    if (m_qualList.contains(qualityValue)) {
        m_pProfile->setBitrate(qualityValue);
    } else {
        kLogger.warning().noquote() << "Invalid qualityValue given to EncoderBroadcastSettings:"
                                    << qualityValue << ". Ignoring it";
    }
}

void EncoderBroadcastSettings::setQualityByIndex(int qualityIndex) {
    if (qualityIndex >= 0 && qualityIndex < m_qualList.size()) {
        m_pProfile->setBitrate(m_qualList.at(qualityIndex));
    } else {
        kLogger.warning().noquote() << "Invalid qualityIndex given to EncoderBroadcastSettings:"
                                    << qualityIndex << ". Ignoring it";
    }
}

int EncoderBroadcastSettings::getQuality() const {
    const int bitrate = m_pProfile->getBitrate();
    if (m_qualList.contains(bitrate)) {
        return bitrate;
    }
    kLogger.warning().noquote() << "Invalid bitrate in EncoderBroadcastSettings" << bitrate
                                << ". Ignoring it and returning default";
    // Just the answer is replaced; the profile keeps its unlisted rate until a setter call
    // succeeds.
    return kDefaultBitrate;
}

int EncoderBroadcastSettings::getQualityIndex() const {
    // Going through getQuality means an unlisted rate gives the position of 128, provided the list
    // holds it, and not -1.
    return m_qualList.indexOf(getQuality());
}

void EncoderBroadcastSettings::setChannelMode(ChannelMode mode) {
    m_pProfile->setChannels(static_cast<int>(mode));
}

EncoderSettings::ChannelMode EncoderBroadcastSettings::getChannelMode() const {
    // A count other than 1 or 2, such as 0, reads as AUTOMATIC.
    switch (m_pProfile->getChannels()) {
    case 1:
        return ChannelMode::MONO;
    case 2:
        return ChannelMode::STEREO;
    default:
        return ChannelMode::AUTOMATIC;
    }
}
