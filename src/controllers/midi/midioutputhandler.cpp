/*
 * Turns changes of one control into short MIDI messages. The constructor connects the control to
 * controlChanged(), and update() runs the same path by hand, so both share the range test and the
 * memory of the last byte. The controller must outlive the handler, whose destructor still asks it
 * for its name.
 */
#include "controllers/midi/midioutputhandler.h"

#include <QtDebug>

#include "control/controlproxy.h"
#include "controllers/midi/midicontroller.h"
#include "util/controllerdebug.h"

MidiOutputHandler::MidiOutputHandler(MidiController* pController, const MidiOutputMapping& mapping)
        : m_pController(pController),
          m_mapping(mapping),
          m_pControlProxy(new ControlProxy(mapping.controlKey, this)),
          m_lastSentValue(-1) {
    m_pControlProxy->connectValueChanged(this, &MidiOutputHandler::controlChanged);
}

MidiOutputHandler::~MidiOutputHandler() {
    const ConfigKey& key = m_pControlProxy->getKey();
    controllerDebug(QStringLiteral("Destroying static MIDI output handler on %1 for %2,%3")
                            .arg(m_pController->getName(), key.group, key.item));
}

bool MidiOutputHandler::validate() const {
    return m_pControlProxy->valid();
}

void MidiOutputHandler::update() {
    controlChanged(m_pControlProxy->get());
}

void MidiOutputHandler::controlChanged(double) {
    const double value = m_pControlProxy->valid() ? m_pControlProxy->get() : 0.0;
    int byte = m_mapping.off;
    if (m_mapping.min <= value && value <= m_mapping.max) {
        byte = m_mapping.on;
    }
    if (byte == m_lastSentValue) {
        return;
    }
    if (!m_pController->isOpen()) {
        qWarning() << "MIDI device" << m_pController->getName() << "not open for output!";
        return;
    }
    // 0xFF as on or off byte means that nothing is sent for that state. The last sent byte stays
    // as it was.
    if (byte == 0xFF) {
        return;
    }
    controllerDebug("sending MIDI bytes:" << static_cast<int>(m_mapping.status) << ","
                                          << static_cast<int>(m_mapping.control) << "," << byte);
    m_pController->sendShortMsg(m_mapping.status, m_mapping.control,
            static_cast<unsigned char>(byte));
    m_lastSentValue = byte;
}
