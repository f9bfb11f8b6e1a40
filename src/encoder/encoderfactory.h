#pragma once

#include <QList>
#include <memory>

#include "encoder/encoder.h"
#include "preferences/usersettings.h"

class EncoderCallback;
class EncoderSettings;

// The process-wide list of recording and streaming formats, and the maker
// of their encoders and settings objects. The list is built during static
// initialisation and read-only afterwards, so any thread may read it.
class EncoderFactory {
  public:
    static EncoderFactory& getFactory();

    // WAV, AIFF, FLAC, MP3, OGG; the first is every lookup's fallback.
    const QList<Encoder::Format>& getFormats() const {
        return m_formats;
    }
    // Exact, case-sensitive match on the internal name; unknown names warn
    // and give WAV.
    Encoder::Format getFormatFor(const QString& internalName) const;
    // The recording format of the settings ("[Recording]" "Encoding"); the
    // first format while none has been chosen.
    Encoder::Format getRecordingFormat(UserSettingsPointer pConfig) const;

    std::shared_ptr<EncoderSettings> getEncoderSettings(
            const Encoder::Format& format, UserSettingsPointer pConfig) const;
    // Configured from the settings store; writes to pCallback, which must
    // outlive it.
    std::shared_ptr<Encoder> getNewEncoder(const Encoder::Format& format,
            UserSettingsPointer pConfig,
            EncoderCallback* pCallback) const;

  private:
    EncoderFactory();

    QList<Encoder::Format> m_formats;
};
