/*
 * Lets the user choose the key detector, its options and the notation keys are shown in. The
 * widget slots put a choice into a member and call slotUpdate, which redraws the whole page from
 * the members with signals blocked; slotApply stores them. The notation differs: it goes to the
 * library's control as soon as it is chosen and is read back from there through currentNotation.
 * Custom key names live only in the line edits until slotApply.
 */
#include "preferences/dialog/dlgprefkey.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "control/controlproxy.h"

namespace {

const QString kKeyGroup = QStringLiteral("[Key]");
const QString kVampGroup = QStringLiteral("[Vamp]");

const ConfigKey kLibraryKey(kVampGroup, QStringLiteral("AnalyserKeyLibrary"));
const ConfigKey kPluginIdKey(kVampGroup, QStringLiteral("AnalyserKeyPluginID"));
const ConfigKey kEnabledKey(kKeyGroup, QStringLiteral("KeyDetectionEnabled"));
const ConfigKey kFastAnalysisKey(kKeyGroup, QStringLiteral("FastAnalysisEnabled"));
const ConfigKey kReanalyzeKey(kKeyGroup, QStringLiteral("ReanalyzeWhenSettingsChange"));
const ConfigKey kNotationControlKey(QStringLiteral("[Library]"), QStringLiteral("key_notation"));

constexpr bool kDefaultEnabled = true;
constexpr bool kDefaultFastAnalysis = false;
constexpr bool kDefaultReanalyze = false;
constexpr KeyUtils::KeyNotation kDefaultNotation = KeyUtils::Traditional;

// The page counts on the enum running from C_MAJOR to B_MINOR without gaps, the twelve major keys
// first.
constexpr int kFirstKey = tarvo::track::io::key::C_MAJOR;
constexpr int kLastKey = tarvo::track::io::key::B_MINOR;
constexpr int kKeysPerMode = 12;

// Where the custom name of a key is stored, e.g. "CustomKeyName_C_MAJOR".
ConfigKey customNameKey(KeyUtils::ChromaticKey key) {
    // The enum's value name is part of the stored entry, so renaming a value would cut users off
    // from the name they stored for that key.
    return ConfigKey(kKeyGroup,
            QStringLiteral("CustomKeyName_") +
                    QString::fromStdString(tarvo::track::io::key::ChromaticKey_Name(key)));
}

} // namespace

DlgPrefKey::DlgPrefKey(QWidget* pParent, UserSettingsPointer pConfig)
        : DlgPreferencePage(pParent),
          m_pConfig(pConfig),
          m_bAnalyzerEnabled(kDefaultEnabled),
          m_bFastAnalysisEnabled(kDefaultFastAnalysis),
          m_bReanalyzeEnabled(kDefaultReanalyze),
          m_pKeyNotation(new ControlProxy(this)),
          m_notation(kDefaultNotation) {
    setupUi(this);
    // The library's control; missing in a program without a library.
    m_pKeyNotation->initialize(kNotationControlKey, false);

    // The program's own key detector, the first entry being the default.
    m_availablePlugins.append({QStringLiteral("qm-keydetector:2"),
            QStringLiteral("libtarvominimal"),
            tr("Key Detector")});
    // The rows follow the order of m_availablePlugins, which lets pluginSelected use the row as an
    // index. The id as item data lets slotUpdate find the row again.
    for (const Plugin& plugin : qAsConst(m_availablePlugins)) {
        plugincombo->addItem(plugin.name, plugin.id);
    }

    // Major keys on the left, minor keys on the right, each beside a label
    // with its traditional name.
    for (int value = kFirstKey; value <= kLastKey; ++value) {
        const auto key = static_cast<KeyUtils::ChromaticKey>(value);
        // The 14th key has the offset 13: row 13 % 12 = 1 and column 2 for its label, with the
        // edit in column 3.
        const int row = (value - kFirstKey) % kKeysPerMode;
        const int column = value - kFirstKey < kKeysPerMode ? 0 : 2;
        auto* pLabel = new QLabel(KeyUtils::keyToString(key, KeyUtils::Traditional), this);
        pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* pEdit = new QLineEdit(this);
        pEdit->setObjectName(QStringLiteral("keyNameEdit%1").arg(value));
        pLabel->setBuddy(pEdit);
        gridLayoutKeyNames->addWidget(pLabel, row, column);
        gridLayoutKeyNames->addWidget(pEdit, row, column + 1);
        // The map only refers to the edits; the page owns them as their parent.
        m_keyLineEdits.insert(key, pEdit);
    }

    connect(plugincombo,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefKey::pluginSelected);
    connect(checkBoxAnalyzerEnabled, &QCheckBox::stateChanged, this, &DlgPrefKey::analyzerEnabled);
    connect(checkBoxFastAnalysis,
            &QCheckBox::stateChanged,
            this,
            &DlgPrefKey::fastAnalysisEnabled);
    connect(checkBoxReanalyze, &QCheckBox::stateChanged, this, &DlgPrefKey::reanalyzeEnabled);
    connect(radioNotationOpenKey, &QRadioButton::toggled, this, &DlgPrefKey::setNotationOpenKey);
    connect(radioNotationLancelot, &QRadioButton::toggled, this, &DlgPrefKey::setNotationLancelot);
    connect(radioNotationTraditional,
            &QRadioButton::toggled,
            this,
            &DlgPrefKey::setNotationTraditional);
    connect(radioNotationCustom, &QRadioButton::toggled, this, &DlgPrefKey::setNotationCustom);

    // The order matters: loadSettings fills the members and the name fields, slotUpdate shows them
    // and may replace the names by those of the current notation, and slotApply stores the result.
    loadSettings();
    slotUpdate();
    // The analyzer reads what the page shows from the start.
    slotApply();
}

