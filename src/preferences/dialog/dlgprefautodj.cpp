/*
 * Lets the user edit the Auto DJ settings, with two entries for each: the page's choice, stored at
 * every widget change, and the one in effect, which changes only on apply. slotUpdate() fills the
 * widgets from the choices, falling back to what is in effect. slotApply() carries the shown
 * values into both sets, while slotCancel() copies the ones in effect back over the choices. A
 * reset changes the choices alone, so it too waits for an apply and can be cancelled. The table
 * kChoiceKeys pairs the two sets for the fallback and for cancel.
 */
#include "preferences/dialog/dlgprefautodj.h"

#include <QSignalBlocker>

namespace {

const QString kConfigGroup = QStringLiteral("[Auto DJ]");

// The page's choices, stored as they are made.
const ConfigKey kRequeueKey(kConfigGroup, QStringLiteral("RequeueBuff"));
const ConfigKey kMinimumAvailableKey(kConfigGroup, QStringLiteral("MinimumAvailableBuff"));
const ConfigKey kUseIgnoreTimeKey(kConfigGroup, QStringLiteral("UseIgnoreTimeBuff"));
const ConfigKey kIgnoreTimeKey(kConfigGroup, QStringLiteral("IgnoreTimeBuff"));
const ConfigKey kRandomQueueMinimumKey(
        kConfigGroup, QStringLiteral("RandomQueueMinimumAllowedBuff"));
const ConfigKey kEnableRandomQueueKey(kConfigGroup, QStringLiteral("EnableRandomQueueBuff"));

// What Auto DJ reads: the choices in effect, written on apply.
const ConfigKey kRequeueInEffect(kConfigGroup, QStringLiteral("Requeue"));
const ConfigKey kMinimumAvailableInEffect(kConfigGroup, QStringLiteral("MinimumAvailable"));
const ConfigKey kUseIgnoreTimeInEffect(kConfigGroup, QStringLiteral("UseIgnoreTime"));
const ConfigKey kIgnoreTimeInEffect(kConfigGroup, QStringLiteral("IgnoreTime"));
const ConfigKey kRandomQueueMinimumInEffect(
        kConfigGroup, QStringLiteral("RandomQueueMinimumAllowed"));
const ConfigKey kEnableRandomQueueInEffect(kConfigGroup, QStringLiteral("EnableRandomQueue"));

// Each choice with the key Auto DJ reads it from and the text the page
// stores for its default.
struct ChoiceKeys {
    // References to the constants above, which live as long as the program.
    const ConfigKey& choice;
    const ConfigKey& inEffect;
    const char* pDefaultText;
};
// A new setting needs a row here, or storedChoice() finds no fallback for it and slotCancel()
// passes it over. Each default text must agree with the matching kDefault constant below: cancel
// writes the text, whereas reset and apply use the constant.
const ChoiceKeys kChoiceKeys[] = {
        {kRequeueKey, kRequeueInEffect, "0"},
        {kMinimumAvailableKey, kMinimumAvailableInEffect, "20"},
        {kUseIgnoreTimeKey, kUseIgnoreTimeInEffect, "0"},
        {kIgnoreTimeKey, kIgnoreTimeInEffect, "23:59"},
        {kRandomQueueMinimumKey, kRandomQueueMinimumInEffect, "5"},
        {kEnableRandomQueueKey, kEnableRandomQueueInEffect, "0"},
};

// How Auto DJ reads a missing entry: no re-queueing, no random tracks, a
// random-queue minimum of 0, the ignore time in this format.
constexpr int kReadRandomQueueMinimum = 0;
const QString kReadTimeFormat = QStringLiteral("hh:mm");

// The entry of the requeue box that re-queues played tracks: the queue
// then never runs short, so random tracks are not added.
constexpr int kRequeueOn = 1;

constexpr int kDefaultRequeue = 0;
constexpr int kDefaultMinimumAvailable = 20;
constexpr bool kDefaultUseIgnoreTime = false;
const QTime kDefaultIgnoreTime(23, 59);
constexpr int kDefaultRandomQueueMinimum = 5;
constexpr bool kDefaultEnableRandomQueue = false;

// Digits, because storedBool() parses an integer: a word such as "true" would read as the default.
QString boolText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// The page's choice, or where none is stored the one in effect.
QString storedChoice(const UserSettingsPointer& pConfig, const ConfigKey& choice) {
    const QString value = pConfig->getValueString(choice);
    // Only a null string counts as missing. Text that is empty but not null is returned as it is,
    // and the callers, unable to parse it, use their defaults.
    if (!value.isNull()) {
        return value;
    }
    for (const ChoiceKeys& keys : kChoiceKeys) {
        if (keys.choice == choice) {
            return pConfig->getValueString(keys.inEffect);
        }
    }
    // A key without a row in the table: the null string makes the callers use their defaults.
    return QString();
}

// The stored integer when it is a number the widget can show, else the
// default.
int storedInt(const UserSettingsPointer& pConfig,
        const ConfigKey& key, int defaultValue, int minimum, int maximum) {
    // An out-of-range number is replaced, not clamped: with two entries in the requeue box the
    // range is 0 to 1, so a stored "7" gives the default 0, not 1. Missing, non-numeric and
    // overflowing text leaves ok false and ends the same way.
    bool ok = false;
    const int value = storedChoice(pConfig, key).toInt(&ok);
    return ok && value >= minimum && value <= maximum ? value : defaultValue;
}

// Any number but 0 is true, so "2" and "-1" count as on; text that is no number gives the default.
bool storedBool(const UserSettingsPointer& pConfig, const ConfigKey& key, bool defaultValue) {
    bool ok = false;
    const int value = storedChoice(pConfig, key).toInt(&ok);
    return ok ? value != 0 : defaultValue;
}

// Writes the number where Auto DJ would read another one.
void putInt(const UserSettingsPointer& pConfig, const ConfigKey& key, int value, int readDefault) {
    // readDefault must be what Auto DJ assumes for a missing entry, which is not always the page's
    // default. With no entry and a readDefault of 0, a value of 0 writes nothing and 1 is written;
    // with "1" stored, a value of 0 is written.
    if (pConfig->getValue<int>(key, readDefault) != value) {
        pConfig->setValue(key, value);
    }
}

} // namespace

