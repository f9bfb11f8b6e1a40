#pragma once

#include <QHash>
#include <QList>
#include <QPair>

#include "controllers/controller.h"
#include "controllers/midicontrollerpreset.h"
#include "controllers/midimessage.h"
#include "controllers/softtakeoverctrl.h"

class MidiOutputHandler;

// The controller of a MIDI device: turns incoming messages into control
// changes or script calls through the preset's input rules, sends control
// changes back through output handlers and supports learning with
// temporary rules. The device kinds derive from it, deliver what they read
// to the two receive slots and send short messages. Lives on the
// controller thread.
class MidiController : public Controller {
    Q_OBJECT
  public:
    MidiController();
    ~MidiController() override;

    QString presetExtension() const override;
    void accept(ControllerVisitor* pVisitor) override;
    bool savePreset(const QString& fileName) const override;
    ControllerPresetPointer getPreset() const override;
    bool isMappable() const override;
    bool matchPreset(const PresetInfo& preset) override;

    ControllerPreset* preset() override {
        return &m_preset;
    }

    void visit(const MidiControllerPreset* pPreset) override;
    void visit(const HidControllerPreset* pPreset) override;

    // The value that the options make of a new MIDI value, given the
    // control's current one.
    static double computeValue(MidiOptions options, double currentMidiValue, double newMidiValue);

    int outputHandlerCount() const {
        return m_outputHandlers.size();
    }

    QObject* createScriptApi(QObject* pParent) override;

  signals:
    void messageReceived(unsigned char status, unsigned char control, unsigned char value);

  protected:
    using Controller::send;
    Q_INVOKABLE virtual void sendShortMsg(
            unsigned char status, unsigned char byte1, unsigned char byte2) = 0;
    // Each item's low 8 bits; the length has no effect.
    Q_INVOKABLE void sendSysexMsg(QList<int> data, unsigned int length = 0);

  protected slots:
    virtual void receive(unsigned char status,
            unsigned char control,
            unsigned char value,
            tarvo::Duration timestamp);
    void receive(const QByteArray& data, tarvo::Duration timestamp) override;
    int close() override;

  public slots:
    bool applyPreset(QList<QString> scriptPaths, bool initializeScripts) override;

  private slots:
    void learnTemporaryInputMappings(const MidiInputMappings& mappings);
    void clearTemporaryInputMappings();
    void commitTemporaryInputMappings();

  protected:
    void createOutputHandlers();
    void destroyOutputHandlers();
    void updateAllOutputs();

  private:
    friend class MidiOutputHandler;
    friend class MidiControllerScriptApi;

    void processInputMapping(const MidiInputMapping& mapping,
            unsigned char status,
            unsigned char control,
            unsigned char value,
            tarvo::Duration timestamp);
    void processInputMapping(
            const MidiInputMapping& mapping, const QByteArray& data, tarvo::Duration timestamp);
    // The value of a completed 14-bit pair, or false while the first half
    // waits (or the halves do not match).
    bool pairFourteenBit(const MidiInputMapping& mapping, unsigned char value, double* pNewValue);

    QHash<uint16_t, MidiInputMapping> m_temporaryInputMappings;
    QList<MidiOutputHandler*> m_outputHandlers; // owned
    MidiControllerPreset m_preset;
    SoftTakeoverCtrl m_softTakeover;
    QList<QPair<MidiInputMapping, unsigned char>> m_fourteenBitQueue;
};
