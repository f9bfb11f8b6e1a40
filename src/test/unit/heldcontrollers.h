/*
 * Provides two controllers whose sends block at a shared gate, together with the preset files and
 * settings that enable them. A test can wait until a send has reached the gate, look at the rest
 * of the program while that call hangs, and then open the gate to let it return. The gate belongs
 * to the test and has to outlive the controllers.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "controllers/controllerenumerator.h"
#include "controllers/manager/controllermanager.h"
#include "preferences/usersettings.h"
#include "test/unit/recordingcontroller.h"

namespace heldcontrollers {

// An upper limit for waits that normally end much sooner, so its length costs time only on
// failure.
constexpr int kGenerousMillis = 60000;

// Holds whoever enters until it is let go: a step that does not return.
class Gate {
  public:
    void enter() {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_entered;
        // One condition variable serves both kinds of waiter, those for an entry and those for the
        // opening. Waking just one could wake the wrong kind.
        m_changed.notify_all();
        // The wait releases the mutex, so others can enter or open meanwhile. It has no time
        // limit, but returns at once if the gate is already open.
        m_changed.wait(lock, [this] { return m_open; });
    }
    void open() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Nothing shuts the gate again, so later sends pass straight through.
        m_open = true;
        m_changed.notify_all();
    }
    bool waitEntered() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kGenerousMillis), [this] {
            // The count never falls, so this also holds when the entry came before the wait or the
            // caller has already left.
            return m_entered > 0;
        });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_open = false;
};

// Its sends stand for a built-in call that no limit interrupts.
class GatedController : public OpeningController {
  public:
    GatedController(const QString& name, Gate* pGate)
            : m_pGate(pGate) {
        setDeviceName(name);
        setInputDevice(true);
    }
    ~GatedController() override {
        // Closing here, while the object is still a GatedController, lets virtual calls reach its
        // overrides. In a base class destructor they no longer would.
        if (isOpen()) {
            close();
        }
    }

  protected:
    void send(const QByteArray&) override {
        m_pGate->enter();
    }

  private:
    Gate* const m_pGate;
};

class TwoControllersEnumerator : public ControllerEnumerator {
  public:
    explicit TwoControllersEnumerator(Gate* pGate)
            : m_stuck(QStringLiteral("Stuck"), pGate),
              m_steady(QStringLiteral("Steady"), pGate) {
    }
    QList<Controller*> queryDevices() override {
        // The pointers lead to members, so the enumerator keeps ownership and must outlive their
        // use.
        return {&m_stuck, &m_steady};
    }

  private:
    GatedController m_stuck;
    GatedController m_steady;
};

inline ConfigKey enabledKey(const QString& name) {
    return ConfigKey(QStringLiteral("[Controller]"), QStringLiteral("name:") + name);
}

// Writes a preset of that name in the user preset folder whose script is
// the text, with the functions under "P", and enables its controller.
inline bool writeEnabledPreset(
        UserSettingsPointer pConfig, const QString& name, const char* pScript) {
    const QString directory = ControllerManager::userPresetDirectory(pConfig);
    if (!QDir().mkpath(directory)) {
        return false;
    }
    QFile script(QDir(directory).filePath(name + QStringLiteral(".js")));
    if (!script.open(QIODevice::WriteOnly) || script.write(pScript) < 0) {
        return false;
    }
    QFile preset(QDir(directory).filePath(name + QStringLiteral(".midi.xml")));
    // One arg() call replaces every %1, so preset name, controller id and script file name agree.
    const QByteArray xml = QStringLiteral(
            "<?xml version=\"1.0\"?><TarvoControllerPreset schemaVersion=\"1\">"
            "<info><name>%1</name></info><controller id=\"%1\"><scriptfiles>"
            "<file filename=\"%1.js\" functionprefix=\"P\"/></scriptfiles>"
            "<controls/><outputs/></controller></TarvoControllerPreset>")
                                   .arg(name)
                                   .toUtf8();
    if (!preset.open(QIODevice::WriteOnly) || preset.write(xml) != xml.size()) {
        return false;
    }
    // Set last, so a failed write does not enable the controller.
    pConfig->set(enabledKey(name), ConfigValue(1));
    return true;
}

} // namespace heldcontrollers
