#pragma once

#include <QDomElement>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstdint>

// The device channels a path occupies: the first channel (from 0) and how
// many.
class ChannelGroup {
  public:
    ChannelGroup(unsigned char channelBase = 0, unsigned char channels = 0)
            : m_channelBase(channelBase),
              m_channels(channels) {
    }

    unsigned char getChannelBase() const {
        return m_channelBase;
    }
    unsigned char getChannelCount() const {
        return m_channels;
    }

    bool operator==(const ChannelGroup& other) const {
        return m_channelBase == other.m_channelBase && m_channels == other.m_channels;
    }

  private:
    unsigned char m_channelBase;
    unsigned char m_channels;
};

// One stream between the engine and a sound device: which engine endpoint,
// which one of its kind (index) and which device channels. Copied by value.
class AudioPath {
  public:
    enum AudioPathType : int32_t {
        MASTER = 0,
        HEADPHONES = 1,
        BOOTH = 2,
        BUS = 3,
        DECK = 4,
        VINYLCONTROL = 5,
        MICROPHONE = 6,
        AUXILIARY = 7,
        RECORD_BROADCAST = 8,
        INVALID = 9,
    };

    // The index of a bus path is the crossfader side.
    enum BusIndex {
        BUS_LEFT = 0,
        BUS_CENTER = 1,
        BUS_RIGHT = 2,
    };

    AudioPathType getType() const {
        return m_type;
    }
    ChannelGroup getChannelGroup() const {
        return m_channelGroup;
    }
    unsigned char getIndex() const {
        return m_index;
    }

    // Equal type and index; the channels are not compared.
    bool operator==(const AudioPath& other) const {
        return m_type == other.m_type && m_index == other.m_index;
    }
    bool operator!=(const AudioPath& other) const {
        return !(*this == other);
    }

    // The fixed, untranslated text of a type (the "type" attribute of the
    // configuration file), or "Unknown path type %1".
    static QString getTypeName(AudioPathType type);
    // The translated display name, with the index for indexed types.
    static QString getTrName(AudioPathType type, unsigned char index);
    // Bus, Deck, Vinyl Control, Microphone and Auxiliary carry an index.
    static bool isIndexed(AudioPathType type);
    static unsigned char channelsNeededForType(AudioPathType type);
    static unsigned char maxChannelsForType(AudioPathType type);

    virtual void setType(AudioPathType type) = 0;

  protected:
    AudioPath(unsigned char channelBase, unsigned char channels);
    AudioPath(const AudioPath&) = default;
    AudioPath& operator=(const AudioPath&) = default;
    ~AudioPath() = default;

    // Stores the index only when the requested type is indexed; a type
    // that the class refuses still keeps the index it was asked for.
    void initialize(AudioPathType requestedType, unsigned char index);
    QDomElement writeXml(QDomElement element, const QString& tagName) const;

    AudioPathType m_type;
    ChannelGroup m_channelGroup;
    unsigned char m_index;
};

// Type shifted left by 8 bits, OR the index.
inline uint qHash(const AudioPath& path, uint seed = 0) {
    return (static_cast<uint>(path.getType()) << 8 | path.getIndex()) ^ seed;
}

// A path from the engine to a device.
class AudioOutput : public AudioPath {
  public:
    AudioOutput(AudioPathType type = INVALID,
            unsigned char channelBase = 0,
            unsigned char channels = 0,
            unsigned char index = 0);
    void setType(AudioPathType type) override;
    virtual ~AudioOutput() = default;
    AudioOutput(const AudioOutput&) = default;
    AudioOutput& operator=(const AudioOutput&) = default;

    // Master, Booth, Headphones, Bus, Deck, Record/Broadcast.
    static QList<AudioPathType> getSupportedTypes();
    // Renames the element to "output" and sets its attributes.
    QDomElement toXML(QDomElement element) const;
};

// A path from a device into the engine.
class AudioInput : public AudioPath {
  public:
    AudioInput(AudioPathType type = INVALID,
            unsigned char channelBase = 0,
            unsigned char channels = 0,
            unsigned char index = 0);
    void setType(AudioPathType type) override;
    virtual ~AudioInput() = default;
    AudioInput(const AudioInput&) = default;
    AudioInput& operator=(const AudioInput&) = default;

    // Vinyl Control, Auxiliary, Microphone, Record/Broadcast.
    static QList<AudioPathType> getSupportedTypes();
    // Renames the element to "input" and sets its attributes.
    QDomElement toXML(QDomElement element) const;
};
