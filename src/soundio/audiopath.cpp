/*
 * Describes audio streams by endpoint type, index and device channels, names the types and writes
 * paths as XML. An input or output stores its channels through the base constructor and then calls
 * initialize(), which goes through the subclass's setType() so that a type outside its supported
 * list becomes INVALID. The fixed names go into the XML, while the translated ones are a separate
 * set for display.
 */
#include "soundio/audiopath.h"

#include <QCoreApplication>

namespace {

// The texts share one translation context; a text without a translation comes back unchanged.
QString trPath(const char* text) {
    return QCoreApplication::translate("AudioPath", text);
}

} // namespace

// The type stays INVALID until the subclass constructor calls initialize(): setType() is pure
// virtual here and cannot be dispatched to the subclass while the base is being built.
AudioPath::AudioPath(unsigned char channelBase, unsigned char channels)
        : m_type(INVALID),
          m_channelGroup(channelBase, channels),
          m_index(0) {
}

// Tests the requested type, not the stored one. An output asked for MICROPHONE with index 2 ends
// up INVALID with index 2, while MASTER with index 2 gets index 0, so that all master paths
// compare equal.
void AudioPath::initialize(AudioPathType requestedType, unsigned char index) {
    setType(requestedType);
    m_index = isIndexed(requestedType) ? index : 0;
}

// static
QString AudioPath::getTypeName(AudioPathType type) {
    switch (type) {
    case MASTER:
        return QStringLiteral("Master");
    case HEADPHONES:
        return QStringLiteral("Headphones");
    case BOOTH:
        return QStringLiteral("Booth");
    case BUS:
        return QStringLiteral("Bus");
    case DECK:
        return QStringLiteral("Deck");
    case VINYLCONTROL:
        return QStringLiteral("Vinyl Control");
    case MICROPHONE:
        return QStringLiteral("Microphone");
    case AUXILIARY:
        return QStringLiteral("Auxiliary");
    case RECORD_BROADCAST:
        return QStringLiteral("Record/Broadcast");
    case INVALID:
        return QStringLiteral("Invalid");
    }
    // Reached by numbers cast to the enum from outside its list: 12 gives "Unknown path type 12".
    return QStringLiteral("Unknown path type %1").arg(static_cast<int>(type));
}

// static
QString AudioPath::getTrName(AudioPathType type, unsigned char index) {
    switch (type) {
    case MASTER:
        return trPath("Master");
    case HEADPHONES:
        return trPath("Headphones");
    case BOOTH:
        return trPath("Booth");
    case RECORD_BROADCAST:
        return trPath("Record/Broadcast");
    case INVALID:
        return trPath("Invalid");
    case BUS:
        // Each inner case returns, the default included, so control cannot run on into the DECK
        // case.
        switch (index) {
        case BUS_LEFT:
            return trPath("Left Bus");
        case BUS_CENTER:
            return trPath("Center Bus");
        case BUS_RIGHT:
            return trPath("Right Bus");
        default:
            return trPath("Invalid Bus");
        }
    case DECK:
        // Indexes count from 0 but are shown from 1: index 0 reads "Deck 1". The sum is an int, so
        // 255 becomes 256 and does not wrap.
        return QStringLiteral("%1 %2").arg(trPath("Deck"), QString::number(index + 1));
    case VINYLCONTROL:
        return QStringLiteral("%1 %2").arg(trPath("Vinyl Control"), QString::number(index + 1));
    case MICROPHONE:
        return QStringLiteral("%1 %2").arg(trPath("Microphone"), QString::number(index + 1));
    case AUXILIARY:
        return QStringLiteral("%1 %2").arg(trPath("Auxiliary"), QString::number(index + 1));
    }
    return trPath("Unknown path type %1").arg(static_cast<int>(type));
}

// static
bool AudioPath::isIndexed(AudioPathType type) {
    switch (type) {
    case BUS:
    case DECK:
    case VINYLCONTROL:
    case MICROPHONE:
    case AUXILIARY:
        return true;
    default:
        return false;
    }
}

// static
unsigned char AudioPath::channelsNeededForType(AudioPathType type) {
    // The lower bound to maxChannelsForType(): a deck may take one or two channels, vinyl control
    // exactly two.
    return type == VINYLCONTROL ? 2 : 1;
}

// static
unsigned char AudioPath::maxChannelsForType(AudioPathType type) {
    Q_UNUSED(type);
    return 2;
}

// QDomElement is a handle to a shared node, so the caller's element changes although it is passed
// by value. An output for DECK with channel base 2, two channels and index 1 is written with type
// "Deck", index 1, channel 2 and channel_count 2.
QDomElement AudioPath::writeXml(QDomElement element, const QString& tagName) const {
    element.setTagName(tagName);
    element.setAttribute(QStringLiteral("type"), getTypeName(m_type));
    element.setAttribute(QStringLiteral("index"), static_cast<int>(m_index));
    element.setAttribute(QStringLiteral("channel"),
            static_cast<int>(m_channelGroup.getChannelBase()));
    element.setAttribute(QStringLiteral("channel_count"),
            static_cast<int>(m_channelGroup.getChannelCount()));
    return element;
}

AudioOutput::AudioOutput(AudioPathType type,
        unsigned char channelBase,
        unsigned char channels,
        unsigned char index)
        : AudioPath(channelBase, channels) {
    initialize(type, index);
}

// Replaces the type alone; index and channels stay as they were.
void AudioOutput::setType(AudioPathType type) {
    m_type = getSupportedTypes().contains(type) ? type : INVALID;
}

// static
QList<AudioPath::AudioPathType> AudioOutput::getSupportedTypes() {
    return {MASTER, BOOTH, HEADPHONES, BUS, DECK, RECORD_BROADCAST};
}

QDomElement AudioOutput::toXML(QDomElement element) const {
    return writeXml(element, QStringLiteral("output"));
}

AudioInput::AudioInput(AudioPathType type,
        unsigned char channelBase,
        unsigned char channels,
        unsigned char index)
        : AudioPath(channelBase, channels) {
    initialize(type, index);
}

// DECK, valid for an output, becomes INVALID here; RECORD_BROADCAST is accepted in both
// directions.
void AudioInput::setType(AudioPathType type) {
    m_type = getSupportedTypes().contains(type) ? type : INVALID;
}

// static
QList<AudioPath::AudioPathType> AudioInput::getSupportedTypes() {
    return {VINYLCONTROL, AUXILIARY, MICROPHONE, RECORD_BROADCAST};
}

QDomElement AudioInput::toXML(QDomElement element) const {
    return writeXml(element, QStringLiteral("input"));
}
