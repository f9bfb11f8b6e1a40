#pragma once

#include <QList>
#include <QString>

// For one output format: the choices the user has (quality values,
// compression levels, option groups) and where the chosen values live.
// Holds no copy of the choice: every read goes to the store or profile.
class EncoderSettings {
  public:
    enum class ChannelMode : int {
        AUTOMATIC = 0,
        MONO = 1,
        STEREO = 2,
    };

    // Mutually exclusive options; one is chosen by its position.
    class OptionsGroup {
      public:
        OptionsGroup() = default;
        OptionsGroup(const QString& name, const QString& code, const QList<QString>& names)
                : groupName(name),
                  groupCode(code),
                  controlNames(names) {
        }
        QString groupName;          // translated label
        QString groupCode;          // the settings key or its suffix
        QList<QString> controlNames; // translated button texts
    };

    virtual ~EncoderSettings() = default;

    virtual bool usesQualitySlider() const = 0;
    virtual bool usesCompressionSlider() const = 0;
    virtual bool usesOptionGroups() const = 0;

    virtual QList<int> getQualityValues() const {
        return QList<int>();
    }
    virtual void setQualityByValue(int qualityValue) {
        Q_UNUSED(qualityValue);
    }
    virtual void setQualityByIndex(int qualityIndex) {
        Q_UNUSED(qualityIndex);
    }
    virtual int getQuality() const {
        return 0;
    }
    virtual int getQualityIndex() const {
        return 0;
    }

    virtual QList<int> getCompressionValues() const {
        return QList<int>();
    }
    virtual void setCompression(int compression) {
        Q_UNUSED(compression);
    }
    virtual int getCompression() const {
        return 0;
    }

    virtual QList<OptionsGroup> getOptionGroups() const {
        return QList<OptionsGroup>();
    }
    virtual void setGroupOption(const QString& groupCode, int optionIndex) {
        Q_UNUSED(groupCode);
        Q_UNUSED(optionIndex);
    }
    virtual int getSelectedOption(const QString& groupCode) const {
        Q_UNUSED(groupCode);
        return 0;
    }

    virtual void setChannelMode(ChannelMode mode) {
        Q_UNUSED(mode);
    }
    virtual ChannelMode getChannelMode() const {
        return ChannelMode::AUTOMATIC;
    }
};
