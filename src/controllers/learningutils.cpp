/*
 * Collects statistics over the captured messages, once for the whole run and once per control
 * byte, then tests them against a chain of rules for buttons, knobs and 14-bit controls. The rules
 * run in a fixed order and the first match decides, so moving one can change the result for runs
 * that fit several. A run that fits none falls back to the key of its first message. Nothing is
 * kept between calls; apart from debug output, the one outside lookup asks whether the target has
 * a reset control.
 */
#include "controllers/learningutils.h"

#include <QDebug>
#include <QMap>
#include <QSet>

#include <cstdlib>

#include "control/controlobject.h"

namespace {

// Statistics over a sequence of messages.
struct MessageStats {
    void addMessage(const QPair<MidiKey, unsigned char>& message) {
        const unsigned char value = message.second;
        // The first message is compared with itself, so a run that is not empty holds at least the
        // difference 0. The values 1, 127, 1 give the differences 0, 126, 126.
        if (messageCount == 0) {
            lastValue = value;
        }
        opcodes.insert(midiOpCodeFromStatus(message.first.status));
        channels.insert(midiChannelFromStatus(message.first.status));
        controls.insert(message.first.control);
        ++messageCount;
        ++valueHistogram[value];
        ++absoluteDifferenceHistogram[std::abs(static_cast<int>(value) - lastValue)];
        lastValue = value;
    }

    int messageCount = 0;
    QSet<int> opcodes;
    QSet<unsigned char> channels;
    QSet<unsigned char> controls;
    QMap<unsigned char, int> valueHistogram;
    // Sorted by difference, which lets largestDifference read the largest one as the last key.
    QMap<int, int> absoluteDifferenceHistogram;
    unsigned char lastValue = 0;
};

int largestDifference(const MessageStats& stats) {
    return stats.absoluteDifferenceHistogram.isEmpty()
            ? 0
            : stats.absoluteDifferenceHistogram.lastKey();
}

// A status byte carries the opcode in its high four bits and the channel in the low four: 0xB0 and
// channel 2 give 0xB2.
unsigned char statusOf(int opcode, unsigned char channel) {
    return static_cast<unsigned char>(opcode | channel);
}

void writeTrace(const MessageStats& overall, const QMap<unsigned char, MessageStats>& perControl) {
    qDebug() << "LearningUtils guessing MIDI mapping from" << overall.messageCount << "messages.";
    for (int opcode : overall.opcodes) {
        qDebug() << "Opcode:" << opcode;
    }
    for (unsigned char channel : overall.channels) {
        qDebug() << "Channel:" << static_cast<int>(channel);
    }
    for (unsigned char control : overall.controls) {
        qDebug() << "Control:" << static_cast<int>(control);
    }
    for (auto it = overall.valueHistogram.constBegin(); it != overall.valueHistogram.constEnd();
            ++it) {
        qDebug() << "Overall Value:" << static_cast<int>(it.key()) << "count" << it.value();
    }
    for (auto control = perControl.constBegin(); control != perControl.constEnd(); ++control) {
        const QMap<unsigned char, int>& histogram = control.value().valueHistogram;
        for (auto it = histogram.constBegin(); it != histogram.constEnd(); ++it) {
            qDebug() << QStringLiteral("Control %1").arg(static_cast<int>(control.key()))
                     << "Value:" << static_cast<int>(it.key()) << "count" << it.value();
        }
    }
}

} // anonymous namespace

