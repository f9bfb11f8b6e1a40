#pragma once

#include <atomic>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "controllers/controllerpreset.h"
#include "controllers/controllerpresetvisitor.h"
#include "controllers/controllerscriptlimits.h"
#include "util/duration.h"
#include "util/tsanvisiblemutex.h"

class ControllerEngine;
class ControllerVisitor;
class PresetInfo;

// The base of every controller kind: the device's identity and flags, its
// script engine, the preset's scripts applied to that engine, incoming
// packets handed to the scripts and byte lists that scripts send. Lives on
// the controller thread; a controller is closed (engine stopped) before it
// is destroyed.
class Controller : public QObject, public ConstControllerPresetVisitor {
    Q_OBJECT
  public:
    Controller();
    ~Controller() override;

    virtual QString presetExtension() const = 0;
    virtual void accept(ControllerVisitor* pVisitor) = 0;
    virtual bool savePreset(const QString& fileName) const = 0;
    // A new copy of the current preset.
    virtual ControllerPresetPointer getPreset() const = 0;
    virtual bool isMappable() const = 0;
    virtual bool matchPreset(const PresetInfo& preset) = 0;

    ControllerEngine* getEngine() const {
        return m_pEngine;
    }
    const QString& getName() const {
        return m_name;
    }
    const QString& getCategory() const {
        return m_category;
    }
    // Tells this device from every other across rescans and restarts, as
    // far as its transport allows; the key of its settings. A kind that
    // sets none is told by its name. Has no blanks or brackets.
    QString getDeviceIdentity() const;
    bool isOutputDevice() const {
        return m_isOutputDevice;
    }
    bool isInputDevice() const {
        return m_isInputDevice;
    }
    bool isOpen() const {
        return m_isOpen;
    }
    bool isLearning() const {
        return m_isLearning;
    }
    // Whether one of its scripts runs now; any thread.
    bool isScriptRunning() const {
        return m_scriptRunning.load(std::memory_order_acquire);
    }
    // Its engine's watchdog sets it while a script runs.
    std::atomic<bool>* scriptRunningFlag() {
        return &m_scriptRunning;
    }

    virtual bool isPolling() const {
        return false;
    }

    // For the engines started from now on.
    void setScriptLimits(const ControllerScriptLimits& limits) {
        m_scriptLimits = limits;
    }

    // A new object that scripts reach as "controller" and "midi": only the
    // kind's script functions. Owned by the parent.
    virtual QObject* createScriptApi(QObject* pParent);

    // The debug dump of one packet: a header line, then the bytes in
    // upper-case hex, 16 a line, an extra blank after every fourth.
    QString formatPacketForDebug(const QByteArray& data, tarvo::Duration timestamp) const;

  signals:
    void presetLoaded(ControllerPresetPointer pPreset);

  public slots:
    // Reads pending input when the manager polls.
    virtual bool poll() {
        return false;
    }

    // Loads the preset's scripts from the search paths; with
    // initializeScripts also runs their init functions.
    virtual bool applyPreset(QList<QString> scriptPaths, bool initializeScripts);

  protected slots:
    // Hands one packet to the incomingData function of every prefix.
    virtual void receive(const QByteArray& data, tarvo::Duration timestamp);
    virtual void startLearning();
    virtual void stopLearning();
    // A script of the engine was stopped: the controller closes (the
    // program and the other controllers go on).
    void slotScriptsStopped();

  protected:
    // Sends every item's low 8 bits; the length is not used.
    Q_INVOKABLE void send(QList<int> data, unsigned int length = 0);

    virtual void send(const QByteArray& data) = 0;

  public:
    virtual int open() = 0;
    virtual int close() = 0;
    // The current preset object itself (not a copy).
    virtual ControllerPreset* preset() = 0;

  protected:
    void startEngine();
    void stopEngine();
    // Reports user activity at most once a second.
    void signalUserActivity();

    void setDeviceName(const QString& name) {
        m_name = name;
    }
    // The parts percent-encoded and joined by ":".
    static QString makeDeviceIdentity(const QStringList& parts);
    void setDeviceIdentity(const QString& identity) {
        m_identity = identity;
    }
    void setDeviceCategory(const QString& category) {
        m_category = category;
    }
    void setOutputDevice(bool output) {
        m_isOutputDevice = output;
    }
    void setInputDevice(bool input) {
        m_isInputDevice = input;
    }
    void setOpen(bool open) {
        m_isOpen = open;
    }

    // The preset is written on the controller thread only; its writes and
    // the copies other threads take (getPreset, a save, isMappable) hold
    // this, the controller thread's own reads need not.
    mutable TsanVisibleMutex m_presetMutex;

  private:
    friend class ControllerScriptApi;

    ControllerEngine* m_pEngine; // owned
    ControllerScriptLimits m_scriptLimits;
    QString m_name;
    QString m_identity;
    QString m_category;
    bool m_isOutputDevice;
    bool m_isInputDevice;
    // Set on the controller thread, read by the preference pages too.
    std::atomic<bool> m_isOpen;
    // Set on the controller thread, read by the manager from the GUI thread.
    std::atomic<bool> m_scriptRunning{false};
    bool m_isLearning;
    QElapsedTimer m_userActivityTimer;
};
