/*
 * Keeps the page's widgets, the stored ReplayGain choices and the decks' pre-gain controls in
 * step. slotUpdate() carries stored values to the widgets. A change by the user goes the other
 * way: the widget's slot stores it and ends in slotApply(), which stores whatever still differs
 * and sets the controls through applyToPregain(). The widgets are the shared state, since
 * slotApply() and applyToPregain() read the choices from them. showChoices() therefore fills them
 * with their signals blocked, or showing a stored value would count as a change.
 */
#include "preferences/dialog/dlgprefreplaygain.h"

#include <QSignalBlocker>

#include "control/controlobject.h"
#include "util/math.h"

namespace {

const QString kConfigGroup = QStringLiteral("[ReplayGain]");
const ConfigKey kInitialReplayGainBoostKey(kConfigGroup, QStringLiteral("InitialReplayGainBoost"));
const ConfigKey kInitialDefaultBoostKey(kConfigGroup, QStringLiteral("InitialDefaultBoost"));
const ConfigKey kReplayGainEnabledKey(kConfigGroup, QStringLiteral("ReplayGainEnabled"));

// The playback controls of the decks' pre-gain; the boosts are factors.
const ConfigKey kBoostControlKey(kConfigGroup, QStringLiteral("ReplayGainBoost"));
const ConfigKey kDefaultBoostControlKey(kConfigGroup, QStringLiteral("DefaultBoost"));
// Same group and item as kReplayGainEnabledKey, but this one is looked up among the controls,
// while the other reads the stored setting.
const ConfigKey kEnabledControlKey(kConfigGroup, QStringLiteral("ReplayGainEnabled"));

// ReplayGain brings tracks to this loudness before the boost.
constexpr int kReferenceLufs = -18;

// The boost and enabled defaults serve as the fallback for a missing stored value and as the
// target of slotResetToDefaults(). The analyzer defaults are used by the reset alone, because
// reading those choices goes through m_rgSettings.
constexpr int kDefaultReplayGainBoost = 0;
constexpr int kDefaultDefaultBoost = 0;
constexpr bool kDefaultReplayGainEnabled = true;
constexpr bool kDefaultAnalyzerEnabled = true;
constexpr int kDefaultAnalyzerVersion = 2;
constexpr bool kDefaultReanalyze = false;

// The decks' controls; nothing (and no warning) without an engine.
void setControl(const ConfigKey& key, double value) {
    if (ControlObject* pControl = ControlObject::getControl(key, false)) {
        pControl->set(value);
    }
}

// The stored boost when it is a number the slider can show, else the
// default.
int storedBoost(const UserSettingsPointer& pConfig,
        const ConfigKey& key, int defaultValue, const QSlider* pSlider) {
    bool ok = false;
    // toInt() fails for an empty or non-numeric text, which tells a missing value apart from a
    // stored 0. The range is tested here because setValue() would clamp: on a slider from -6 to 6,
    // a stored 40 would show as 6 instead of the default.
    const int value = pConfig->getValueString(key).toInt(&ok);
    return ok && value >= pSlider->minimum() && value <= pSlider->maximum() ? value
                                                                          : defaultValue;
}

} // namespace

DlgPrefReplayGain::DlgPrefReplayGain(QWidget* pParent, UserSettingsPointer pConfig)
        : DlgPreferencePage(pParent),
          m_pConfig(pConfig),
          m_rgSettings(pConfig) {
    setupUi(this);

    connect(EnableGain, &QCheckBox::stateChanged, this, &DlgPrefReplayGain::slotSetRGEnabled);
    connect(SliderReplayGainBoost,
            &QSlider::valueChanged,
            this,
            &DlgPrefReplayGain::slotUpdateReplayGainBoost);
    connect(SliderDefaultBoost,
            &QSlider::valueChanged,
            this,
            &DlgPrefReplayGain::slotUpdateDefaultBoost);
    for (QRadioButton* pButton : {radioButtonRGDisabled, radioButtonRG1, radioButtonRG2}) {
        connect(pButton, &QRadioButton::toggled, this, [this](bool checked) {
            // Of the two toggles of a change, the one that switches on.
            if (checked) {
                slotSetRGAnalyzerChanged();
            }
        });
    }
    connect(checkBoxReanalyze, &QCheckBox::stateChanged, this, &DlgPrefReplayGain::slotSetReanalyze);

    // This has to come first, because applyToPregain() takes its values from the widgets and not
    // from the settings.
    slotUpdate();
    // The decks start with the stored choices.
    applyToPregain();
}