DlgPrefKey::~DlgPrefKey() = default;

KeyUtils::KeyNotation DlgPrefKey::currentNotation() const {
    // Without the control the page's own m_notation is the only record of the choice.
    if (!m_pKeyNotation->valid()) {
        return m_notation;
    }
    const KeyUtils::KeyNotation notation =
            KeyUtils::keyNotationFromNumericValue(m_pKeyNotation->get());
    // NoNotation has no radio button on the page, so it reads as the default.
    return notation == KeyUtils::NoNotation ? kDefaultNotation : notation;
}

// Reads the stored settings into the members and the name fields. The other widgets stay as they
// are until slotUpdate, which has to follow.
void DlgPrefKey::loadSettings() {
    // A detector the page does not offer is replaced by the default.
    m_selectedAnalyzerId =
            offeredAnalyzerId(m_availablePlugins, m_pConfig->getValueString(kPluginIdKey));
    // A missing entry reads as on here, while slotApply hands over off as the value of a missing
    // entry. The two defaults differ on purpose of that call: it has to go by what the analyzer
    // would read.
    m_bAnalyzerEnabled = m_pConfig->getValue(kEnabledKey, kDefaultEnabled);
    m_bFastAnalysisEnabled = m_pConfig->getValue(kFastAnalysisKey, kDefaultFastAnalysis);
    m_bReanalyzeEnabled = m_pConfig->getValue(kReanalyzeKey, kDefaultReanalyze);

    // A key without a stored name goes by its traditional one.
    for (auto it = m_keyLineEdits.constBegin(); it != m_keyLineEdits.constEnd(); ++it) {
        // A stored name of nothing but spaces counts as missing, and the field shows the
        // traditional name.
        const QString name = m_pConfig->getValueString(customNameKey(it.key())).trimmed();
        it.value()->setText(name.isEmpty()
                        ? KeyUtils::keyToString(it.key(), KeyUtils::Traditional)
                        : name);
    }
}

void DlgPrefKey::slotUpdate() {
    {
        // The slots of these widgets call slotUpdate themselves; unblocked, a changed widget would
        // re-enter it halfway through.
        const QSignalBlocker blockPlugin(plugincombo);
        const QSignalBlocker blockEnabled(checkBoxAnalyzerEnabled);
        const QSignalBlocker blockFast(checkBoxFastAnalysis);
        const QSignalBlocker blockReanalyze(checkBoxReanalyze);
        // findData gives -1 for an id that is not listed, which qMax turns into the first row.
        plugincombo->setCurrentIndex(qMax(0, plugincombo->findData(m_selectedAnalyzerId)));
        checkBoxAnalyzerEnabled->setChecked(m_bAnalyzerEnabled);
        checkBoxFastAnalysis->setChecked(m_bFastAnalysisEnabled);
        checkBoxReanalyze->setChecked(m_bReanalyzeEnabled);
        // With detection off the other choices are greyed out but keep their values for when it is
        // switched on again.
        plugincombo->setEnabled(m_bAnalyzerEnabled);
        checkBoxFastAnalysis->setEnabled(m_bAnalyzerEnabled);
        checkBoxReanalyze->setEnabled(m_bAnalyzerEnabled);
    }

    // Read anew each time, because the control is shared and may have been changed from outside
    // this page.
    const KeyUtils::KeyNotation notation = currentNotation();
    {
        // Blocked so that showing the notation does not write it back to the control.
        const QSignalBlocker blockOpenKey(radioNotationOpenKey);
        const QSignalBlocker blockLancelot(radioNotationLancelot);
        const QSignalBlocker blockTraditional(radioNotationTraditional);
        const QSignalBlocker blockCustom(radioNotationCustom);
        // Qt ignores setChecked(false) on the checked button of an exclusive group; that button
        // goes off when the chosen one is checked. The order of these four calls therefore does
        // not matter.
        radioNotationOpenKey->setChecked(notation == KeyUtils::OpenKey);
        radioNotationLancelot->setChecked(notation == KeyUtils::Lancelot);
        radioNotationTraditional->setChecked(notation == KeyUtils::Traditional);
        radioNotationCustom->setChecked(notation == KeyUtils::Custom);
    }
    // Custom names are the user's; the other notations name the keys.
    for (auto it = m_keyLineEdits.constBegin(); it != m_keyLineEdits.constEnd(); ++it) {
        // In Custom the texts are left alone, or each slotUpdate would wipe out names being
        // edited.
        if (notation != KeyUtils::Custom) {
            it.value()->setText(KeyUtils::keyToString(it.key(), notation));
        }
        it.value()->setEnabled(notation == KeyUtils::Custom);
    }
}