DlgPrefAutoDJ::DlgPrefAutoDJ(QWidget* pParent, UserSettingsPointer pConfig)
        : DlgPreferencePage(pParent),
          m_pConfig(pConfig) {
    // Creates the widgets, so it must precede the connections. No slot is connected yet, so
    // initial values set here are not stored as choices.
    setupUi(this);

    connect(ComboBoxAutoDjRequeue,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefAutoDJ::slotSetAutoDjRequeue);
    // A second slot on the same signal. Slots run in the order they were connected: the requeue
    // choice is stored first, then the random-track widgets are adjusted to it.
    connect(ComboBoxAutoDjRequeue,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefAutoDJ::slotEnableAutoDJRandomQueueComboBox);
    connect(autoDjMinimumAvailableSpinBox,
            QOverload<int>::of(&QSpinBox::valueChanged),
            this,
            &DlgPrefAutoDJ::slotSetAutoDjMinimumAvailable);
    connect(autoDjIgnoreTimeCheckBox,
            &QCheckBox::stateChanged,
            this,
            &DlgPrefAutoDJ::slotSetAutoDjUseIgnoreTime);
    connect(autoDjIgnoreTimeEdit,
            &QTimeEdit::timeChanged,
            this,
            &DlgPrefAutoDJ::slotSetAutoDjIgnoreTime);
    connect(ComboBoxAutoDjRandomQueue,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefAutoDJ::slotEnableAutoDJRandomQueue);
    connect(autoDjRandomQueueMinimumSpinBox,
            QOverload<int>::of(&QSpinBox::valueChanged),
            this,
            &DlgPrefAutoDJ::slotSetAutoDJRandomQueueMin);

    // Stores nothing although the slots are connected by now, since slotUpdate() blocks the
    // widgets' signals.
    slotUpdate();
}

DlgPrefAutoDJ::~DlgPrefAutoDJ() = default;

