/*
 * Keeps the MP3 quality and the bit-rate mode as positions in lists that the constructor fills,
 * not as kbit/s or names. Both quality setters check their argument before storing it, and
 * getQualityIndex checks again on reading, since the store may hold a value they did not write.
 * Group options go through the shared helpers in encodersettings, which do their own checks and
 * logging.
 */
#include "encoder/encodermp3settings.h"

#include <QObject>

#include "encoder/encodersettingsoptions.h"
#include "util/logger.h"

namespace {
const tarvo::Logger kLogger("EncoderMp3Settings");
const char kRecordingGroup[] = "[Recording]";
const char kQualityKey[] = "MP3_Quality";
} // namespace

const QString EncoderMp3Settings::kBitrateModeGroup = QStringLiteral("MP3_VBR_MODE");

EncoderMp3Settings::EncoderMp3Settings(UserSettingsPointer pConfig)
        : m_qualList(tarvo::encodersettings::bitrateQualityValues()),
          m_qualVbrList({55, 65, 75, 85, 110, 120, 140, 160, 190, 200, 240, 260}),
          m_pConfig(pConfig) {
    // The position in this list is what gets stored: 0 CBR, 1 ABR, 2 VBR. Reordering the names
    // would change the meaning of saved settings.
    m_radioList.append(OptionsGroup(QObject::tr("Bitrate Mode"),
            kBitrateModeGroup,
            {QObject::tr("CBR"), QObject::tr("ABR"), QObject::tr("VBR")}));
}

// Takes only exact members of the list: 128 stores index 6, while 100 logs a warning and leaves
// the stored index alone.
void EncoderMp3Settings::setQualityByValue(int qualityValue) {
    const int index = m_qualList.indexOf(qualityValue);
    if (index >= 0) {
        m_pConfig->setValue(ConfigKey(kRecordingGroup, kQualityKey), index);
    } else {
        kLogger.warning().noquote() << "Invalid qualityValue given to EncoderMp3Settings:"
                                    << qualityValue << ". Ignoring it";
    }
}

void EncoderMp3Settings::setQualityByIndex(int qualityIndex) {
    if (qualityIndex >= 0 && qualityIndex < m_qualList.size()) {
        m_pConfig->setValue(ConfigKey(kRecordingGroup, kQualityKey), qualityIndex);
    } else {
        kLogger.warning().noquote() << "Invalid qualityIndex given to EncoderMp3Settings:"
                                    << qualityIndex << ". Ignoring it";
    }
}

// at() needs a valid position, which getQualityIndex guarantees by falling back to the default;
// index 6 gives 128.
int EncoderMp3Settings::getQuality() const {
    return m_qualList.at(getQualityIndex());
}

int EncoderMp3Settings::getQualityIndex() const {
    const int index = m_pConfig->getValue(
            ConfigKey(kRecordingGroup, kQualityKey), kDefaultQualityIndex);
    // With twelve rates, a stored 12 is already out of range. The default is returned, but the
    // stored value is not corrected, so the warning comes back on the next read.
    if (index < 0 || index >= m_qualList.size()) {
        kLogger.warning().noquote()
                << "Invalid qualityIndex in EncoderMp3Settings" << index << "(Max is:"
                << m_qualList.size() << "). Ignoring it"
                << "and returning default, which is:" << kDefaultQualityIndex;
        return kDefaultQualityIndex;
    }
    return index;
}

void EncoderMp3Settings::setGroupOption(const QString& groupCode, int optionIndex) {
    // The key is fixed; groupCode only picks the group whose number of options bounds the index.
    tarvo::encodersettings::storeGroupOption(
            m_pConfig.data(), m_radioList, kBitrateModeGroup, groupCode, optionIndex);
}

int EncoderMp3Settings::getSelectedOption(const QString& groupCode) const {
    return tarvo::encodersettings::selectedOption(
            *m_pConfig, m_radioList, kBitrateModeGroup, groupCode);
}
