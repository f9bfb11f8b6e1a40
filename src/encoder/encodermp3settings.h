#pragma once

#include "encoder/encodersettings.h"
#include "preferences/usersettings.h"

// MP3 recording: a bit rate from the quality slider and the bit-rate mode
// (CBR, ABR, VBR), both stored under "[Recording]".
class EncoderMp3Settings : public EncoderSettings {
  public:
    static const QString kBitrateModeGroup; // "MP3_VBR_MODE"
    static constexpr int kDefaultQualityIndex = 6;

    explicit EncoderMp3Settings(UserSettingsPointer pConfig);

    bool usesQualitySlider() const override {
        return true;
    }
    bool usesCompressionSlider() const override {
        return false;
    }
    bool usesOptionGroups() const override {
        return true;
    }
    QList<int> getQualityValues() const override {
        return m_qualList;
    }
    // The VBR qualities the recording page shows while VBR is chosen.
    QList<int> getVbrQualityValues() const {
        return m_qualVbrList;
    }
    void setQualityByValue(int qualityValue) override;
    void setQualityByIndex(int qualityIndex) override;
    int getQuality() const override;
    int getQualityIndex() const override;
    QList<OptionsGroup> getOptionGroups() const override {
        return m_radioList;
    }
    void setGroupOption(const QString& groupCode, int optionIndex) override;
    int getSelectedOption(const QString& groupCode) const override;

  private:
    QList<OptionsGroup> m_radioList;
    QList<int> m_qualList;
    QList<int> m_qualVbrList;
    UserSettingsPointer m_pConfig;
};
