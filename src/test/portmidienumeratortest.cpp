/*
 * Checks, with one table of name pairs, when an input port and an output port are taken to belong
 * to the same device. Each row goes through shouldLinkInputToOutput and is compared with the
 * expected answer.
 */
#include <gtest/gtest.h>

#include "controllers/midi/portmidienumerator.h"

namespace {

class PortMidiEnumeratorTest : public testing::Test {};

// The rows show that case is ignored and that an input/output, in/out or from/to wording may
// differ between the names. Text after the number behind "MIDI" may differ too, but the number
// must agree as a whole: "MIDI 1" does not link to "MIDI 12".
TEST_F(PortMidiEnumeratorTest, InputOutputPortsLinked) {
    const struct {
        const char* input;
        const char* output;
        // The expected answer for the pair. Small differences matter: "Input 1" does not link to
        // "Output 1 " with a trailing space.
        bool linked;
    } pairs[] = {
            {"Vestax VCI-100", "Vestax VCI-100", true},
            {"Vestax VCI-100", "Vestax VCI-300", false},
            {"From: Vestax VCI-100", "To: Vestax VCI-100", true},
            {"frOm: Vestax VCI-100", "tO: Vestax VCI-100", true},
            {"Vestax VCI-100 MIDI 1", "Vestax VCI-100 MIDI 1", true},
            {"Vestax VCI-100 MIDI 1 OtherJunk", "Vestax VCI-100 MIDI 1 123 Doesn't Matter", true},
            {"Vestax VCI-100 MIDI 1 OtherJunk", "VesTaX VCI-100 MIDI 1 123 Doesn't Matter", true},
            {"Vestax VCI-100 MIDI 1 OtherJunk", "Vestax VCI-100 MIDI 2 123 Doesn't Matter", false},
            {"Vestax VCI-100 MIDI 1", "Vestax VCI-100 MIDI 12", false},
            {"Vestax VCI-100 MIDI 12", "Vestax VCI-100 MIDI 12 123 Something Else", true},
            {"Traktor Kontrol X1 - 1 MIDI input port 0",
                    "Traktor Kontrol X1 - 1 MIDI output port 0",
                    true},
            {"Traktor Kontrol X1 - 1 MIDI input 0", "Traktor Kontrol X1 - 1 MIDI output 0", true},
            {"Pure Data Midi in 1", "Pure Data Midi out 1", true},
            {"Daemon Input 1", "Daemon Output 1", true},
            {"Daemon Input 2", "Daemon Output 2", true},
            {"Daemon InPuT 2", "Daemon OuTpuT 2", true},
            {"Daemon Input 1234", "Daemon Output 1234", true},
            {"Daemon Input ", "Daemon Output ", true},
            {"Daemon Input 1", "daemon output 1", true},
            {"Daemon Input 1", "Daemon Input 1", true},
            {"Daemon Input", "Daemon Output", false},
            {"Daemon Input 1234", "Daemon Output 5678", false},
            {"Daemon Input 1", "Daemon Output 1 ", false},
            {"Daemon Input 1", "Daemon Output 11", false},
            {"Daemon Input 2", "Daemon Output 12", false},
            {"Vestax VCI-100 2 MIDI 12", "Vestax VCI-100 2 MIDI 12 123 Something Else", true},
            {"Vestax VCI-100 MIDI 1", "Vestax VCI-300 MIDI 1", false},
            {"nanoKONTROL2 1 CTRL", "nanoKONTROL2 1 SLIDER/KNOB", true},
            {"nanoKONTROL2 1 1 CTRL", "nanoKONTROL2 1 SLIDER/KNOB", false},
            {"nanoKONTROL 2 1 CTRL", "nanoKONTROL 2 3 SLIDER/KNOB", false},
    };
    for (const auto& pair : pairs) {
        // A failed EXPECT_EQ does not end the loop, so the remaining rows still run. The names are
        // streamed because the reported source position is the same for each row.
        EXPECT_EQ(pair.linked,
                shouldLinkInputToOutput(QString::fromUtf8(pair.input), QString::fromUtf8(pair.output)))
                << '"' << pair.input << "\" and \"" << pair.output << '"';
    }
}

} // anonymous namespace
