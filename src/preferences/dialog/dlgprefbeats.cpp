/*
 * Holds the beat detection choices as pending members and moves them between the settings and the
 * widgets. loadSettings and setDefaults fill the members, slotUpdate shows them, and a widget's
 * change slot stores its value and calls slotUpdate again. Only slotApply writes to the settings,
 * so reset and cancel touch just the members and the page. The constructor fills the tracker list
 * and sets the ranges before it connects the slots, then loads, shows and applies once.
 */
#include "preferences/dialog/dlgprefbeats.h"

#include <QSignalBlocker>

namespace {

const QString kBpmGroup = QStringLiteral("[BPM]");
const QString kVampGroup = QStringLiteral("[Vamp]");

const ConfigKey kLibraryKey(kVampGroup, QStringLiteral("AnalyserBeatLibrary"));
const ConfigKey kPluginIdKey(kVampGroup, QStringLiteral("AnalyserBeatPluginID"));
const ConfigKey kEnabledKey(kBpmGroup, QStringLiteral("BPMDetectionEnabled"));
const ConfigKey kFixedTempoKey(kBpmGroup, QStringLiteral("BeatDetectionFixedTempoAssumption"));
const ConfigKey kOffsetKey(kBpmGroup, QStringLiteral("FixedTempoOffsetCorrection"));
const ConfigKey kReanalyzeKey(kBpmGroup, QStringLiteral("ReanalyzeWhenSettingsChange"));
const ConfigKey kFastAnalysisKey(kBpmGroup, QStringLiteral("FastAnalysisEnabled"));
const ConfigKey kRangeStartKey(kBpmGroup, QStringLiteral("BPMRangeStart"));
const ConfigKey kRangeEndKey(kBpmGroup, QStringLiteral("BPMRangeEnd"));

// loadSettings falls back on these for missing entries and setDefaults assigns them. slotApply
// compares with other values, those a missing entry means to the analyzer.
constexpr bool kDefaultEnabled = true;
constexpr bool kDefaultFixedTempo = true;
constexpr bool kDefaultOffsetCorrection = true;
constexpr bool kDefaultFastAnalysis = false;
constexpr bool kDefaultReanalyze = false;
constexpr int kDefaultMinBpm = 70;
constexpr int kDefaultMaxBpm = 140;
// Outside these the spin boxes cannot show a stored value.
constexpr int kLowestBpm = 10;
constexpr int kHighestBpm = 300;

// Reads the entry as text, so that one that is no whole number can be told from a stored number.
// Numbers outside the limits go to the nearer one: "500" gives 300 and "5" gives 10, while "128.5"
// fails toInt and gives the default.
int storedBpm(const UserSettingsPointer& pConfig, const ConfigKey& key, int defaultValue) {
    bool ok = false;
    const int value = pConfig->getValueString(key).toInt(&ok);
    return ok ? qBound(kLowestBpm, value, kHighestBpm) : defaultValue;
}

} // namespace

DlgPrefBeats::DlgPrefBeats(QWidget* pParent, UserSettingsPointer pConfig)
        : DlgPreferencePage(pParent),
          m_pConfig(pConfig),
          m_banalyzerEnabled(kDefaultEnabled),
          m_bfixedtempoEnabled(kDefaultFixedTempo),
          m_boffsetEnabled(kDefaultOffsetCorrection),
          m_FastAnalysisEnabled(kDefaultFastAnalysis),
          m_bReanalyze(kDefaultReanalyze),
          m_minBpm(kDefaultMinBpm),
          m_maxBpm(kDefaultMaxBpm) {
    setupUi(this);

    // The program's own beat tracker, the first entry being the default.
    m_availablePlugins.append({QStringLiteral("qm-tempotracker:0"),
            QStringLiteral("libtarvominimal"),
            tr("Tempo and Beat Tracker")});
    // Entries go in by list order, so pluginSelected can use the combo box index for the list.
    // Nothing is connected yet, so the first entry becoming current does not count as a choice.
    for (const Plugin& plugin : qAsConst(m_availablePlugins)) {
        plugincombo->addItem(plugin.name, plugin.id);
    }
    // Must precede the connections: a range that excludes the box's present value changes that
    // value, and the signal would overwrite m_minBpm or m_maxBpm.
    spinBoxBpmRangeStart->setRange(kLowestBpm, kHighestBpm);
    spinBoxBpmRangeEnd->setRange(kLowestBpm, kHighestBpm);

    connect(plugincombo,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefBeats::pluginSelected);
    connect(checkBoxAnalyzerEnabled,
            &QCheckBox::stateChanged,
            this,
            &DlgPrefBeats::analyzerEnabled);
    connect(checkBoxFixedTempo, &QCheckBox::stateChanged, this, &DlgPrefBeats::fixedtempoEnabled);
    connect(checkBoxOffsetCorr, &QCheckBox::stateChanged, this, &DlgPrefBeats::offsetEnabled);
    connect(checkBoxFastAnalysis,
            &QCheckBox::stateChanged,
            this,
            &DlgPrefBeats::fastAnalysisEnabled);
    connect(checkBoxReanalyze,
            &QCheckBox::stateChanged,
            this,
            &DlgPrefBeats::slotReanalyzeChanged);
    connect(spinBoxBpmRangeStart,
            QOverload<int>::of(&QSpinBox::valueChanged),
            this,
            &DlgPrefBeats::minBpmRangeChanged);
    connect(spinBoxBpmRangeEnd,
            QOverload<int>::of(&QSpinBox::valueChanged),
            this,
            &DlgPrefBeats::maxBpmRangeChanged);

    loadSettings();
    slotUpdate();
    // The analyzer reads what the page shows from the start.
    slotApply();
}

