#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QTimer>

#include "controllers/controllervisitor.h"
#include "controllers/midimessage.h"
#include "controllers/picker/controlpickermenu.h"
#include "preferences/configkey.h"
#include "ui_dlgcontrollerlearning.h"

class Controller;
class ControlObject;

// The wizard that teaches a MIDI controller a mapping by example: the user
// picks a control, moves or presses the hardware element, and the messages
// that arrive until a quiet period ends become input mappings. They are
// installed on the controller at once as temporary mappings and handed on
// (inputMappingsLearned) when the user moves on or closes the wizard.
// MIDI controllers only. Deletes itself when closed. GUI thread; the
// controller may live on another thread (its signals arrive queued).
class DlgControllerLearning : public QDialog,
                              public ControllerVisitor,
                              public Ui::DlgControllerLearning {
    Q_OBJECT
  public:
    DlgControllerLearning(QWidget* pParent, Controller* pController);
    ~DlgControllerLearning() override;

    void visit(BulkController* pController) override;
    void visit(HidController* pController) override;
    void visit(MidiController* pController) override;

  signals:
    void learnTemporaryInputMappings(MidiInputMappings mappings);
    void clearTemporaryInputMappings();
    void commitTemporaryInputMappings();
    void inputMappingsLearned(MidiInputMappings mappings);
    void startLearning();
    void stopLearning();
    void listenForClicks();
    void stopListeningForClicks();

  public slots:
    void controlPicked(ConfigKey control);
    void controlClicked(ControlObject* pControl);
    void comboboxIndexChanged(int index);
    void slotMessageReceived(unsigned char status, unsigned char control, unsigned char value);
    void slotCancelLearn();
    void slotChooseControlPressed();
    void slotTimerExpired();
    void slotFirstMessageTimeout();
    void slotRetry();
    void slotStartLearningPressed();
    void slotMidiOptionsChanged();

  private slots:
    void showControlMenu();

  private:
    void populateComboBox();
    void resetWizard(bool keepCurrentControl = false);
    // Page 1, the controller visited again, clicks listened for.
    void returnToChoosing();
    // Commits the learned mappings and hands them on, when there are any.
    void commitLearnedMappings();

    Controller* m_pController;          // not owned
    MidiController* m_pMidiController;  // not owned; null until visited as MIDI
    ControlPickerMenu m_controlPickerMenu;
    ConfigKey m_currentControl;
    bool m_messagesLearned;
    QTimer m_firstMessageTimer;
    QTimer m_lastMessageTimer;
    QList<QPair<MidiKey, unsigned char>> m_messages;
    MidiInputMappings m_mappings;
};
