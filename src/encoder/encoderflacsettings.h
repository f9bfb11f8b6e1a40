/*
 * Describes to the preferences which controls FLAC offers, a compression slider and one group of
 * radio options but no quality slider, and carries the chosen values to and from the settings
 * store.
 */
#pragma once

#include "encoder/encodersettings.h"
#include "preferences/usersettings.h"

// FLAC recording: the bit depth ("FLAC_BITS") and the compression level
// 0 .. 8 ("FLAC_COMPRESSION"), under "[Recording]".
class EncoderFlacSettings : public EncoderSettings {
  public:
    static const QString kBitsGroup; // "FLAC_BITS"
    static constexpr int kDefaultCompression = 5;

    explicit EncoderFlacSettings(UserSettingsPointer pConfig);

    bool usesQualitySlider() const override {
        return false;
    }
    bool usesCompressionSlider() const override {
        return true;
    }
    bool usesOptionGroups() const override {
        return true;
    }
    QList<int> getCompressionValues() const override {
        return m_compressionList;
    }
    void setCompression(int compression) override;
    // The result is within 0 to 8 whatever the store holds.
    int getCompression() const override;
    QList<OptionsGroup> getOptionGroups() const override {
        return m_radioList;
    }
    void setGroupOption(const QString& groupCode, int optionIndex) override;
    int getSelectedOption(const QString& groupCode) const override;

  private:
    // The choices on offer, not the current selection, which is looked up through m_pConfig.
    QList<OptionsGroup> m_radioList;
    QList<int> m_compressionList;
    UserSettingsPointer m_pConfig;
};