DlgPrefBeats::~DlgPrefBeats() = default;

// Sets the members only; the caller shows them. first() needs a non-empty list, which the
// constructor provides.
void DlgPrefBeats::setDefaults() {
    m_selectedAnalyzerId = m_availablePlugins.first().id;
    m_banalyzerEnabled = kDefaultEnabled;
    m_bfixedtempoEnabled = kDefaultFixedTempo;
    m_boffsetEnabled = kDefaultOffsetCorrection;
    m_FastAnalysisEnabled = kDefaultFastAnalysis;
    m_bReanalyze = kDefaultReanalyze;
    m_minBpm = kDefaultMinBpm;
    m_maxBpm = kDefaultMaxBpm;
}

void DlgPrefBeats::loadSettings() {
    // A tracker the page does not offer is replaced by the default.
    m_selectedAnalyzerId =
            offeredAnalyzerId(m_availablePlugins, m_pConfig->getValueString(kPluginIdKey));
    m_banalyzerEnabled = m_pConfig->getValue(kEnabledKey, kDefaultEnabled);
    m_bfixedtempoEnabled = m_pConfig->getValue(kFixedTempoKey, kDefaultFixedTempo);
    m_boffsetEnabled = m_pConfig->getValue(kOffsetKey, kDefaultOffsetCorrection);
    m_FastAnalysisEnabled = m_pConfig->getValue(kFastAnalysisKey, kDefaultFastAnalysis);
    m_bReanalyze = m_pConfig->getValue(kReanalyzeKey, kDefaultReanalyze);
    m_minBpm = storedBpm(m_pConfig, kRangeStartKey, kDefaultMinBpm);
    m_maxBpm = storedBpm(m_pConfig, kRangeEndKey, kDefaultMaxBpm);
    // Each end was read alone, so the pair can be crossed. With a stored start of 200 and no
    // stored end, the end becomes 140, and since 200 is above 140 both return to 70 and 140. Equal
    // ends are kept.
    if (m_minBpm > m_maxBpm) {
        m_minBpm = kDefaultMinBpm;
        m_maxBpm = kDefaultMaxBpm;
    }
}