// static
MidiInputMappings LearningUtils::guessMidiInputMappings(const ConfigKey& control,
        const QList<QPair<MidiKey, unsigned char>>& messages) {
    MessageStats stats;
    // Differences here are taken between messages of the same control. The values 10, 90, 11, 91
    // from two alternating controls have a largest difference of 80 in stats, but of 1 for either
    // control.
    QMap<unsigned char, MessageStats> statsByControl;
    for (const auto& message : messages) {
        stats.addMessage(message);
        statsByControl[message.first.control].addMessage(message);
    }
    writeTrace(stats, statsByControl);

    const auto valueCount = [&stats](int value) {
        return stats.valueHistogram.value(static_cast<unsigned char>(value), 0);
    };
    const int controlCount = stats.controls.size();
    const int channelCount = stats.channels.size();
    const bool onlyNoteOn = stats.opcodes.size() == 1 && stats.opcodes.contains(MIDI_NOTE_ON);
    const bool noteOnAndOff = stats.opcodes.size() == 2 && stats.opcodes.contains(MIDI_NOTE_ON) &&
            stats.opcodes.contains(MIDI_NOTE_OFF);
    const bool onlyCC = stats.opcodes.size() == 1 && stats.opcodes.contains(MIDI_CC);
    const bool hasCC = stats.opcodes.contains(MIDI_CC);
    // Counts the control bytes that sent at least one CC message; a control byte seen in notes
    // alone is left out.
    int ccControlCount = 0;
    for (const MessageStats& controlStats : statsByControl) {
        ccControlCount += controlStats.opcodes.contains(MIDI_CC) ? 1 : 0;
    }
    const int distinctValues = stats.valueHistogram.size();
    const bool offOnPair = distinctValues == 2 && valueCount(0x00) > 0 && valueCount(0x7F) > 0;
    const bool singleOffOrOn = distinctValues == 1 && (valueCount(0x00) > 0 || valueCount(0x7F) > 0);
    const bool repeatedUnitStep = valueCount(0x01) > 1 || valueCount(0x7F) > 1;
    const bool hasZero = valueCount(0x00) > 0;
    const bool spread64Pattern = valueCount(0x41) > 1 && valueCount(0x3F) > 1 &&
            valueCount(0x40) == 0 && distinctValues < 8;
    const bool sevenBitValues = !stats.valueHistogram.isEmpty() &&
            stats.valueHistogram.lastKey() <= 0x7F;
    // 0x60 is 96: a run going from 0x01 to 0x7F differs by 126 and passes, one moving through 60,
    // 61, 62 does not.
    const bool bigJump = !stats.absoluteDifferenceHistogram.isEmpty() &&
            largestDifference(stats) >= 0x60;

    // Only read where the rules below have made sure there is just one.
    const unsigned char channel = channelCount > 0 ? *stats.channels.constBegin() : 0;
    const unsigned char ctl = controlCount > 0 ? *stats.controls.constBegin() : 0;
    const bool oneControlOneChannel = controlCount == 1 && channelCount == 1;

    MidiInputMappings mappings;
    const auto append = [&mappings](int opcode, unsigned char ch, unsigned char controlByte,
                                MidiOptions options, const ConfigKey& target) {
        mappings.append(
                MidiInputMapping(MidiKey(statusOf(opcode, ch), controlByte), options, target));
    };

    if (oneControlOneChannel && offOnPair && noteOnAndOff) {
        // A mapping is bound to one status byte, so press and release need one each.
        append(MIDI_NOTE_ON, channel, ctl, MidiOptions(), control);
        append(MIDI_NOTE_OFF, channel, ctl, MidiOptions(), control);
    } else if (oneControlOneChannel && offOnPair && onlyNoteOn) {
        append(MIDI_NOTE_ON, channel, ctl, MidiOptions(), control);
    } else if (oneControlOneChannel && singleOffOrOn && (onlyNoteOn || onlyCC)) {
        // This rule has to come before the next: three CC messages of 0x7F also pass the
        // repeated-step test there and would be bound as a knob instead of a switch.
        append(onlyNoteOn ? MIDI_NOTE_ON : MIDI_CC, channel, ctl, MidiOption::Switch, control);
    } else if (oneControlOneChannel && onlyCC && sevenBitValues && !hasZero &&
            (bigJump || (distinctValues < 8 && repeatedUnitStep))) {
        // A zero among the values rules this case out and leaves the run to the rules below.
        append(MIDI_CC, channel, ctl, MidiOption::SelectKnob, control);
    } else if (oneControlOneChannel && spread64Pattern) {
        // CC values 65, 65, 63, 63 land here: the largest jump is 2 and neither 1 nor 127 occurs,
        // so the select-knob rule has passed them on.
        append(MIDI_CC, channel, ctl, MidiOption::Spread64, control);
    } else if (channelCount == 1 && hasCC && ccControlCount == 1 && sevenBitValues) {
        // Takes one CC control that may come with notes on the same channel. The CC is bound to
        // the target and a note-on to the target's reset control, if that exists; otherwise the
        // notes stay unmapped. A CC button sending 0 and 127 also ends here, as a plain mapping.
        const ConfigKey resetControl(control.group, control.item + QStringLiteral("_set_default"));
        const bool hasResetControl = ControlObject::getControl(resetControl, true) != nullptr;
        for (auto it = statsByControl.constBegin(); it != statsByControl.constEnd(); ++it) {
            if (it.value().opcodes.contains(MIDI_CC)) {
                append(MIDI_CC, channel, it.key(), MidiOptions(), control);
            }
            if (hasResetControl && it.value().opcodes.contains(MIDI_NOTE_ON)) {
                append(MIDI_NOTE_ON, channel, it.key(), MidiOptions(), resetControl);
            }
        }
    } else if (channelCount == 1 && onlyCC && controlCount == 2 &&
            statsByControl.first().messageCount == statsByControl.last().messageCount &&
            statsByControl.first().messageCount > 10) {
        // The set has no useful order, so the jumps decide the roles. When a smoothly moving
        // 14-bit value passes a boundary, the low byte wraps from 127 to 0 while the high byte
        // goes from 5 to 6: a jump of 127 against 1, which makes the first the LSB.
        auto controlIt = stats.controls.constBegin();
        const unsigned char a = *controlIt;
        const unsigned char b = *(++controlIt);
        const bool aJumpsMore =
                largestDifference(statsByControl.value(a)) > largestDifference(statsByControl.value(b));
        const unsigned char msb = aJumpsMore ? b : a;
        const unsigned char lsb = aJumpsMore ? a : b;
        append(MIDI_CC, channel, msb, MidiOption::FourteenBitMsb, control);
        append(MIDI_CC, channel, lsb, MidiOption::FourteenBitLsb, control);
    } else if (!messages.isEmpty()) {
        // No rule fits, so the first message's key stands for the run. Without messages the list
        // stays empty.
        mappings.append(MidiInputMapping(messages.first().first, MidiOptions(), control));
    }

    const QString description =
            QStringLiteral("MIDI Learned from %1 messages.").arg(messages.size());
    for (MidiInputMapping& mapping : mappings) {
        mapping.description = description;
    }
    return mappings;
}
