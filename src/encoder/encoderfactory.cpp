/*
 * Maps a format's internal name to its settings class and its encoder class. The constructor fills
 * the format list once, and the lookups search it or compare names against the same five texts. A
 * new format therefore needs an entry in the list and a branch in both getEncoderSettings and
 * getNewEncoder. Names that match nothing are logged and treated as WAV, so callers get a usable
 * object and not null.
 */
#include "encoder/encoderfactory.h"

#include <QObject>

#include "encoder/encoderflacsettings.h"
#include "encoder/encodermp3.h"
#include "encoder/encodermp3settings.h"
#include "encoder/encodersndfileflac.h"
#include "encoder/encodervorbis.h"
#include "encoder/encodervorbissettings.h"
#include "encoder/encoderwave.h"
#include "encoder/encoderwavesettings.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("EncoderFactory");

// Built before main; the format list never changes afterwards.
EncoderFactory* const s_pFactory = &EncoderFactory::getFactory();

} // namespace

EncoderFactory& EncoderFactory::getFactory() {
    // A function-local static is built on the first call, so s_pFactory above, or an earlier
    // caller, triggers the constructor.
    static EncoderFactory factory;
    return factory;
}

EncoderFactory::EncoderFactory() {
    // Has to stay the first entry: getFormatFor and getRecordingFormat both fall back to whatever
    // stands first.
    m_formats.append(Encoder::Format(QObject::tr("WAV PCM"), QStringLiteral("WAV"), true));
    m_formats.append(Encoder::Format(QObject::tr("AIFF PCM"), QStringLiteral("AIFF"), true));
    m_formats.append(Encoder::Format(QStringLiteral("FLAC"), QStringLiteral("FLAC"), true));
    m_formats.append(Encoder::Format(QStringLiteral("MP3"), QStringLiteral("MP3"), false));
    m_formats.append(Encoder::Format(QObject::tr("OGG Vorbis"), QStringLiteral("OGG"), false));
    // Counts as a use of the constant, which exists for the side effect of its initialiser and is
    // read nowhere else.
    Q_UNUSED(s_pFactory);
}

Encoder::Format EncoderFactory::getFormatFor(const QString& internalName) const {
    for (const auto& format : m_formats) {
        if (format.internalName == internalName) {
            return format;
        }
    }
    kLogger.warning().noquote() << "Format:" << internalName
                                << "not recognized! Returning format"
                                << m_formats.first().internalName;
    return m_formats.first();
}

Encoder::Format EncoderFactory::getRecordingFormat(UserSettingsPointer pConfig) const {
    const QString name = pConfig->getValueString(
            ConfigKey(QStringLiteral("[Recording]"), QStringLiteral("Encoding")));
    // An empty setting is the normal state before a choice is made, so it skips the lookup and its
    // warning.
    return name.isEmpty() ? m_formats.first() : getFormatFor(name);
}

std::shared_ptr<EncoderSettings> EncoderFactory::getEncoderSettings(
        const Encoder::Format& format, UserSettingsPointer pConfig) const {
    const QString& name = format.internalName;
    if (name == QLatin1String("WAV") || name == QLatin1String("AIFF")) {
        // One class serves both formats, so it needs the format to tell WAV from AIFF.
        return std::make_shared<EncoderWaveSettings>(pConfig, format);
    } else if (name == QLatin1String("FLAC")) {
        return std::make_shared<EncoderFlacSettings>(pConfig);
    } else if (name == QLatin1String("MP3")) {
        return std::make_shared<EncoderMp3Settings>(pConfig);
    } else if (name == QLatin1String("OGG")) {
        return std::make_shared<EncoderVorbisSettings>(pConfig);
    }
    kLogger.warning().noquote() << "Unsupported format requested!" << name;
    // The unknown format is passed on as it is, not swapped for the WAV entry.
    return std::make_shared<EncoderWaveSettings>(pConfig, format);
}

std::shared_ptr<Encoder> EncoderFactory::getNewEncoder(const Encoder::Format& format,
        UserSettingsPointer pConfig,
        EncoderCallback* pCallback) const {
    const QString& name = format.internalName;
    std::shared_ptr<Encoder> pEncoder;
    if (name == QLatin1String("WAV") || name == QLatin1String("AIFF")) {
        pEncoder = std::make_shared<EncoderWave>(pCallback);
        // The settings object is a temporary that dies at the end of this statement, so an encoder
        // must copy the values it needs during the call and keep no reference. The same holds for
        // the branches below.
        pEncoder->setEncoderSettings(EncoderWaveSettings(pConfig, format));
    } else if (name == QLatin1String("FLAC")) {
        pEncoder = std::make_shared<EncoderSndfileFlac>(pCallback);
        pEncoder->setEncoderSettings(EncoderFlacSettings(pConfig));
    } else if (name == QLatin1String("MP3")) {
        pEncoder = std::make_shared<EncoderMp3>(pCallback);
        pEncoder->setEncoderSettings(EncoderMp3Settings(pConfig));
    } else if (name == QLatin1String("OGG")) {
        pEncoder = std::make_shared<EncoderVorbis>(pCallback);
        pEncoder->setEncoderSettings(EncoderVorbisSettings(pConfig));
    } else {
        kLogger.warning().noquote() << "Unsupported format requested!" << name;
        pEncoder = std::make_shared<EncoderWave>(pCallback);
        pEncoder->setEncoderSettings(EncoderWaveSettings(pConfig, format));
    }
    // Configured but not started: the caller still has to run initEncoder and check its result.
    return pEncoder;
}
