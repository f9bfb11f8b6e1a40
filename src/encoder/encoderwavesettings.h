#pragma once

#include "encoder/encoder.h"
#include "encoder/encodersettings.h"
#include "preferences/usersettings.h"

// WAV or AIFF recording: the bit depth, stored under "[Recording]"
// "WAV_BITS" or "AIFF_BITS".
class EncoderWaveSettings : public EncoderSettings {
  public:
    static const QString kBitsGroup; // "BITS"

    // A format other than WAV or AIFF is replaced by WAV, with a warning.
    EncoderWaveSettings(UserSettingsPointer pConfig, const Encoder::Format& format);

    bool usesQualitySlider() const override {
        return false;
    }
    bool usesCompressionSlider() const override {
        return false;
    }
    bool usesOptionGroups() const override {
        return true;
    }
    QList<OptionsGroup> getOptionGroups() const override {
        return m_radioList;
    }
    void setGroupOption(const QString& groupCode, int optionIndex) override;
    int getSelectedOption(const QString& groupCode) const override;

    Encoder::Format getFormat() const {
        return m_format;
    }

  private:
    QString keyFor(const QString& groupCode) const;

    QList<OptionsGroup> m_radioList;
    UserSettingsPointer m_pConfig;
    Encoder::Format m_format;
};
