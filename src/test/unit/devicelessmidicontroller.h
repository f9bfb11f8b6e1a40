#pragma once

#include "controllers/midi/midicontroller.h"
#include "controllers/midicontrollerpreset.h"
#include "util/duration.h"

// A MIDI controller without a device: tests hand it messages through its
// receive path, as a device reader would, on the controller's thread.
class DevicelessMidiController : public MidiController {
  public:
    explicit DevicelessMidiController(const QString& name) {
        setDeviceName(name);
        setInputDevice(true);
    }
    ~DevicelessMidiController() override {
        if (isOpen()) {
            close();
        }
    }

    int open() override {
        setOpen(true);
        startEngine();
        return 0;
    }
    int close() override {
        if (getEngine()) {
            stopEngine();
        }
        MidiController::close();
        setOpen(false);
        return 0;
    }

    void feed(unsigned char status, unsigned char control, unsigned char value) {
        receive(status, control, value, tarvo::Duration::fromMillis(1));
    }
    const MidiControllerPreset& currentPreset() {
        return *static_cast<const MidiControllerPreset*>(preset());
    }

  protected:
    void send(const QByteArray&) override {
    }
    void sendShortMsg(unsigned char, unsigned char, unsigned char) override {
    }
};
