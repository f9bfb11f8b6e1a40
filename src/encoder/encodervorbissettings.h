#pragma once

#include "encoder/encodersettings.h"
#include "preferences/usersettings.h"

// Ogg Vorbis recording: a nominal bit rate. "[Recording]" "OGG_Quality"
// holds a position in the quality list, or (outside 0..11) a bit rate.
class EncoderVorbisSettings : public EncoderSettings {
  public:
    static constexpr int kDefaultQualityIndex = 6;

    explicit EncoderVorbisSettings(UserSettingsPointer pConfig);

    bool usesQualitySlider() const override {
        return true;
    }
    bool usesCompressionSlider() const override {
        return false;
    }
    bool usesOptionGroups() const override {
        return false;
    }
    QList<int> getQualityValues() const override {
        return m_qualList;
    }
    void setQualityByValue(int qualityValue) override;
    void setQualityByIndex(int qualityIndex) override;
    int getQuality() const override;
    int getQualityIndex() const override;

  private:
    QList<int> m_qualList;
    UserSettingsPointer m_pConfig;
};