void DlgPrefAutoDJ::slotUpdate() {
    // The last valid index is the number of entries less one, so the range follows the form when
    // entries are added.
    const int requeue = storedInt(m_pConfig, kRequeueKey, kDefaultRequeue,
            0, ComboBoxAutoDjRequeue->count() - 1);
    const int minimumAvailable = storedInt(m_pConfig, kMinimumAvailableKey,
            kDefaultMinimumAvailable, autoDjMinimumAvailableSpinBox->minimum(),
            autoDjMinimumAvailableSpinBox->maximum());
    const bool useIgnoreTime = storedBool(m_pConfig, kUseIgnoreTimeKey, kDefaultUseIgnoreTime);
    // Parsed in the widget's display format, the one slotSetAutoDjIgnoreTime() stores in. Missing
    // text or text in another form gives an invalid time, replaced below.
    QTime ignoreTime = QTime::fromString(
            storedChoice(m_pConfig, kIgnoreTimeKey), autoDjIgnoreTimeEdit->displayFormat());
    if (!ignoreTime.isValid()) {
        ignoreTime = kDefaultIgnoreTime;
    }
    // The limits come from the spin box, which would otherwise clamp a stored number silently
    // instead of showing the default.
    const int randomQueueMinimum = storedInt(m_pConfig, kRandomQueueMinimumKey,
            kDefaultRandomQueueMinimum, autoDjRandomQueueMinimumSpinBox->minimum(),
            autoDjRandomQueueMinimumSpinBox->maximum());
    // With re-queueing on, random tracks are off whatever is stored.
    const bool randomQueue = requeue != kRequeueOn &&
            storedBool(m_pConfig, kEnableRandomQueueKey, kDefaultEnableRandomQueue);

    // Showing the settings writes nothing.
    const QSignalBlocker blockRequeue(ComboBoxAutoDjRequeue);
    const QSignalBlocker blockMinimum(autoDjMinimumAvailableSpinBox);
    const QSignalBlocker blockUseIgnore(autoDjIgnoreTimeCheckBox);
    const QSignalBlocker blockIgnoreTime(autoDjIgnoreTimeEdit);
    const QSignalBlocker blockRandom(ComboBoxAutoDjRandomQueue);
    const QSignalBlocker blockRandomMinimum(autoDjRandomQueueMinimumSpinBox);
    ComboBoxAutoDjRequeue->setCurrentIndex(requeue);
    autoDjMinimumAvailableSpinBox->setValue(minimumAvailable);
    autoDjIgnoreTimeCheckBox->setChecked(useIgnoreTime);
    autoDjIgnoreTimeEdit->setTime(ignoreTime);
    // The slots that switch widgets on and off do not run while signals are blocked, so each
    // enabled state is set here by hand.
    autoDjIgnoreTimeEdit->setEnabled(useIgnoreTime);
    ComboBoxAutoDjRandomQueue->setCurrentIndex(randomQueue ? 1 : 0);
    ComboBoxAutoDjRandomQueue->setEnabled(requeue != kRequeueOn);
    autoDjRandomQueueMinimumSpinBox->setValue(randomQueueMinimum);
    autoDjRandomQueueMinimumSpinBox->setEnabled(randomQueue);
}

// Works from the widgets, not from the stored text: where slotUpdate() had to show a default for
// an unusable entry, the default is what gets applied.
void DlgPrefAutoDJ::slotApply() {
    // Every choice is stored as it is made; this stores what is shown
    // where the choices read otherwise, and adds no entry for a default.
    m_pConfig->setValueIfChanged(
            kRequeueKey, ComboBoxAutoDjRequeue->currentIndex(), kDefaultRequeue);
    m_pConfig->setValueIfChanged(kMinimumAvailableKey,
            autoDjMinimumAvailableSpinBox->value(),
            kDefaultMinimumAvailable);
    m_pConfig->setValueIfChanged(
            kUseIgnoreTimeKey, autoDjIgnoreTimeCheckBox->isChecked(), kDefaultUseIgnoreTime);
    const QString format = autoDjIgnoreTimeEdit->displayFormat();
    // Both times are turned into text in the same format, so that the value and its default can be
    // compared.
    m_pConfig->setValueIfChanged(kIgnoreTimeKey,
            autoDjIgnoreTimeEdit->time().toString(format),
            kDefaultIgnoreTime.toString(format));
    m_pConfig->setValueIfChanged(kRandomQueueMinimumKey,
            autoDjRandomQueueMinimumSpinBox->value(),
            kDefaultRandomQueueMinimum);
    m_pConfig->setValueIfChanged(kEnableRandomQueueKey,
            ComboBoxAutoDjRandomQueue->currentIndex() != 0,
            kDefaultEnableRandomQueue);
    applyInEffect();
}

