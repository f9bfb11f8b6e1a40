/*
 * Holds the recording format, WAV or AIFF, and its one option group, the bit depth. Reads and
 * writes of the option go through shared helpers, which get the config, the group list and a key
 * built from the format name. WAV and AIFF therefore remember their bit depths separately.
 */
#include "encoder/encoderwavesettings.h"

#include <QObject>

#include "encoder/encoderfactory.h"
#include "encoder/encodersettingsoptions.h"
#include "util/logger.h"

namespace {
const tarvo::Logger kLogger("EncoderWaveSettings");
} // namespace

const QString EncoderWaveSettings::kBitsGroup = QStringLiteral("BITS");

EncoderWaveSettings::EncoderWaveSettings(
        UserSettingsPointer pConfig, const Encoder::Format& format)
        : m_pConfig(pConfig),
          m_format(format) {
    if (format.internalName != QLatin1String("WAV") &&
            format.internalName != QLatin1String("AIFF")) {
        kLogger.warning().noquote() << "EncoderWaveSettings setup with" << format.internalName
                                    << ". This is an error! Changing it to"
                                    << "WAV";
        // The replacement must happen before any key is built, because keyFor() takes its prefix
        // from m_format.
        m_format = EncoderFactory::getFactory().getFormatFor(QStringLiteral("WAV"));
    }
    // The position of each entry is its option index: 0, 1 and 2 are what
    // EncoderWave::setEncoderSettings() switches on, so both must change together.
    m_radioList.append(OptionsGroup(QObject::tr("Bit depth"),
            kBitsGroup,
            {QObject::tr("16 bits"), QObject::tr("24 bits"), QObject::tr("32 bits float")}));
}

QString EncoderWaveSettings::keyFor(const QString& groupCode) const {
    return m_format.internalName + QLatin1Char('_') + groupCode;
}

void EncoderWaveSettings::setGroupOption(const QString& groupCode, int optionIndex) {
    tarvo::encodersettings::storeGroupOption(
            m_pConfig.data(), m_radioList, keyFor(groupCode), groupCode, optionIndex);
}

int EncoderWaveSettings::getSelectedOption(const QString& groupCode) const {
    return tarvo::encodersettings::selectedOption(
            *m_pConfig, m_radioList, keyFor(groupCode), groupCode);
}
