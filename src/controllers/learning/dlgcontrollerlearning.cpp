/*
 * Guides the user through mapping one control to a MIDI controller: choose the control, move the
 * hardware, test the result. Incoming messages are collected until a pause, then a guess turns
 * them into mappings that the controller applies for a trial. Two members steer this:
 * m_currentControl says what is being learned, and m_messagesLearned says that a trial is running,
 * during which messages are not recorded. Leaving a trial by choosing another control or closing
 * the dialog keeps the mappings, while retrying or cancelling discards them. The signals to the
 * controller are connected when it visits the dialog.
 */
#include "controllers/learning/dlgcontrollerlearning.h"

#include <QCompleter>
#include <QLayout>
#include <QMessageBox>
#include <QSet>
#include <algorithm>

#include "control/controlobject.h"
#include "controllers/controller.h"
#include "controllers/learningutils.h"
#include "controllers/midi/midicontroller.h"
#include "util/logger.h"
#include "util/versioninfo.h"

namespace {

const tarvo::Logger kLogger("DlgControllerLearning");

constexpr int kFirstMessageTimeoutMillis = 7000;
constexpr int kLastMessageTimeoutMillis = 1500;
// Status bytes above this are system real-time messages (clock, start...).
constexpr unsigned char kLastNonRealTimeStatus = 0xF7;
// After this many messages the progress bar shows that enough came in.
constexpr int kMessagesBeforeProgress = 10;

QString hexByte(unsigned int value) {
    return QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString mappingText(const MidiInputMapping& mapping) {
    const unsigned char opCode = midiOpCodeFromStatus(mapping.key.status);
    const QString status = QString::number(mapping.key.status, 16).toUpper();
    if (midiOpCodeHasControlByte(opCode)) {
        return QStringLiteral("Status: 0x%1 Control: 0x%2 Options: 0x%03")
                .arg(status, hexByte(mapping.key.control), hexByte(mapping.options.all));
    }
    return QStringLiteral("0x%1 0x%2").arg(status, hexByte(mapping.options.all));
}

} // namespace

DlgControllerLearning::DlgControllerLearning(QWidget* pParent, Controller* pController)
        : QDialog(pParent),
          m_pController(pController),
          m_pMidiController(nullptr),
          m_controlPickerMenu(this),
          m_messagesLearned(false),
          m_firstMessageTimer(this),
          m_lastMessageTimer(this) {
    // The name must be spelled as in the string-based connections of visit(), so that the list can
    // also pass through a queued one.
    qRegisterMetaType<MidiInputMappings>("MidiInputMappings");

    setupUi(this);
    labelMappedTo->setText(QString());

    const QString helpTitle = tr("Click anywhere in Tarvo or choose a control to learn");
    const QString helpBody =
            tr("You can click on any button, slider, or knob in Tarvo to teach it that "
               "control.  You can also type in the box to search for a control by name, or "
               "click the Choose Control button to select from a list.");
    labelMappingHelp->setTextFormat(Qt::RichText);
    labelMappingHelp->setWordWrap(true);
    labelMappingHelp->setText(
            QStringLiteral("<p><span style=\"font-weight:600;\">%1</span></p><p>%2</p>")
                    .arg(helpTitle, helpBody));

    const QString nextTitle = tr("Now test it out!");
    const QString nextBody =
            tr("If you manipulate the control, you should see the Tarvo user interface "
               "respond the way you expect.");
    const QString retryTitle = tr("Not quite right?");
    const QString retryBody =
            tr("If the mapping is not working try enabling an advanced option below and then "
               "try the control again. Or click Retry to redetect the midi control.");
    labelNextHelp->setTextFormat(Qt::RichText);
    labelNextHelp->setWordWrap(true);
    labelNextHelp->setText(QStringLiteral("<p><span style=\"font-weight:600;\">%1</span></p>"
                                          "<p>%2</p><p><span style=\"font-weight:600;\">%3</span>"
                                          "</p><p>%4</p>")
                                   .arg(nextTitle, nextBody, retryTitle, retryBody));
    stackedWidget->setCurrentWidget(page1Choose);

    // Closing deletes the dialog, so the destructor is where a trial still running gets committed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);

    connect(&m_controlPickerMenu,
            &ControlPickerMenu::controlPicked,
            this,
            &DlgControllerLearning::controlPicked);
    comboBoxChosenControl->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // Filled before the index signal is connected, so that adding the items does not reach
    // comboboxIndexChanged().
    populateComboBox();
    connect(comboBoxChosenControl,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgControllerLearning::comboboxIndexChanged);
    connect(pushButtonChooseControl,
            &QPushButton::clicked,
            this,
            &DlgControllerLearning::showControlMenu);
    connect(pushButtonClose, &QPushButton::clicked, this, &DlgControllerLearning::close);
    connect(pushButtonClose_2, &QPushButton::clicked, this, &DlgControllerLearning::close);
    connect(pushButtonCancelLearn,
            &QPushButton::clicked,
            this,
            &DlgControllerLearning::slotCancelLearn);
    connect(pushButtonRetry, &QPushButton::clicked, this, &DlgControllerLearning::slotRetry);
    connect(pushButtonStartLearn,
            &QPushButton::clicked,
            this,
            &DlgControllerLearning::slotStartLearningPressed);
    connect(pushButtonLearnAnother,
            &QPushButton::clicked,
            this,
            &DlgControllerLearning::slotChooseControlPressed);
    // clicked() fires for the user but not for setChecked(), so resetWizard() and
    // slotTimerExpired() can set the boxes without sending the mappings again.
    for (QCheckBox* pBox :
            {midiOptionSwitchMode, midiOptionSoftTakeover, midiOptionInvert, midiOptionSelectKnob}) {
        connect(pBox, &QCheckBox::clicked, this, &DlgControllerLearning::slotMidiOptionsChanged);
    }
    pushButtonFakeControl->hide();
    pushButtonFakeControl2->hide();

    // Starts in the choosing state, which also lets the controller visit the dialog and so
    // connects the two. The timers below are merely stopped on this path, so they need no interval
    // yet.
    slotChooseControlPressed();

    m_firstMessageTimer.setObjectName(QStringLiteral("firstMessageTimer"));
    m_firstMessageTimer.setInterval(kFirstMessageTimeoutMillis);
    m_firstMessageTimer.setSingleShot(true);
    connect(&m_firstMessageTimer,
            &QTimer::timeout,
            this,
            &DlgControllerLearning::slotFirstMessageTimeout);
    m_lastMessageTimer.setObjectName(QStringLiteral("lastMessageTimer"));
    m_lastMessageTimer.setInterval(kLastMessageTimeoutMillis);
    m_lastMessageTimer.setSingleShot(true);
    connect(&m_lastMessageTimer, &QTimer::timeout, this, &DlgControllerLearning::slotTimerExpired);

    // Tall enough for the wrapped help texts of every page at the form's width.
    if (layout()->hasHeightForWidth()) {
        resize(width(), qMax(height(), layout()->totalHeightForWidth(width())));
    }
}

DlgControllerLearning::~DlgControllerLearning() {
    if (m_messagesLearned) {
        commitLearnedMappings();
        resetWizard();
        stackedWidget->setCurrentWidget(page1Choose);
    }
    emit stopLearning();
    emit stopListeningForClicks();
}

void DlgControllerLearning::populateComboBox() {
    comboBoxChosenControl->clear();
    // The first item stands for no choice: resetWizard() selects it by index 0, and
    // comboboxIndexChanged() recognises its null key.
    comboBoxChosenControl->addItem(QString(), QVariant::fromValue(ConfigKey()));

    QList<QPair<QString, ConfigKey>> controls;
    QSet<ConfigKey> listed;
    for (const ConfigKey& key : m_controlPickerMenu.controlsAvailable()) {
        // A control offered in two submenus is one item.
        if (listed.contains(key)) {
            continue;
        }
        listed.insert(key);
        controls.append(qMakePair(m_controlPickerMenu.controlTitleForConfigKey(key), key));
    }
    std::sort(controls.begin(), controls.end(), [](const auto& lhs, const auto& rhs) {
        return lhs.first < rhs.first;
    });
    for (const auto& control : controls) {
        comboBoxChosenControl->addItem(control.first, QVariant::fromValue(control.second));
    }
}

// Puts the wizard back to its state before any message. With keepCurrentControl the chosen control
// survives for another try; without it the choice is cleared and the start button disabled until a
// new one is picked.
void DlgControllerLearning::resetWizard(bool keepCurrentControl) {
    m_firstMessageTimer.stop();
    m_lastMessageTimer.stop();
    // Drops the trial mappings at the controller, hence commitLearnedMappings() has to come first
    // where they are to stay.
    emit clearTemporaryInputMappings();

    if (!keepCurrentControl) {
        m_currentControl = ConfigKey();
        // If this changes the index it calls comboboxIndexChanged() at once, which sees the null
        // key and returns before controlPicked().
        comboBoxChosenControl->setCurrentIndex(0);
        labelDescription->setText(QString());
        pushButtonStartLearn->setDisabled(true);
    }

    m_messagesLearned = false;
    m_messages.clear();
    m_mappings.clear();
    for (QCheckBox* pBox :
            {midiOptionSwitchMode, midiOptionSoftTakeover, midiOptionInvert, midiOptionSelectKnob}) {
        pBox->setChecked(false);
    }

    progressBarWiggleFeedback->setValue(0);
    progressBarWiggleFeedback->setMinimum(0);
    progressBarWiggleFeedback->setMaximum(200);
    // Hidden again because slotMessageReceived() takes a visible bar as the sign to count.
    progressBarWiggleFeedback->hide();

    labelMappedTo->setText(QString());
    labelErrorText->setText(QString());
}

void DlgControllerLearning::returnToChoosing() {
    stackedWidget->setCurrentWidget(page1Choose);
    m_pController->accept(this);
    emit listenForClicks();
}

// Commits the trial at the controller and hands the list to listeners. It needs m_mappings still
// filled, and resetWizard() empties that.
void DlgControllerLearning::commitLearnedMappings() {
    emit commitTemporaryInputMappings();
    emit inputMappingsLearned(m_mappings);
}

void DlgControllerLearning::visit(MidiController* pController) {
    m_pMidiController = pController;
    // Every return to the first page visits the controller again; the
    // connections are made once, so that each message is handled once.
    const auto type = Qt::UniqueConnection;
    // String-based connections are resolved at run time: a renamed signal or slot still compiles,
    // and just logs a warning here.
    connect(m_pMidiController,
            SIGNAL(messageReceived(unsigned char, unsigned char, unsigned char)),
            this,
            SLOT(slotMessageReceived(unsigned char, unsigned char, unsigned char)),
            type);
    connect(this,
            SIGNAL(learnTemporaryInputMappings(MidiInputMappings)),
            m_pMidiController,
            SLOT(learnTemporaryInputMappings(MidiInputMappings)),
            type);
    connect(this,
            SIGNAL(clearTemporaryInputMappings()),
            m_pMidiController,
            SLOT(clearTemporaryInputMappings()),
            type);
    connect(this,
            SIGNAL(commitTemporaryInputMappings()),
            m_pMidiController,
            SLOT(commitTemporaryInputMappings()),
            type);
    connect(this, SIGNAL(startLearning()), m_pMidiController, SLOT(startLearning()), type);
    connect(this, SIGNAL(stopLearning()), m_pMidiController, SLOT(stopLearning()), type);
    emit startLearning();
}

void DlgControllerLearning::visit(HidController*) {
    kLogger.warning() << "ERROR: DlgControllerLearning does not support HID devices.";
}

void DlgControllerLearning::visit(BulkController*) {
    kLogger.warning() << "ERROR: DlgControllerLearning does not support Bulk devices.";
}

// Common end of the three ways to choose: the picker menu, the combo box and a click in the user
// interface. Choosing while a trial runs accepts that trial and starts over.
void DlgControllerLearning::controlPicked(ConfigKey control) {
    QString title = m_controlPickerMenu.controlTitleForConfigKey(control);
    QString description = m_controlPickerMenu.descriptionForConfigKey(control);

    if (m_messagesLearned) {
        commitLearnedMappings();
        resetWizard();
        returnToChoosing();
    }

    // Stored after the reset above, which would clear it.
    m_currentControl = control;
    if (description.isEmpty()) {
        description = control.group + QLatin1Char(',') + control.item;
    }
    // Sets the text alone. After a reset the index is 0 while the title is shown, and
    // comboboxIndexChanged() is not called again.
    comboBoxChosenControl->setEditText(title);
    labelDescription->setText(tr("<i>Ready to learn %1</i>").arg(description));
    controlToMapMessage->setText(
            tr("Learning: %1. Now move a control on your controller.").arg(title));
    labelMappedTo->setText(QString());
    pushButtonStartLearn->setEnabled(true);
    pushButtonStartLearn->setFocus(Qt::OtherFocusReason);
}

void DlgControllerLearning::comboboxIndexChanged(int index) {
    // An index of -1 has no data and yields a default key, which is treated like the empty first
    // item.
    const ConfigKey control = comboBoxChosenControl->itemData(index).value<ConfigKey>();
    if (control.isNull()) {
        labelDescription->setText(QString());
        pushButtonStartLearn->setDisabled(true);
        return;
    }
    controlPicked(control);
}

// A click teaches only controls that the picker menu knows; for others the user gets a message and
// the current choice stays.
void DlgControllerLearning::controlClicked(ControlObject* pControl) {
    if (!pControl) {
        return;
    }
    const ConfigKey key = pControl->getKey();
    if (m_controlPickerMenu.controlExists(key)) {
        controlPicked(key);
        return;
    }
    kLogger.warning() << "Tarvo UI element clicked for which there is no learnable control "
                      << key.group << " " << key.item;
    QMessageBox::warning(this,
            VersionInfo::applicationName(),
            tr("The control you clicked in Tarvo is not learnable.\n"
               "This could be because you are using an old skin and this control is no longer "
               "supported.\n\nYou tried to learn: %1,%2")
                    .arg(key.group, key.item),
            QMessageBox::Ok);
}

void DlgControllerLearning::showControlMenu() {
    m_controlPickerMenu.exec(pushButtonChooseControl->mapToGlobal(QPoint(0, 0)));
}

void DlgControllerLearning::slotStartLearningPressed() {
    if (m_currentControl.isNull()) {
        return;
    }
    // Runs out if no message is recorded within 7 seconds; the first one stops it.
    m_firstMessageTimer.start();
    stackedWidget->setCurrentWidget(page2Learn);
}

void DlgControllerLearning::slotMessageReceived(
        unsigned char status, unsigned char control, unsigned char value) {
    // During a trial the control is moved to test it, so those messages must not add to the
    // recording.
    if (m_currentControl.isNull() ||
            m_messagesLearned) {
        return;
    }
    const MidiKey key(status, control);
    // A device that sends its clock all the time would otherwise keep restarting the end timer.
    // 0xF8 is dropped, 0xF7 still passes.
    if (key.status > kLastNonRealTimeStatus) {
        return;
    }

    // The start button is not required: once a control is chosen, the first message on the
    // choosing page moves the wizard on as well.
    if (m_messages.isEmpty()) {
        stackedWidget->setCurrentWidget(page2Learn);
    }
    // The size is read before the append: messages 1 to 11 see 0 to 10 and change nothing, message
    // 12 shows the bar at 0, message 13 sets it to 1.
    if (m_messages.size() > kMessagesBeforeProgress) {
        if (progressBarWiggleFeedback->isVisible()) {
            progressBarWiggleFeedback->setValue(progressBarWiggleFeedback->value() + 1);
        } else {
            progressBarWiggleFeedback->show();
        }
    }

    m_messages.append(qMakePair(key, value));
    m_firstMessageTimer.stop();

    if (midiOpCodeFromStatus(status) != MIDI_CC ||
            progressBarWiggleFeedback->value() != kMessagesBeforeProgress) {
        // Starting a running QTimer restarts it, which moves the end of the recording to 1500 ms
        // after this message.
        m_lastMessageTimer.start();
    }
}

// Ends the recording and guesses mappings from all messages at once. No guess means back to
// choosing with the control still set; otherwise the trial begins and the result is shown.
void DlgControllerLearning::slotTimerExpired() {
    const MidiInputMappings mappings =
            LearningUtils::guessMidiInputMappings(m_currentControl, m_messages);
    if (mappings.isEmpty()) {
        labelErrorText->setText(
                tr("Unable to detect a mapping -- please try again. Be sure to only touch one "
                   "control at once."));
        m_messages.clear();
        returnToChoosing();
        return;
    }

    m_messagesLearned = true;
    m_mappings = mappings;
    pushButtonRetry->setEnabled(true);
    emit learnTemporaryInputMappings(m_mappings);

    QString firstText;
    for (const MidiInputMapping& mapping : m_mappings) {
        const QString text = mappingText(mapping);
        // Null until the first mapping has been handled: the label and the boxes show that one,
        // even if several were learned.
        if (firstText.isNull()) {
            firstText = text;
            midiOptionInvert->setChecked(mapping.options.testFlag(MidiOption::Invert));
            midiOptionSelectKnob->setChecked(mapping.options.testFlag(MidiOption::SelectKnob));
            midiOptionSoftTakeover->setChecked(
                    mapping.options.testFlag(MidiOption::SoftTakeover));
            midiOptionSwitchMode->setChecked(mapping.options.testFlag(MidiOption::Switch));
        }
        if (tarvo::Logger::debugEnabled()) {
            kLogger.debug() << "DlgControllerLearning learned input mapping:" << text;
        }
    }

    labelMappedTo->setText(
            QStringLiteral("<i>%1 %2</i>").arg(tr("Successfully mapped control:"), firstText));
    stackedWidget->setCurrentWidget(page3Confirm);
}

void DlgControllerLearning::slotFirstMessageTimeout() {
    // The error text is set after this call, which empties that label. The chosen control is kept.
    resetWizard(true);
    labelErrorText->setText(tr("Didn't get any midi messages.  Please try again."));
    returnToChoosing();
}

void DlgControllerLearning::slotMidiOptionsChanged() {
    if (!m_messagesLearned) {
        return;
    }
    // The controller has to forget the old options first; then the same mappings are sent again
    // with new ones.
    emit clearTemporaryInputMappings();
    // The boxes apply to every learned mapping: with two mappings, ticking Invert inverts both,
    // and the other three options follow their boxes too.
    for (MidiInputMapping& mapping : m_mappings) {
        mapping.options.setFlag(MidiOption::Switch, midiOptionSwitchMode->isChecked());
        mapping.options.setFlag(MidiOption::SoftTakeover, midiOptionSoftTakeover->isChecked());
        mapping.options.setFlag(MidiOption::Invert, midiOptionInvert->isChecked());
        mapping.options.setFlag(MidiOption::SelectKnob, midiOptionSelectKnob->isChecked());
    }
    emit learnTemporaryInputMappings(m_mappings);
}

// Discards the trial and records the same control again at once, without passing the first page.
void DlgControllerLearning::slotRetry() {
    resetWizard(true);
    if (m_currentControl.isNull()) {
        return;
    }
    m_firstMessageTimer.start();
    stackedWidget->setCurrentWidget(page2Learn);
}

// Stops both timers and drops what was recorded, but keeps the control chosen so that learning can
// be started again.
void DlgControllerLearning::slotCancelLearn() {
    resetWizard(true);
    returnToChoosing();
}

// Serves the button for learning another control, which keeps the trial's mappings, and the
// constructor, where there is none to commit.
void DlgControllerLearning::slotChooseControlPressed() {
    if (m_messagesLearned) {
        commitLearnedMappings();
    }
    resetWizard();
    returnToChoosing();
}
