#include "preferences/dialog/dlgprefautodj.h"

#include <QSignalBlocker>

namespace {

const QString kConfigGroup = QStringLiteral("[Auto DJ]");

const ConfigKey kRequeueKey(kConfigGroup, QStringLiteral("RequeueBuff"));
const ConfigKey kMinimumAvailableKey(kConfigGroup, QStringLiteral("MinimumAvailableBuff"));
const ConfigKey kUseIgnoreTimeKey(kConfigGroup, QStringLiteral("UseIgnoreTimeBuff"));
const ConfigKey kIgnoreTimeKey(kConfigGroup, QStringLiteral("IgnoreTimeBuff"));
const ConfigKey kRandomQueueMinimumKey(
        kConfigGroup, QStringLiteral("RandomQueueMinimumAllowedBuff"));
const ConfigKey kEnableRandomQueueKey(kConfigGroup, QStringLiteral("EnableRandomQueueBuff"));

// The entry of the requeue box that re-queues played tracks: the queue
// then never runs short, so random tracks are not added.
constexpr int kRequeueOn = 1;

constexpr int kDefaultRequeue = 0;
constexpr int kDefaultMinimumAvailable = 20;
constexpr bool kDefaultUseIgnoreTime = false;
const QTime kDefaultIgnoreTime(23, 59);
constexpr int kDefaultRandomQueueMinimum = 5;
constexpr bool kDefaultEnableRandomQueue = false;

QString boolText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// The stored integer when it is a number the widget can show, else the
// default.
int storedInt(const UserSettingsPointer& pConfig,
        const ConfigKey& key, int defaultValue, int minimum, int maximum) {
    bool ok = false;
    const int value = pConfig->getValueString(key).toInt(&ok);
    return ok && value >= minimum && value <= maximum ? value : defaultValue;
}

} // namespace

DlgPrefAutoDJ::DlgPrefAutoDJ(QWidget* pParent, UserSettingsPointer pConfig)
        : DlgPreferencePage(pParent),
          m_pConfig(pConfig) {
    setupUi(this);

    connect(ComboBoxAutoDjRequeue,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefAutoDJ::slotSetAutoDjRequeue);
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

    slotUpdate();
}

DlgPrefAutoDJ::~DlgPrefAutoDJ() = default;

void DlgPrefAutoDJ::slotUpdate() {
    const int requeue = storedInt(m_pConfig, kRequeueKey, kDefaultRequeue,
            0, ComboBoxAutoDjRequeue->count() - 1);
    const int minimumAvailable = storedInt(m_pConfig, kMinimumAvailableKey,
            kDefaultMinimumAvailable, autoDjMinimumAvailableSpinBox->minimum(),
            autoDjMinimumAvailableSpinBox->maximum());
    const bool useIgnoreTime = m_pConfig->getValue(kUseIgnoreTimeKey, kDefaultUseIgnoreTime);
    QTime ignoreTime = QTime::fromString(
            m_pConfig->getValueString(kIgnoreTimeKey), autoDjIgnoreTimeEdit->displayFormat());
    if (!ignoreTime.isValid()) {
        ignoreTime = kDefaultIgnoreTime;
    }
    const int randomQueueMinimum = storedInt(m_pConfig, kRandomQueueMinimumKey,
            kDefaultRandomQueueMinimum, autoDjRandomQueueMinimumSpinBox->minimum(),
            autoDjRandomQueueMinimumSpinBox->maximum());
    // With re-queueing on, random tracks are off whatever is stored.
    const bool randomQueue = requeue != kRequeueOn &&
            m_pConfig->getValue(kEnableRandomQueueKey, kDefaultEnableRandomQueue);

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
    autoDjIgnoreTimeEdit->setEnabled(useIgnoreTime);
    ComboBoxAutoDjRandomQueue->setCurrentIndex(randomQueue ? 1 : 0);
    ComboBoxAutoDjRandomQueue->setEnabled(requeue != kRequeueOn);
    autoDjRandomQueueMinimumSpinBox->setValue(randomQueueMinimum);
    autoDjRandomQueueMinimumSpinBox->setEnabled(randomQueue);
}