DlgPrefReplayGain::~DlgPrefReplayGain() = default;

void DlgPrefReplayGain::slotUpdate() {
    const int boost = storedBoost(
            m_pConfig, kInitialReplayGainBoostKey, kDefaultReplayGainBoost, SliderReplayGainBoost);
    const int defaultBoost = storedBoost(
            m_pConfig, kInitialDefaultBoostKey, kDefaultDefaultBoost, SliderDefaultBoost);
    const bool enabled = m_pConfig->getValue(kReplayGainEnabledKey, kDefaultReplayGainEnabled);
    const bool analyzerEnabled = m_rgSettings.getReplayGainAnalyzerEnabled();
    // A version other than the two analyzers is the newer one.
    const int version = m_rgSettings.getReplayGainAnalyzerVersion() == 1 ? 1 : 2;

    showChoices(enabled,
            boost,
            defaultBoost,
            analyzerEnabled,
            version,
            m_rgSettings.getReplayGainReanalyze());
    // With the signals blocked in showChoices(), no slot refreshes the labels and the enabled
    // states, so it is done by hand here.
    SliderReplayGainBoost->setEnabled(enabled);
    setLabelCurrentReplayGainBoost(boost);
    LabelDefaultBoost->setText(tr("%1 dB").arg(defaultBoost));
    checkBoxReanalyze->setEnabled(analyzerEnabled);
}

void DlgPrefReplayGain::slotResetToDefaults() {
    showChoices(kDefaultReplayGainEnabled,
            kDefaultReplayGainBoost,
            kDefaultDefaultBoost,
            kDefaultAnalyzerEnabled,
            kDefaultAnalyzerVersion,
            kDefaultReanalyze);
    // The order matters: slotApply() stores the defaults just shown, and slotUpdate() then reads
    // them back to refresh labels and enabled states. The other way round, slotUpdate() would
    // bring the old choices back.
    slotApply();
    slotUpdate();
}

void DlgPrefReplayGain::slotApply() {
    // Only what differs from what the readers see is stored.
    const int boost = SliderReplayGainBoost->value();
    // The stored side goes through the same fallback as the display. A stored "abc" reads as 0, so
    // it is left alone while the slider is at 0 and replaced once the slider is at 3.
    if (storedBoost(m_pConfig, kInitialReplayGainBoostKey, kDefaultReplayGainBoost,
                SliderReplayGainBoost) != boost) {
        m_rgSettings.setInitialReplayGainBoost(boost);
    }
    const int defaultBoost = SliderDefaultBoost->value();
    if (storedBoost(m_pConfig, kInitialDefaultBoostKey, kDefaultDefaultBoost,
                SliderDefaultBoost) != defaultBoost) {
        m_rgSettings.setInitialDefaultBoost(defaultBoost);
    }
    const bool enabled = EnableGain->isChecked();
    if (m_pConfig->getValue(kReplayGainEnabledKey, kDefaultReplayGainEnabled) != enabled) {
        m_rgSettings.setReplayGainEnabled(enabled);
    }
    const bool analyzerEnabled = !radioButtonRGDisabled->isChecked();
    if (m_rgSettings.getReplayGainAnalyzerEnabled() != analyzerEnabled) {
        m_rgSettings.setReplayGainAnalyzerEnabled(analyzerEnabled);
    }
    const int version = radioButtonRG1->isChecked() ? 1 : 2;
    // The version is compared as the settings return it, not as slotUpdate() maps it: a 3 shows as
    // version 2, differs here and is replaced by 2.
    if (m_rgSettings.getReplayGainAnalyzerVersion() != version) {
        m_rgSettings.setReplayGainAnalyzerVersion(version);
    }
    const bool reanalyze = checkBoxReanalyze->isChecked();
    if (m_rgSettings.getReplayGainReanalyze() != reanalyze) {
        m_rgSettings.setReplayGainReanalyze(reanalyze);
    }
    // Runs even if nothing was stored above, because the widgets' slots store their own value
    // before they call slotApply().
    applyToPregain();
}

