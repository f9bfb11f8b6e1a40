/*
 * Presents a broadcast profile through the common encoder settings interface, with a quality
 * slider that steps through a list of bit rates.
 */
#pragma once

#include "encoder/encodersettings.h"
#include "preferences/broadcastprofile.h"

// Live broadcasting: the bit rate and channel count of a broadcast
// profile.
class EncoderBroadcastSettings : public EncoderSettings {
  public:
    static constexpr int kDefaultBitrate = 128;

    explicit EncoderBroadcastSettings(BroadcastProfilePtr profile);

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
    void setChannelMode(ChannelMode mode) override;
    ChannelMode getChannelMode() const override;

  private:
    // Set in the constructor; a slider index is a position in this list, and rates outside it are
    // refused.
    QList<int> m_qualList;
    // Accepted changes land here at once, with no separate apply step.
    BroadcastProfilePtr m_pProfile;
};