void DlgPrefAutoDJ::slotApply() {
    // Every change is stored as it is made; this stores what is shown
    // where the settings read otherwise, and adds no entry for a default.
    m_pConfig->setValueIfChanged(
            kRequeueKey, ComboBoxAutoDjRequeue->currentIndex(), kDefaultRequeue);
    m_pConfig->setValueIfChanged(kMinimumAvailableKey,
            autoDjMinimumAvailableSpinBox->value(),
            kDefaultMinimumAvailable);
    m_pConfig->setValueIfChanged(
            kUseIgnoreTimeKey, autoDjIgnoreTimeCheckBox->isChecked(), kDefaultUseIgnoreTime);
    const QString format = autoDjIgnoreTimeEdit->displayFormat();
    m_pConfig->setValueIfChanged(kIgnoreTimeKey,
            autoDjIgnoreTimeEdit->time().toString(format),
            kDefaultIgnoreTime.toString(format));
    m_pConfig->setValueIfChanged(kRandomQueueMinimumKey,
            autoDjRandomQueueMinimumSpinBox->value(),
            kDefaultRandomQueueMinimum);
    m_pConfig->setValueIfChanged(kEnableRandomQueueKey,
            ComboBoxAutoDjRandomQueue->currentIndex() != 0,
            kDefaultEnableRandomQueue);
}

void DlgPrefAutoDJ::slotCancel() {
    // Nothing is pending: the page shows what is stored.
    slotUpdate();
}

void DlgPrefAutoDJ::slotResetToDefaults() {
    m_pConfig->setValue(kRequeueKey, kDefaultRequeue);
    m_pConfig->setValue(kMinimumAvailableKey, kDefaultMinimumAvailable);
    m_pConfig->setValue(kUseIgnoreTimeKey, boolText(kDefaultUseIgnoreTime));
    m_pConfig->setValue(kIgnoreTimeKey,
            kDefaultIgnoreTime.toString(autoDjIgnoreTimeEdit->displayFormat()));
    m_pConfig->setValue(kRandomQueueMinimumKey, kDefaultRandomQueueMinimum);
    m_pConfig->setValue(kEnableRandomQueueKey, boolText(kDefaultEnableRandomQueue));
    slotUpdate();
}

void DlgPrefAutoDJ::slotSetAutoDjRequeue(int) {
    m_pConfig->setValue(kRequeueKey, ComboBoxAutoDjRequeue->currentIndex());
}

void DlgPrefAutoDJ::slotSetAutoDjMinimumAvailable(int value) {
    m_pConfig->setValue(kMinimumAvailableKey, value);
}

void DlgPrefAutoDJ::slotSetAutoDjUseIgnoreTime(int checkState) {
    // A partly checked box counts as off.
    const bool useIgnoreTime = checkState == Qt::Checked;
    m_pConfig->setValue(kUseIgnoreTimeKey, boolText(useIgnoreTime));
    autoDjIgnoreTimeEdit->setEnabled(useIgnoreTime);
}

void DlgPrefAutoDJ::slotSetAutoDjIgnoreTime(QTime a_rTime) {
    m_pConfig->setValue(kIgnoreTimeKey, a_rTime.toString(autoDjIgnoreTimeEdit->displayFormat()));
}

void DlgPrefAutoDJ::slotSetAutoDJRandomQueueMin(int value) {
    m_pConfig->setValue(kRandomQueueMinimumKey, value);
}

void DlgPrefAutoDJ::slotEnableAutoDJRandomQueueComboBox(int index) {
    if (index == kRequeueOn) {
        m_pConfig->setValue(kEnableRandomQueueKey, boolText(false));
        const QSignalBlocker blocker(ComboBoxAutoDjRandomQueue);
        ComboBoxAutoDjRandomQueue->setCurrentIndex(0);
        ComboBoxAutoDjRandomQueue->setEnabled(false);
        autoDjRandomQueueMinimumSpinBox->setEnabled(false);
    } else {
        ComboBoxAutoDjRandomQueue->setEnabled(true);
        autoDjRandomQueueMinimumSpinBox->setEnabled(
                m_pConfig->getValue(kEnableRandomQueueKey, kDefaultEnableRandomQueue));
    }
}

void DlgPrefAutoDJ::slotEnableAutoDJRandomQueue(int value) {
    const bool enable = value != 0;
    autoDjRandomQueueMinimumSpinBox->setEnabled(enable);
    m_pConfig->setValue(kEnableRandomQueueKey, boolText(enable));
}