// The change slots call this, so it must not set them off again. Without the blockers, a setRange
// that clamps the old value would store the clamped number as a choice, in the middle of the
// update.
void DlgPrefBeats::slotUpdate() {
    const QSignalBlocker blockPlugin(plugincombo);
    const QSignalBlocker blockEnabled(checkBoxAnalyzerEnabled);
    const QSignalBlocker blockFixed(checkBoxFixedTempo);
    const QSignalBlocker blockOffset(checkBoxOffsetCorr);
    const QSignalBlocker blockFast(checkBoxFastAnalysis);
    const QSignalBlocker blockReanalyze(checkBoxReanalyze);
    const QSignalBlocker blockStart(spinBoxBpmRangeStart);
    const QSignalBlocker blockEnd(spinBoxBpmRangeEnd);

    plugincombo->setCurrentIndex(qMax(0, plugincombo->findData(m_selectedAnalyzerId)));
    checkBoxAnalyzerEnabled->setChecked(m_banalyzerEnabled);
    checkBoxFixedTempo->setChecked(m_bfixedtempoEnabled);
    checkBoxOffsetCorr->setChecked(m_boffsetEnabled);
    checkBoxFastAnalysis->setChecked(m_FastAnalysisEnabled);
    checkBoxReanalyze->setChecked(m_bReanalyze);
    // Each end of the range keeps the other from passing it.
    spinBoxBpmRangeStart->setRange(kLowestBpm, m_maxBpm);
    spinBoxBpmRangeEnd->setRange(m_minBpm, kHighestBpm);
    // The values follow the ranges because setValue clamps to the range in force. Going from
    // 70-140 to 150-200, the start would stop at 140 if its upper limit had not become 200 first.
    spinBoxBpmRangeStart->setValue(m_minBpm);
    spinBoxBpmRangeEnd->setValue(m_maxBpm);

    // The options apply only to a running analyzer, the offset only to a
    // fixed tempo.
    plugincombo->setEnabled(m_banalyzerEnabled);
    checkBoxFixedTempo->setEnabled(m_banalyzerEnabled);
    checkBoxOffsetCorr->setEnabled(m_banalyzerEnabled && m_bfixedtempoEnabled);
    checkBoxFastAnalysis->setEnabled(m_banalyzerEnabled);
    checkBoxReanalyze->setEnabled(m_banalyzerEnabled);
    spinBoxBpmRangeStart->setEnabled(m_banalyzerEnabled);
    spinBoxBpmRangeEnd->setEnabled(m_banalyzerEnabled);
}

void DlgPrefBeats::slotResetToDefaults() {
    setDefaults();
    slotUpdate();
}

void DlgPrefBeats::slotCancel() {
    loadSettings();
    slotUpdate();
}

void DlgPrefBeats::slotApply() {
    // Against what the analyzer reads for a missing entry: off, no
    // plug-in, an empty range. An entry that reads as the choice already
    // stays as it is.
    m_pConfig->setValueIfChanged(kLibraryKey,
            analyzerLibrary(m_availablePlugins, m_selectedAnalyzerId),
            QString());
    m_pConfig->setValueIfChanged(kPluginIdKey, m_selectedAnalyzerId, QString());
    m_pConfig->setValueIfChanged(kEnabledKey, m_banalyzerEnabled, false);
    m_pConfig->setValueIfChanged(kFixedTempoKey, m_bfixedtempoEnabled, false);
    m_pConfig->setValueIfChanged(kOffsetKey, m_boffsetEnabled, false);
    m_pConfig->setValueIfChanged(kFastAnalysisKey, m_FastAnalysisEnabled, false);
    m_pConfig->setValueIfChanged(kReanalyzeKey, m_bReanalyze, false);
    // The page holds no end below 10, so neither can equal the 0 of a missing entry.
    m_pConfig->setValueIfChanged(kRangeStartKey, m_minBpm, 0);
    m_pConfig->setValueIfChanged(kRangeEndKey, m_maxBpm, 0);
}

// The index is -1 when the combo box has no current entry; the last id then stays.
void DlgPrefBeats::pluginSelected(int i) {
    if (i < 0 || i >= m_availablePlugins.size()) {
        return;
    }
    m_selectedAnalyzerId = m_availablePlugins.at(i).id;
    slotUpdate();
}

// stateChanged passes a Qt::CheckState, where 0 is unchecked. Switching the analyzer off only
// disables the other widgets; their values stay and are still applied.
void DlgPrefBeats::analyzerEnabled(int i) {
    m_banalyzerEnabled = i != 0;
    slotUpdate();
}

void DlgPrefBeats::fixedtempoEnabled(int i) {
    m_bfixedtempoEnabled = i != 0;
    slotUpdate();
}

void DlgPrefBeats::offsetEnabled(int i) {
    m_boffsetEnabled = i != 0;
    slotUpdate();
}

void DlgPrefBeats::fastAnalysisEnabled(int i) {
    m_FastAnalysisEnabled = i != 0;
    slotUpdate();
}

// slotUpdate makes the new start the lowest end allowed: with 90 here, the end box runs from 90 to
// 300.
void DlgPrefBeats::minBpmRangeChanged(int value) {
    m_minBpm = value;
    slotUpdate();
}

void DlgPrefBeats::maxBpmRangeChanged(int value) {
    m_maxBpm = value;
    slotUpdate();
}

void DlgPrefBeats::slotReanalyzeChanged(int value) {
    m_bReanalyze = value != 0;
    slotUpdate();
}