// The one place where the page writes the entries in effect. It takes the values from the widgets
// and leaves out those that Auto DJ would read correctly anyway.
void DlgPrefAutoDJ::applyInEffect() {
    // Auto DJ reads these at each use: what is written here counts from
    // its next decision on.
    putInt(m_pConfig, kRequeueInEffect, ComboBoxAutoDjRequeue->currentIndex(), kDefaultRequeue);
    // A missing entry stands for 20 here: showing 20 without an entry writes nothing, showing 15
    // writes it.
    putInt(m_pConfig,
            kMinimumAvailableInEffect,
            autoDjMinimumAvailableSpinBox->value(),
            kDefaultMinimumAvailable);
    putInt(m_pConfig,
            kUseIgnoreTimeInEffect,
            autoDjIgnoreTimeCheckBox->isChecked() ? 1 : 0,
            kDefaultUseIgnoreTime ? 1 : 0);
    const QTime ignoreTime = autoDjIgnoreTimeEdit->time();
    const QTime readIgnoreTime = QTime::fromString(
            m_pConfig->getValue(kIgnoreTimeInEffect, kDefaultIgnoreTime.toString(kReadTimeFormat)),
            kReadTimeFormat);
    // Only hours and minutes are compared, as the stored format holds no more; a difference in
    // seconds causes no write. An entry that cannot be parsed gives an invalid time, whose hour is
    // -1, so it differs from any shown time and is replaced.
    if (readIgnoreTime.hour() != ignoreTime.hour() ||
            readIgnoreTime.minute() != ignoreTime.minute()) {
        m_pConfig->setValue(kIgnoreTimeInEffect, ignoreTime.toString(kReadTimeFormat));
    }
    // Decides which default the minimum is compared with. A shown minimum of 5 without an entry is
    // written when random tracks are on, since 0 would be read, and left out when they are off. A
    // minimum of 7 is written in both cases.
    const bool randomQueue = ComboBoxAutoDjRandomQueue->currentIndex() != 0;
    // Auto DJ takes a missing minimum as 0; it counts only with random
    // tracks on.
    putInt(m_pConfig,
            kRandomQueueMinimumInEffect,
            autoDjRandomQueueMinimumSpinBox->value(),
            randomQueue ? kReadRandomQueueMinimum : kDefaultRandomQueueMinimum);
    putInt(m_pConfig, kEnableRandomQueueInEffect, randomQueue ? 1 : 0, 0);
}

void DlgPrefAutoDJ::slotCancel() {
    // The choices made since the last apply go; Auto DJ never saw them.
    for (const ChoiceKeys& keys : kChoiceKeys) {
        // Without a stored choice the page already shows what is in effect, so there is nothing to
        // take back.
        if (!m_pConfig->exists(keys.choice)) {
            continue;
        }
        const QString choice = m_pConfig->getValueString(keys.choice);
        const QString inEffect = m_pConfig->getValueString(keys.inEffect);
        // No entry in effect means that Auto DJ runs on the default. A requeue choice of "1" then
        // goes back to "0"; the entry is overwritten, not removed.
        if (inEffect.isNull()) {
            if (choice != QLatin1String(keys.pDefaultText)) {
                m_pConfig->setValue(keys.choice, QString::fromLatin1(keys.pDefaultText));
            }
        } else if (choice != inEffect) {
            // Copied as text, without parsing: a minimum of "35" chosen while "20" is in effect
            // becomes "20" again.
            m_pConfig->setValue(keys.choice, inEffect);
        }
    }
    // The widgets still show the dropped choices until they are filled again.
    slotUpdate();
}

