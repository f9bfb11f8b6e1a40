/*
 * Lets tests use controllers without hardware. The base kind collects the bytes given to send() in
 * a list and takes over a MIDI preset by copying it, while its open() and close() do nothing but
 * report success. The derived kind starts and stops the script engine there, and the enumerator
 * serves a single controller to code that asks for devices.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "controllers/controller.h"
#include "controllers/controllerenumerator.h"
#include "controllers/hidcontrollerpreset.h"
#include "controllers/midicontrollerpreset.h"

// A controller kind without a device or script functions of its own:
// records what it sends; holds a MIDI preset.
class RecordingController : public Controller {
  public:
    using Controller::applyPreset;
    using Controller::receive;
    using Controller::setDeviceName;
    using Controller::startEngine;
    using Controller::stopEngine;

    QString presetExtension() const override {
        return ".midi.xml";
    }
    void accept(ControllerVisitor*) override {
    }
    bool savePreset(const QString&) const override {
        return false;
    }
    ControllerPresetPointer getPreset() const override {
        // Each call makes a fresh copy, so edits to the result don't reach m_preset; preset()
        // below points at the member itself.
        return ControllerPresetPointer(new MidiControllerPreset(m_preset));
    }
    bool isMappable() const override {
        return false;
    }
    bool matchPreset(const PresetInfo&) override {
        return false;
    }
    void visit(const HidControllerPreset*) override {
    }
    void visit(const MidiControllerPreset* pPreset) override {
        m_preset = *pPreset;
    }
    int open() override {
        return 0;
    }
    int close() override {
        return 0;
    }
    ControllerPreset* preset() override {
        return &m_preset;
    }

    QList<QByteArray> sent;
    MidiControllerPreset m_preset;

  protected:
    void send(const QByteArray& data) override {
        sent.append(data);
    }
};

// A controller that really opens and closes, as the device kinds do.
class OpeningController : public RecordingController {
  public:
    int open() override {
        startEngine();
        setOpen(true);
        return 0;
    }
    int close() override {
        // A close() without an engine skips the stop but still counts in closes.
        if (getEngine()) {
            stopEngine();
        }
        setOpen(false);
        ++closes;
        return 0;
    }
    int closes = 0;
};

// Lists one controller, which it owns.
class OneControllerEnumerator : public ControllerEnumerator {
  public:
    // Takes a controller made with new; the destructor deletes it, so nothing else may, and
    // pointers from queryDevices() die with the enumerator.
    explicit OneControllerEnumerator(Controller* pController)
            : m_pController(pController) {
    }
    ~OneControllerEnumerator() override {
        delete m_pController;
    }
    QList<Controller*> queryDevices() override {
        return {m_pController};
    }

  private:
    Controller* const m_pController;
};