// Sets the members only; except for the notation, nothing takes effect before slotApply. Stored
// custom names survive, as slotApply writes names in the Custom notation alone.
void DlgPrefKey::slotResetToDefaults() {
    m_selectedAnalyzerId = m_availablePlugins.first().id;
    m_bAnalyzerEnabled = kDefaultEnabled;
    m_bFastAnalysisEnabled = kDefaultFastAnalysis;
    m_bReanalyzeEnabled = kDefaultReanalyze;
    // Comes last because it ends in slotUpdate, which shows the members set above.
    setNotation(kDefaultNotation);
}

void DlgPrefKey::slotCancel() {
    // Also puts the stored names back into the fields. slotUpdate then keeps them in Custom and
    // replaces them in another notation.
    loadSettings();
    slotUpdate();
}

void DlgPrefKey::slotApply() {
    // Against what the analyzer reads for a missing entry: off, the
    // program's own detector. An entry that reads as the choice already
    // stays as it is.
    const QString defaultId = m_availablePlugins.first().id;
    // The library is derived from the selected id, so both entries always describe the same
    // detector.
    m_pConfig->setValueIfChanged(kLibraryKey,
            analyzerLibrary(m_availablePlugins, m_selectedAnalyzerId),
            analyzerLibrary(m_availablePlugins, defaultId));
    m_pConfig->setValueIfChanged(kPluginIdKey, m_selectedAnalyzerId, defaultId);
    m_pConfig->setValueIfChanged(kEnabledKey, m_bAnalyzerEnabled, false);
    m_pConfig->setValueIfChanged(kFastAnalysisKey, m_bFastAnalysisEnabled, false);
    m_pConfig->setValueIfChanged(kReanalyzeKey, m_bReanalyzeEnabled, false);
    // In another notation the fields hold that notation's names, not the
    // user's. A key without a stored name goes by its traditional one.
    if (currentNotation() == KeyUtils::Custom) {
        // An emptied field is stored as an empty name, which loadSettings shows as the traditional
        // one again.
        for (auto it = m_keyLineEdits.constBegin(); it != m_keyLineEdits.constEnd(); ++it) {
            m_pConfig->setValueIfChanged(customNameKey(it.key()),
                    it.value()->text().trimmed(),
                    KeyUtils::keyToString(it.key(), KeyUtils::Traditional));
        }
    }
}

void DlgPrefKey::pluginSelected(int i) {
    // The box reports -1 when no row is selected; the detector chosen before then stays.
    if (i < 0 || i >= m_availablePlugins.size()) {
        return;
    }
    m_selectedAnalyzerId = m_availablePlugins.at(i).id;
    slotUpdate();
}

void DlgPrefKey::analyzerEnabled(int i) {
    // The signal carries a Qt::CheckState, 0 for unchecked and 2 for checked.
    m_bAnalyzerEnabled = i != 0;
    slotUpdate();
}

void DlgPrefKey::fastAnalysisEnabled(int i) {
    m_bFastAnalysisEnabled = i != 0;
    slotUpdate();
}

void DlgPrefKey::reanalyzeEnabled(int i) {
    m_bReanalyzeEnabled = i != 0;
    slotUpdate();
}

// Switches to a notation that names the keys itself: the fields show its names and are locked.
// Custom goes through setNotationCustom instead, which must not overwrite them.
void DlgPrefKey::setNotation(KeyUtils::KeyNotation notation) {
    for (auto it = m_keyLineEdits.constBegin(); it != m_keyLineEdits.constEnd(); ++it) {
        it.value()->setText(KeyUtils::keyToString(it.key(), notation));
        it.value()->setEnabled(false);
    }
    // The member and the control are both set before slotUpdate, which asks currentNotation. With
    // the old value still there, it would switch the radio buttons back.
    m_notation = notation;
    m_pKeyNotation->set(static_cast<double>(notation));
    slotUpdate();
}

void DlgPrefKey::setNotationOpenKey(bool checked) {
    // toggled also fires for the button that goes off. Without this check, leaving a notation
    // would select it again.
    if (checked) {
        setNotation(KeyUtils::OpenKey);
    }
}

void DlgPrefKey::setNotationLancelot(bool checked) {
    if (checked) {
        setNotation(KeyUtils::Lancelot);
    }
}

void DlgPrefKey::setNotationTraditional(bool checked) {
    if (checked) {
        setNotation(KeyUtils::Traditional);
    }
}

void DlgPrefKey::setNotationCustom(bool checked) {
    if (!checked) {
        return;
    }
    // Only unlocks the fields. They keep the names of the notation shown before, as a start for
    // the user to edit.
    for (QLineEdit* pEdit : qAsConst(m_keyLineEdits)) {
        pEdit->setEnabled(true);
    }
    m_notation = KeyUtils::Custom;
    m_pKeyNotation->set(static_cast<double>(KeyUtils::Custom));
    slotUpdate();
}