// The defaults are written out even where no choice is stored: for a missing choice storedChoice()
// would return the one in effect, and the page would show that instead of the default.
void DlgPrefAutoDJ::slotResetToDefaults() {
    m_pConfig->setValue(kRequeueKey, kDefaultRequeue);
    m_pConfig->setValue(kMinimumAvailableKey, kDefaultMinimumAvailable);
    m_pConfig->setValue(kUseIgnoreTimeKey, boolText(kDefaultUseIgnoreTime));
    // In the display format, because slotUpdate() parses it with that format right afterwards.
    m_pConfig->setValue(kIgnoreTimeKey,
            kDefaultIgnoreTime.toString(autoDjIgnoreTimeEdit->displayFormat()));
    m_pConfig->setValue(kRandomQueueMinimumKey, kDefaultRandomQueueMinimum);
    m_pConfig->setValue(kEnableRandomQueueKey, boolText(kDefaultEnableRandomQueue));
    slotUpdate();
}

void DlgPrefAutoDJ::slotSetAutoDjRequeue(int) {
    // The signal's argument is not needed: the box already holds the new index when the slot runs.
    m_pConfig->setValue(kRequeueKey, ComboBoxAutoDjRequeue->currentIndex());
}

void DlgPrefAutoDJ::slotSetAutoDjMinimumAvailable(int value) {
    m_pConfig->setValue(kMinimumAvailableKey, value);
}

void DlgPrefAutoDJ::slotSetAutoDjUseIgnoreTime(int checkState) {
    // A partly checked box counts as off.
    const bool useIgnoreTime = checkState == Qt::Checked;
    m_pConfig->setValue(kUseIgnoreTimeKey, boolText(useIgnoreTime));
    // The time is only greyed out. It stays shown and stored, and is there again when the box is
    // checked.
    autoDjIgnoreTimeEdit->setEnabled(useIgnoreTime);
}

void DlgPrefAutoDJ::slotSetAutoDjIgnoreTime(QTime a_rTime) {
    // The choice keeps the widget's format; applyInEffect() converts the time to the one Auto DJ
    // reads.
    m_pConfig->setValue(kIgnoreTimeKey, a_rTime.toString(autoDjIgnoreTimeEdit->displayFormat()));
}

void DlgPrefAutoDJ::slotSetAutoDJRandomQueueMin(int value) {
    m_pConfig->setValue(kRandomQueueMinimumKey, value);
}

// Re-queueing and random tracks exclude each other. Choosing re-queueing overwrites the
// random-track choice, so switching from 0 to 1 and back to 0 does not bring random tracks back:
// the stored "1" has become "0" on the way.
void DlgPrefAutoDJ::slotEnableAutoDJRandomQueueComboBox(int index) {
    if (index == kRequeueOn) {
        m_pConfig->setValue(kEnableRandomQueueKey, boolText(false));
        // Keeps slotEnableAutoDJRandomQueue() from running for this change; its work, storing the
        // choice and disabling the minimum, is done here directly.
        const QSignalBlocker blocker(ComboBoxAutoDjRandomQueue);
        ComboBoxAutoDjRandomQueue->setCurrentIndex(0);
        ComboBoxAutoDjRandomQueue->setEnabled(false);
        autoDjRandomQueueMinimumSpinBox->setEnabled(false);
    } else {
        ComboBoxAutoDjRandomQueue->setEnabled(true);
        autoDjRandomQueueMinimumSpinBox->setEnabled(
                storedBool(m_pConfig, kEnableRandomQueueKey, kDefaultEnableRandomQueue));
    }
}

// Reached when the user changes the box: where the page sets the index itself, it blocks the
// signal. Any entry but the first counts as on, the same test as in slotApply().
void DlgPrefAutoDJ::slotEnableAutoDJRandomQueue(int value) {
    const bool enable = value != 0;
    autoDjRandomQueueMinimumSpinBox->setEnabled(enable);
    m_pConfig->setValue(kEnableRandomQueueKey, boolText(enable));
}