void DlgPrefReplayGain::applyToPregain() {
    // The sliders are in dB, the pre-gain multiplies by the boosts.
    setControl(kBoostControlKey, db2ratio(SliderReplayGainBoost->value()));
    setControl(kDefaultBoostControlKey, db2ratio(SliderDefaultBoost->value()));
    setControl(kEnabledControlKey, EnableGain->isChecked() ? 1.0 : 0.0);
}

void DlgPrefReplayGain::slotUpdateReplayGainBoost() {
    const int value = SliderReplayGainBoost->value();
    m_rgSettings.setInitialReplayGainBoost(value);
    setLabelCurrentReplayGainBoost(value);
    slotApply();
}

void DlgPrefReplayGain::showChoices(bool enabled,
        int boost,
        int defaultBoost,
        bool analyzerEnabled,
        int version,
        bool reanalyze) {
    // The blockers last until the method returns, so none of the setters below reaches a slot that
    // would store or apply a half-filled page.
    const QSignalBlocker blockEnabled(EnableGain);
    const QSignalBlocker blockBoost(SliderReplayGainBoost);
    const QSignalBlocker blockDefault(SliderDefaultBoost);
    const QSignalBlocker blockDisabled(radioButtonRGDisabled);
    const QSignalBlocker blockRG1(radioButtonRG1);
    const QSignalBlocker blockRG2(radioButtonRG2);
    const QSignalBlocker blockReanalyze(checkBoxReanalyze);
    EnableGain->setChecked(enabled);
    SliderReplayGainBoost->setValue(boost);
    SliderDefaultBoost->setValue(defaultBoost);
    // Exactly one of the three buttons is given true, provided the version is 1 or 2; slotUpdate()
    // maps other versions to 2 for this.
    radioButtonRGDisabled->setChecked(!analyzerEnabled);
    radioButtonRG1->setChecked(analyzerEnabled && version == 1);
    radioButtonRG2->setChecked(analyzerEnabled && version == 2);
    checkBoxReanalyze->setChecked(reanalyze);
}

// The value is the boost in dB: 3 shows as "-15 LUFS (adjust by +3 dB)", and 0 as "-18 LUFS
// (adjust by +0 dB)".
void DlgPrefReplayGain::setLabelCurrentReplayGainBoost(int value) {
    LabelReplayGainBoost->setText(tr("%1 LUFS (adjust by %2 dB)")
                                          .arg(value + kReferenceLufs)
                                          .arg(QString::asprintf("%+d", value)));
}

void DlgPrefReplayGain::slotUpdateDefaultBoost() {
    const int value = SliderDefaultBoost->value();
    m_rgSettings.setInitialDefaultBoost(value);
    LabelDefaultBoost->setText(tr("%1 dB").arg(value));
    slotApply();
}

void DlgPrefReplayGain::slotSetRGEnabled() {
    // Stored before slotUpdate(), which sets the check box from the settings and would otherwise
    // turn it back. slotUpdate() is called for the boost slider, which is enabled only while
    // ReplayGain is.
    m_rgSettings.setReplayGainEnabled(EnableGain->isChecked());
    slotUpdate();
    slotApply();
}

void DlgPrefReplayGain::slotSetRGAnalyzerChanged() {
    const bool analyzerEnabled = !radioButtonRGDisabled->isChecked();
    m_rgSettings.setReplayGainAnalyzerEnabled(analyzerEnabled);
    checkBoxReanalyze->setEnabled(analyzerEnabled);
    m_rgSettings.setReplayGainAnalyzerVersion(radioButtonRG1->isChecked() ? 1 : 2);
    slotApply();
}

void DlgPrefReplayGain::slotSetReanalyze() {
    m_rgSettings.setReplayGainReanalyze(checkBoxReanalyze->isChecked());
    slotApply();
}
