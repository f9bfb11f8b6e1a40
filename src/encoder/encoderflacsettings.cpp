/*
 * Keeps the FLAC recording choices in the settings store, reading and writing them on each call.
 * Compression levels are checked here against a fixed list, while the bit depth goes through the
 * option group helpers shared with other encoder settings.
 */
#include "encoder/encoderflacsettings.h"

#include <QObject>

#include "encoder/encodersettingsoptions.h"
#include "util/logger.h"

namespace {
const tarvo::Logger kLogger("EncoderFlacSettings");
const char kRecordingGroup[] = "[Recording]";
const char kCompressionKey[] = "FLAC_COMPRESSION";
} // namespace

const QString EncoderFlacSettings::kBitsGroup = QStringLiteral("FLAC_BITS");

EncoderFlacSettings::EncoderFlacSettings(UserSettingsPointer pConfig)
        : m_compressionList({0, 1, 2, 3, 4, 5, 6, 7, 8}),
          m_pConfig(pConfig) {
    // The order counts, as callers name an option by its index: 0 is 16 bits and 1 is 24 bits.
    m_radioList.append(OptionsGroup(QObject::tr("Bit depth"),
            kBitsGroup,
            {QObject::tr("16 bits"), QObject::tr("24 bits")}));
}

void EncoderFlacSettings::setCompression(int compression) {
    // A level such as 9 is logged and dropped, and the stored level stays.
    if (m_compressionList.contains(compression)) {
        m_pConfig->setValue(ConfigKey(kRecordingGroup, kCompressionKey), compression);
    } else {
        kLogger.warning().noquote()
                << "Received a compression value out of range:" << compression;
    }
}

int EncoderFlacSettings::getCompression() const {
    const int value = m_pConfig->getValue(
            ConfigKey(kRecordingGroup, kCompressionKey), kDefaultCompression);
    // The store can hold a level that did not come through setCompression, so it is checked again
    // on reading: a stored 12 gives 5, and the store is not corrected.
    if (!m_compressionList.contains(value)) {
        kLogger.warning().noquote()
                << "Value saved for compression on preferences is out of range" << value
                << ". Returning default compression";
        return kDefaultCompression;
    }
    return value;
}

void EncoderFlacSettings::setGroupOption(const QString& groupCode, int optionIndex) {
    tarvo::encodersettings::storeGroupOption(
            m_pConfig.data(), m_radioList, groupCode, groupCode, optionIndex);
}

int EncoderFlacSettings::getSelectedOption(const QString& groupCode) const {
    return tarvo::encodersettings::selectedOption(
            *m_pConfig, m_radioList, groupCode, groupCode);
}
