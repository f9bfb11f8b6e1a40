#pragma once

// Shared by the fuzz targets of controller input: a MIDI and a HID
// controller without a device, each loaded with a shipped preset whose
// scripts are evaluated and initialised as the controller manager does.
// Input goes in through the controller's own receive slots.

#include <QCoreApplication>
#include <QEvent>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "control/controlpotmeter.h"
#include "control/controlpushbutton.h"
#include "controllers/controllerpresetfilehandler.h"
#include "controllers/hid/hidcontroller.h"
#include "controllers/hidcontrollerpreset.h"
#include "controllers/midi/midicontroller.h"
#include "controllers/midicontrollerpreset.h"
#include "fuzzsupport.h"

namespace fuzz {

inline QString controllerPresetDirectory() {
    return QStringLiteral(TARVO_CONTROLLER_PRESET_DIR);
}

// The shipped preset of that file name, read once per process; null when
// it does not load.
inline ControllerPresetPointer shippedPreset(const QString& fileName) {
    static QMap<QString, ControllerPresetPointer> s_presets;
    auto it = s_presets.find(fileName);
    if (it == s_presets.end()) {
        it = s_presets.insert(fileName,
                ControllerPresetFileHandler::loadPreset(
                        fileName, QStringList{controllerPresetDirectory()}));
    }
    return it.value();
}

// The controls that the shipped scripts read and set on each deck.
inline const QStringList& deckScriptControls() {
    static const QStringList s_items{"beatjump_backward",
            "beatjump_forward",
            "beatsync",
            "cue_default",
            "cue_gotoandplay",
            "cue_gotoandstop",
            "cue_indicator",
            "hotcue_1_enabled",
            "hotcue_2_enabled",
            "hotcue_3_enabled",
            "hotcue_4_enabled",
            "jog",
            "loop_double",
            "loop_halve",
            "play",
            "play_indicator",
            "playposition",
            "rate",
            "rateRange",
            "rate_dir",
            "rate_temp",
            "reverse",
            "scratch2",
            "scratch2_enable",
            "track_loaded",
            "volume"};
    return s_items;
}

// Makes, once per process, a control for every key the preset maps to a
// control (a button for button and switch rules, else a knob, as MIDI
// input needs their behaviour) and for the deck and master controls the
// shipped scripts use; sets all of them to 0 so that each input starts
// from the same values.
inline void prepareControls(const ControllerPreset* pPreset) {
    static std::vector<std::unique_ptr<ControlObject>> s_controls;
    enum class Kind { Plain, Button, Knob };
    auto ensure = [](const ConfigKey& key, Kind kind) {
        if (key.group.isEmpty() || key.item.isEmpty() || ControlObject::getControl(key, false)) {
            return;
        }
        switch (kind) {
        case Kind::Button:
            s_controls.push_back(std::make_unique<ControlPushButton>(key));
            break;
        case Kind::Knob:
            s_controls.push_back(std::make_unique<ControlPotmeter>(key, -1.0, 1.0));
            break;
        case Kind::Plain:
            s_controls.push_back(std::make_unique<ControlObject>(key));
            break;
        }
    };
    if (const auto* pMidi = dynamic_cast<const MidiControllerPreset*>(pPreset)) {
        for (const MidiInputMapping& mapping : pMidi->inputMappings) {
            if (mapping.options.testFlag(MidiOption::Script)) {
                continue;
            }
            const bool button = mapping.options.testFlag(MidiOption::Button) ||
                    mapping.options.testFlag(MidiOption::Switch);
            ensure(mapping.control, button ? Kind::Button : Kind::Knob);
        }
        for (auto it = pMidi->outputMappings.constBegin(); it != pMidi->outputMappings.constEnd();
                ++it) {
            ensure(it.key(), Kind::Plain);
        }
    }
    ensure(ConfigKey("[Master]", "num_decks"), Kind::Plain);
    ensure(ConfigKey("[Master]", "crossfader"), Kind::Knob);
    QStringList groups;
    for (int i = 1; i <= 4; ++i) {
        groups << QStringLiteral("[Channel%1]").arg(i) << QStringLiteral("[Sampler%1]").arg(i);
    }
    for (const QString& group : groups) {
        for (const QString& item : deckScriptControls()) {
            ensure(ConfigKey(group, item), Kind::Plain);
        }
    }
    for (const auto& pControl : s_controls) {
        pControl->set(0.0);
    }
    ControlObject::set(ConfigKey("[Master]", "num_decks"), 4.0);
}

// Runs what the controller thread's event loop would run between inputs:
// queued control changes for the scripts and deferred deletions.
inline void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A MIDI controller without a device: what it sends goes nowhere.
class FuzzMidiController : public MidiController {
  public:
    using MidiController::receive;

    FuzzMidiController() {
        setDeviceName(QStringLiteral("Fuzz MIDI"));
        setInputDevice(true);
        setOutputDevice(true);
    }
    ~FuzzMidiController() override {
        close();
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

  protected:
    void send(const QByteArray&) override {
    }
    void sendShortMsg(unsigned char, unsigned char, unsigned char) override {
    }
};

inline hid_device_info fuzzHidInfo() {
    static wchar_t s_product[] = L"Fuzz HID";
    static char s_path[] = "fuzz";
    hid_device_info info{};
    info.path = s_path;
    info.vendor_id = 0x1209;
    info.product_id = 0x0001;
    info.product_string = s_product;
    info.interface_number = 0;
    return info;
}

// A HID controller whose device is never opened: its engine runs, and
// what scripts send is refused with a warning as for a closed device.
class FuzzHidController : public HidController {
  public:
    using Controller::receive;

    FuzzHidController()
            : HidController(fuzzHidInfo()) {
        startEngine();
    }
    ~FuzzHidController() override {
        if (getEngine()) {
            stopEngine();
        }
    }
};

// The preset of the first input byte among the names, loaded into the
// controller with its scripts evaluated and initialised; false when the
// preset or its scripts do not load (a shipped preset always does).
template<typename PresetType, typename ControllerType>
bool loadShippedPreset(ControllerType* pController, const QStringList& names, uint8_t choice) {
    const ControllerPresetPointer pPreset =
            shippedPreset(names.at(choice % static_cast<uint8_t>(names.size())));
    const auto* pTyped = dynamic_cast<const PresetType*>(pPreset.data());
    if (!pTyped) {
        return false;
    }
    prepareControls(pTyped);
    pController->visit(pTyped);
    return pController->applyPreset(QStringList{controllerPresetDirectory()}, true);
}

} // namespace fuzz
