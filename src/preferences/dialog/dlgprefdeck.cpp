/*
 * Edits the options that decks and samplers share: time display, cue and key modes, loading rules,
 * and rate range, direction and step sizes. Members hold the pending choice: slotUpdate() fills
 * them from the settings, showPending() puts them into the widgets, and the widgets' slots write
 * the user's changes back. Apply stores them and passes them to the players, through per-player
 * control proxies and through settings common to all in RateControl. The proxies are added as the
 * numbers of decks and samplers grow. A time display changed from outside the page is the
 * exception, being stored at once.
 */
#include "preferences/dialog/dlgprefdeck.h"

#include <QButtonGroup>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "engine/ratecontrol.h"
#include "mixer/playermanager.h"

namespace {

const char kControlsGroup[] = "[Controls]";
const ConfigKey kTrackTimeDisplayControl(kControlsGroup, "ShowDurationRemaining");

// What the players read on track load ("[Controls]" "SpeedAutoReset").
enum SpeedAutoReset {
    // These numbers are what the settings hold, so they must not be renumbered. They are not bit
    // flags: 2 means both and 3 means speed alone.
    RESET_NONE = 0,
    RESET_PITCH = 1,
    RESET_PITCH_AND_SPEED = 2,
    RESET_SPEED = 3,
};

// The fallback for a stored range that the list below does not offer, so this value has to stay in
// that list.
constexpr int kDefaultRateRangePercent = 8;
constexpr double kDefaultTemporaryRateChangeCoarse = 4.00; // percent
constexpr double kDefaultTemporaryRateChangeFine = 2.00;
constexpr double kDefaultPermanentRateChangeCoarse = 0.50;
constexpr double kDefaultPermanentRateChangeFine = 0.05;
constexpr int kDefaultRateRampSensitivity = 250;
// The deck's key control: keylock keeps the original key, unlocking resets it.
constexpr int kDefaultKeylockMode = 0;
constexpr int kDefaultKeyunlockMode = 0;

const int kRateRangePercents[] = {4, 6, 8, 10, 16, 24, 50, 90};

ConfigKey controlsKey(const char* item) {
    return ConfigKey(kControlsGroup, item);
}

} // namespace

// The order matters: the settings are loaded first because addPlayer() hands out the key modes,
// then the proxies for the present players are made, and only then can applyToPlayers() reach
// anyone.
DlgPrefDeck::DlgPrefDeck(QWidget* pParent, UserSettingsPointer pConfig)
        : DlgPreferencePage(pParent),
          m_pConfig(pConfig),
          m_pTrackTimeDisplayProxy(nullptr),
          m_pNumDecks(nullptr),
          m_pNumSamplers(nullptr),
          m_pTrackTimeGroup(new QButtonGroup(this)),
          m_pKeylockGroup(new QButtonGroup(this)),
          m_pKeyunlockGroup(new QButtonGroup(this)) {
    setupUi(this);

    // The second argument is the number that is stored and sent to the players. It differs from
    // the position in the list (the second entry is mode 4), so code must go through the item data
    // and not the index.
    cueModeComboBox->addItem(tr("Tarvo mode"), 0);
    cueModeComboBox->addItem(tr("Tarvo mode (no blinking)"), 4);
    cueModeComboBox->addItem(tr("Pioneer mode"), 1);
    cueModeComboBox->addItem(tr("Denon mode"), 2);
    cueModeComboBox->addItem(tr("Numark mode"), 3);
    cueModeComboBox->addItem(tr("CUP mode"), 5);
    for (int percent : kRateRangePercents) {
        ComboBoxRateRange->addItem(tr("%1%").arg(percent), percent);
    }

    // A group makes its buttons exclusive among themselves, apart from the other radio buttons on
    // the page, and gives them one common signal.
    m_pTrackTimeGroup->addButton(radioButtonElapsed);
    m_pTrackTimeGroup->addButton(radioButtonRemaining);
    m_pTrackTimeGroup->addButton(radioButtonElapsedAndRemaining);
    m_pKeylockGroup->addButton(radioButtonCurrentKey);
    m_pKeylockGroup->addButton(radioButtonOriginalKey);
    m_pKeyunlockGroup->addButton(radioButtonResetUnlockedKey);
    m_pKeyunlockGroup->addButton(radioButtonKeepUnlockedKey);
    auto* pRampGroup = new QButtonGroup(this);
    pRampGroup->addButton(radioButtonRateRampModeStepping);
    pRampGroup->addButton(radioButtonRateRampModeLinear);

    // The position displays follow this control; the page makes it unless
    // it is there already.
    if (!ControlObject::getControl(kTrackTimeDisplayControl, false)) {
        // Owned by the page only when made here; otherwise the pointer stays null and the existing
        // control is merely used.
        m_pTrackTimeDisplay = std::make_unique<ControlObject>(kTrackTimeDisplayControl);
    }
    // Made after the check above, so that the control it refers to exists.
    m_pTrackTimeDisplayProxy = new ControlProxy(kTrackTimeDisplayControl, this);

    slotUpdate();
    // A control that was there before keeps its value. Setting the new one before the connection
    // below keeps this from coming back as a change that would be stored.
    if (m_pTrackTimeDisplay) {
        m_pTrackTimeDisplay->set(m_trackTimeDisplayMode);
    }
    m_pTrackTimeDisplayProxy->connectValueChanged(
            this, QOverload<double>::of(&DlgPrefDeck::slotSetTrackTimeDisplay));

    connect(cueModeComboBox,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefDeck::slotCueModeCombobox);
    connect(ComboBoxRateRange,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefDeck::slotRateRangeComboBox);
    // buttonClicked reports clicks by the user and not setChecked(), so filling the page does not
    // run these slots.
    connect(m_pTrackTimeGroup,
            QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked),
            this,
            QOverload<QAbstractButton*>::of(&DlgPrefDeck::slotSetTrackTimeDisplay));
    connect(m_pKeylockGroup,
            QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked),
            this,
            &DlgPrefDeck::slotKeyLockModeSelected);
    connect(m_pKeyunlockGroup,
            QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked),
            this,
            &DlgPrefDeck::slotKeyUnlockModeSelected);
    connect(checkBoxDisallowLoadToPlayingDeck,
            &QCheckBox::toggled,
            this,
            &DlgPrefDeck::slotDisallowTrackLoadToPlayingDeckCheckbox);
    connect(checkBoxJumpToCueOnTrackLoad,
            &QCheckBox::toggled,
            this,
            &DlgPrefDeck::slotJumpToCueOnTrackLoadCheckbox);
    connect(checkBoxResetSpeed, &QCheckBox::toggled, this, &DlgPrefDeck::slotUpdateSpeedAutoReset);
    connect(checkBoxResetPitch, &QCheckBox::toggled, this, &DlgPrefDeck::slotUpdatePitchAutoReset);
    connect(checkBoxInvertSpeedSlider,
            &QCheckBox::toggled,
            this,
            &DlgPrefDeck::slotRateInversionCheckbox);
    connect(spinBoxTemporaryRateCoarse,
            QOverload<double>::of(&QDoubleSpinBox::valueChanged),
            this,
            &DlgPrefDeck::slotRateTempCoarseSpinbox);
    connect(spinBoxTemporaryRateFine,
            QOverload<double>::of(&QDoubleSpinBox::valueChanged),
            this,
            &DlgPrefDeck::slotRateTempFineSpinbox);
    connect(spinBoxPermanentRateCoarse,
            QOverload<double>::of(&QDoubleSpinBox::valueChanged),
            this,
            &DlgPrefDeck::slotRatePermCoarseSpinbox);
    connect(spinBoxPermanentRateFine,
            QOverload<double>::of(&QDoubleSpinBox::valueChanged),
            this,
            &DlgPrefDeck::slotRatePermFineSpinbox);
    // One button is enough: it reports going on and going off, and off means stepping.
    connect(radioButtonRateRampModeLinear,
            &QRadioButton::toggled,
            this,
            &DlgPrefDeck::slotRateRampingModeLinearButton);
    connect(SliderRateRampSensitivity,
            &QSlider::valueChanged,
            this,
            &DlgPrefDeck::slotRateRampSensitivitySlider);

    m_pNumDecks = new ControlProxy("[Master]", "num_decks", this);
    m_pNumDecks->connectValueChanged(
            this, QOverload<double>::of(&DlgPrefDeck::slotNumDecksChanged));
    // True because the page's own values are passed on at the end of the constructor, so there is
    // no need to copy them from the first player.
    slotNumDecksChanged(m_pNumDecks->get(), true);
    m_pNumSamplers = new ControlProxy("[Master]", "num_samplers", this);
    m_pNumSamplers->connectValueChanged(
            this, QOverload<double>::of(&DlgPrefDeck::slotNumSamplersChanged));
    slotNumSamplersChanged(m_pNumSamplers->get(), true);

    applyToPlayers();
}

DlgPrefDeck::~DlgPrefDeck() = default;

// Reads everything anew, so pending edits are lost. Values the page cannot show are replaced by
// the default before they reach the widgets.
void DlgPrefDeck::slotUpdate() {
    int trackTimeDisplay = m_pConfig->getValue(controlsKey("PositionDisplay"), 0);
    // showPending() uses the mode as an index into three buttons, so it must be 0, 1 or 2.
    if (trackTimeDisplay < 0 || trackTimeDisplay > 2) {
        trackTimeDisplay = 0;
    }
    m_trackTimeDisplayMode = trackTimeDisplay;

    m_iCueMode = m_pConfig->getValue(controlsKey("CueDefault"), 0);
    if (cueModeComboBox->findData(m_iCueMode) < 0) {
        m_iCueMode = 0;
    }
    // The setting says allow and the member says disallow, so a missing entry means that loading
    // to a playing deck is disallowed.
    m_bDisallowTrackLoadToPlayingDeck =
            !m_pConfig->getValue(controlsKey("AllowTrackLoadToPlayingDeck"), false);
    // The players jump to the cue point while "CueRecall" reads 0.
    m_bJumpToCueOnTrackLoad = m_pConfig->getValue(controlsKey("CueRecall"), 0) == 0;

    m_iRateRangePercent =
            m_pConfig->getValue(controlsKey("RateRangePercent"), kDefaultRateRangePercent);
    if (ComboBoxRateRange->findData(m_iRateRangePercent) < 0) {
        m_iRateRangePercent = kDefaultRateRangePercent;
    }
    m_bRateInverted = m_pConfig->getValue(controlsKey("RateDir"), false);

    // One number is split into two check boxes: 2 sets both, 3 speed only, 1 pitch only, and 0 or
    // an unknown number neither. A missing entry reads as 1.
    const int reset = m_pConfig->getValue(controlsKey("SpeedAutoReset"), int(RESET_PITCH));
    m_speedAutoReset = reset == RESET_SPEED || reset == RESET_PITCH_AND_SPEED;
    m_pitchAutoReset = reset == RESET_PITCH || reset == RESET_PITCH_AND_SPEED;

    // Any number but 0 counts as 1, which keeps both key modes to the two values their buttons
    // stand for.
    m_keylockMode = m_pConfig->getValue(controlsKey("keylockMode"), kDefaultKeylockMode) != 0 ? 1 : 0;
    m_keyunlockMode =
            m_pConfig->getValue(controlsKey("keyunlockMode"), kDefaultKeyunlockMode) != 0 ? 1 : 0;

    m_bRateRamping = m_pConfig->getValue(controlsKey("RateRamp"), false);
    m_iRateRampSensitivity =
            m_pConfig->getValue(controlsKey("RateRampSensitivity"), kDefaultRateRampSensitivity);
    // In the setting names, Left stands for the coarse step and Right for the fine one, for
    // temporary and permanent changes alike.
    m_dRateTempCoarse = m_pConfig->getValue(
            controlsKey("RateTempLeft"), kDefaultTemporaryRateChangeCoarse);
    m_dRateTempFine =
            m_pConfig->getValue(controlsKey("RateTempRight"), kDefaultTemporaryRateChangeFine);
    m_dRatePermCoarse = m_pConfig->getValue(
            controlsKey("RatePermLeft"), kDefaultPermanentRateChangeCoarse);
    m_dRatePermFine =
            m_pConfig->getValue(controlsKey("RatePermRight"), kDefaultPermanentRateChangeFine);

    showPending();
}

// Members go to the widgets and are then read back, so afterwards both agree even where a widget
// could not take the value. Expects m_trackTimeDisplayMode to have been checked.
void DlgPrefDeck::showPending() {
    // The widgets' signals store what they show: limits of the spin boxes
    // and the slider make an odd stored value a valid one.
    cueModeComboBox->setCurrentIndex(qMax(0, cueModeComboBox->findData(m_iCueMode)));
    // findData() gives -1 for an unknown value; the first entry is then chosen, and the lines
    // below take over its data.
    ComboBoxRateRange->setCurrentIndex(qMax(0, ComboBoxRateRange->findData(m_iRateRangePercent)));
    m_iCueMode = cueModeComboBox->currentData().toInt();
    m_iRateRangePercent = ComboBoxRateRange->currentData().toInt();

    QAbstractButton* const timeButtons[] = {
            radioButtonElapsed, radioButtonRemaining, radioButtonElapsedAndRemaining};
    timeButtons[m_trackTimeDisplayMode]->setChecked(true);
    checkBoxDisallowLoadToPlayingDeck->setChecked(m_bDisallowTrackLoadToPlayingDeck);
    checkBoxJumpToCueOnTrackLoad->setChecked(m_bJumpToCueOnTrackLoad);
    checkBoxResetSpeed->setChecked(m_speedAutoReset);
    checkBoxResetPitch->setChecked(m_pitchAutoReset);
    checkBoxInvertSpeedSlider->setChecked(m_bRateInverted);
    (m_keylockMode == 1 ? radioButtonCurrentKey : radioButtonOriginalKey)->setChecked(true);
    (m_keyunlockMode == 0 ? radioButtonResetUnlockedKey : radioButtonKeepUnlockedKey)
            ->setChecked(true);
    (m_bRateRamping ? radioButtonRateRampModeLinear : radioButtonRateRampModeStepping)
            ->setChecked(true);

    spinBoxTemporaryRateCoarse->setValue(m_dRateTempCoarse);
    spinBoxTemporaryRateFine->setValue(m_dRateTempFine);
    spinBoxPermanentRateCoarse->setValue(m_dRatePermCoarse);
    spinBoxPermanentRateFine->setValue(m_dRatePermFine);
    SliderRateRampSensitivity->setValue(m_iRateRampSensitivity);
    // The signals alone are not enough. A spin box already at its maximum emits nothing when given
    // a still larger value, and the member would keep the number that is not shown. During
    // construction the signals are not connected yet either.
    m_dRateTempCoarse = spinBoxTemporaryRateCoarse->value();
    m_dRateTempFine = spinBoxTemporaryRateFine->value();
    m_dRatePermCoarse = spinBoxPermanentRateCoarse->value();
    m_dRatePermFine = spinBoxPermanentRateFine->value();
    m_iRateRampSensitivity = SliderRateRampSensitivity->value();
    // Set here as well because the button reports only a change, so an unchanged mode would leave
    // the slider's state as it was.
    SliderRateRampSensitivity->setEnabled(m_bRateRamping);
}

// Edits made in the widgets live only in the members until Apply, so reading the settings again is
// all it takes to drop them.
void DlgPrefDeck::slotCancel() {
    slotUpdate();
}

// Changes the pending values only; settings and players follow with Apply. The values have to
// match the defaults that slotUpdate() and slotApply() use for missing entries.
void DlgPrefDeck::slotResetToDefaults() {
    m_trackTimeDisplayMode = 0;
    m_iCueMode = 0;
    m_bDisallowTrackLoadToPlayingDeck = true;
    m_bJumpToCueOnTrackLoad = true;
    m_iRateRangePercent = kDefaultRateRangePercent;
    m_bRateInverted = false;
    // No for speed and yes for pitch is the pair that slotApply() stores as 1, the default for a
    // missing entry.
    m_speedAutoReset = false;
    m_pitchAutoReset = true;
    m_keylockMode = kDefaultKeylockMode;
    m_keyunlockMode = kDefaultKeyunlockMode;
    m_bRateRamping = false;
    m_iRateRampSensitivity = kDefaultRateRampSensitivity;
    m_dRateTempCoarse = kDefaultTemporaryRateChangeCoarse;
    m_dRateTempFine = kDefaultTemporaryRateChangeFine;
    m_dRatePermCoarse = kDefaultPermanentRateChangeCoarse;
    m_dRatePermFine = kDefaultPermanentRateChangeFine;
    showPending();
}

void DlgPrefDeck::slotApply() {
    // What the settings already read as (a missing entry as the default)
    // is not written again.
    const auto store = [this](const char* item, auto value, decltype(value) defaultValue) {
        // The default must equal the one slotUpdate() uses for the same item. If a missing range
        // were read as 8 but compared here with 10, a choice of 10 would never be written and
        // would come back as 8.
        m_pConfig->setValueIfChanged(controlsKey(item), value, defaultValue);
    };
    store("PositionDisplay", m_trackTimeDisplayMode, 0);
    store("CueDefault", m_iCueMode, 0);
    // Turned round again on the way out: disallowing is stored as 0.
    store("AllowTrackLoadToPlayingDeck", m_bDisallowTrackLoadToPlayingDeck ? 0 : 1, 0);
    store("CueRecall", m_bJumpToCueOnTrackLoad ? 0 : 1, 0);
    store("RateRangePercent", m_iRateRangePercent, kDefaultRateRangePercent);
    store("RateDir", m_bRateInverted ? 1 : 0, 0);
    // The reverse of the split in slotUpdate(). Both boxes have to be tested first, since either
    // of the single tests would also match that case.
    int reset = RESET_NONE;
    if (m_speedAutoReset && m_pitchAutoReset) {
        reset = RESET_PITCH_AND_SPEED;
    } else if (m_speedAutoReset) {
        reset = RESET_SPEED;
    } else if (m_pitchAutoReset) {
        reset = RESET_PITCH;
    }
    store("SpeedAutoReset", reset, int(RESET_PITCH));
    store("keylockMode", m_keylockMode, kDefaultKeylockMode);
    store("keyunlockMode", m_keyunlockMode, kDefaultKeyunlockMode);
    store("RateRamp", m_bRateRamping ? 1 : 0, 0);
    store("RateRampSensitivity", m_iRateRampSensitivity, kDefaultRateRampSensitivity);
    store("RateTempLeft", m_dRateTempCoarse, kDefaultTemporaryRateChangeCoarse);
    store("RateTempRight", m_dRateTempFine, kDefaultTemporaryRateChangeFine);
    store("RatePermLeft", m_dRatePermCoarse, kDefaultPermanentRateChangeCoarse);
    store("RatePermRight", m_dRatePermFine, kDefaultPermanentRateChangeFine);
    applyToPlayers();
    // The position displays are not part of applyToPlayers(); they get the new mode through this
    // one control.
    m_pTrackTimeDisplayProxy->set(m_trackTimeDisplayMode);
}

// Sends the pending values to the players known so far and writes nothing to the settings. Without
// players the loops do nothing.
void DlgPrefDeck::applyToPlayers() {
    setRateRangeForAllDecks(m_iRateRangePercent);
    setRateDirectionForAllDecks(m_bRateInverted);
    for (ControlProxy* pControl : qAsConst(m_cueControls)) {
        pControl->set(m_iCueMode);
    }
    for (ControlProxy* pControl : qAsConst(m_keylockModeControls)) {
        pControl->set(m_keylockMode);
    }
    for (ControlProxy* pControl : qAsConst(m_keyunlockModeControls)) {
        pControl->set(m_keyunlockMode);
    }
    // These belong to the class and not to one player, so a single call serves every deck and
    // sampler, including those added later.
    RateControl::setTempRateAmount1(m_dRateTempCoarse);
    RateControl::setTempRateAmount2(m_dRateTempFine);
    RateControl::setPermRateAmount1(m_dRatePermCoarse);
    RateControl::setPermRateAmount2(m_dRatePermFine);
    RateControl::setRateRampMode(
            m_bRateRamping ? RateControl::RampMode::Linear : RateControl::RampMode::Stepping);
    RateControl::setRateRampSensitivity(m_iRateRampSensitivity);
}

// Appends exactly one proxy to each list, so one index means the same player in all of them;
// setRateDirectionForAllDecks() relies on that. The page is the proxies' parent and deletes them.
void DlgPrefDeck::addPlayer(const QString& group) {
    m_rateControls.append(new ControlProxy(group, QStringLiteral("rate"), this));
    m_rateRangeControls.append(new ControlProxy(group, QStringLiteral("rateRange"), this));
    m_rateDirectionControls.append(new ControlProxy(group, QStringLiteral("rate_dir"), this));
    m_cueControls.append(new ControlProxy(group, QStringLiteral("cue_mode"), this));
    m_keylockModeControls.append(new ControlProxy(group, QStringLiteral("keylockMode"), this));
    // The key modes are given to the new player here because growing the number of players does
    // not run applyToPlayers().
    m_keylockModeControls.last()->set(m_keylockMode);
    m_keyunlockModeControls.append(new ControlProxy(group, QStringLiteral("keyunlockMode"), this));
    m_keyunlockModeControls.last()->set(m_keyunlockMode);
}

void DlgPrefDeck::slotNumDecksChanged(double numDecks, bool initializing) {
    const int count = static_cast<int>(numDecks);
    // A NaN is not equal to itself and is turned away by the first test. An equal or smaller count
    // is ignored too, since proxies are added but not removed.
    if (!(numDecks == numDecks) || count <= m_iNumConfiguredDecks) {
        return;
    }
    // Only the new players are added: going from 2 to 4 adds the indexes 2 and 3.
    for (int i = m_iNumConfiguredDecks; i < count; ++i) {
        addPlayer(PlayerManager::deckGroupName(i));
    }
    m_iNumConfiguredDecks = count;
    if (!initializing) {
        // New players follow what the first player uses now, not the members, which may hold edits
        // that have not been applied. first() is valid because the loop has just added at least
        // one player.
        setRateDirectionForAllDecks(m_rateDirectionControls.first()->get() == -1);
        // The control holds a fraction and the function takes percent, so 0.08 is passed on as 8.
        setRateRangeForAllDecks(static_cast<int>(m_rateRangeControls.first()->get() * 100.0));
    }
}

// Works as for decks and with the same lists. Samplers and decks are mixed there in the order they
// were added, so the first entry may be of either kind.
void DlgPrefDeck::slotNumSamplersChanged(double numSamplers, bool initializing) {
    const int count = static_cast<int>(numSamplers);
    if (!(numSamplers == numSamplers) || count <= m_iNumConfiguredSamplers) {
        return;
    }
    for (int i = m_iNumConfiguredSamplers; i < count; ++i) {
        addPlayer(PlayerManager::samplerGroupName(i));
    }
    m_iNumConfiguredSamplers = count;
    if (!initializing) {
        setRateDirectionForAllDecks(m_rateDirectionControls.first()->get() == -1);
        setRateRangeForAllDecks(static_cast<int>(m_rateRangeControls.first()->get() * 100.0));
    }
}

// Reaches samplers as well as decks, in spite of the name, because the lists hold both.
void DlgPrefDeck::setRateDirectionForAllDecks(bool inverted) {
    if (m_rateDirectionControls.isEmpty()) {
        return;
    }
    const double newDirection = inverted ? -1.0 : 1.0;
    // Each player compares its own direction: one added after the others
    // were inverted flips too.
    for (int i = 0; i < m_rateDirectionControls.size(); ++i) {
        ControlProxy* pDirection = m_rateDirectionControls.at(i);
        if (pDirection->get() != newDirection) {
            pDirection->set(newDirection);
            ControlProxy* pRate = m_rateControls.at(i);
            // The rate changes its sign with the direction, so their product stays the same: 0.5
            // times 1 becomes -0.5 times -1. A player that already has the direction must be
            // skipped, or its rate would flip without cause.
            pRate->set(-pRate->get());
        }
    }
}

void DlgPrefDeck::setRateRangeForAllDecks(int rangePercent) {
    for (ControlProxy* pControl : qAsConst(m_rateRangeControls)) {
        // An 8 in the list becomes a rateRange of 0.08.
        pControl->set(rangePercent / 100.0);
    }
}

// A click by the user: only the pending mode changes, and the displays follow with Apply.
void DlgPrefDeck::slotSetTrackTimeDisplay(QAbstractButton* pButton) {
    if (pButton == radioButtonRemaining) {
        m_trackTimeDisplayMode = 1;
    } else if (pButton == radioButtonElapsedAndRemaining) {
        m_trackTimeDisplayMode = 2;
    } else {
        m_trackTimeDisplayMode = 0;
    }
}

// The control was changed. The setting is written at once, without waiting for Apply, and the page
// follows.
void DlgPrefDeck::slotSetTrackTimeDisplay(double value) {
    // Anything outside 0 to 2 is shown as elapsed time. The range test comes before the
    // conversion, so that only values that fit are converted; NaN fails it as well.
    m_trackTimeDisplayMode = value >= 0 && value < 3 ? static_cast<int>(value) : 0;
    m_pConfig->set(controlsKey("PositionDisplay"), ConfigValue(QString::number(value)));
    if (m_trackTimeDisplayMode == 1) {
        // Checking a button from code emits no buttonClicked, so the overload for clicks is not
        // run in turn.
        radioButtonRemaining->setChecked(true);
    } else if (m_trackTimeDisplayMode == 2) {
        radioButtonElapsedAndRemaining->setChecked(true);
    } else {
        m_trackTimeDisplayMode = 0;
        radioButtonElapsed->setChecked(true);
    }
}

void DlgPrefDeck::slotCueModeCombobox(int index) {
    // The index is only a place in the list: index 1 gives cue mode 4.
    m_iCueMode = cueModeComboBox->itemData(index).toInt();
}

void DlgPrefDeck::slotRateRangeComboBox(int index) {
    // Stores the percentage and not the place; index 2 gives 8.
    m_iRateRangePercent = ComboBoxRateRange->itemData(index).toInt();
}

void DlgPrefDeck::slotRateInversionCheckbox(bool invert) {
    m_bRateInverted = invert;
}

void DlgPrefDeck::slotKeyLockModeSelected(QAbstractButton* pButton) {
    // 1 keeps the current key, 0 the original one.
    m_keylockMode = pButton == radioButtonCurrentKey ? 1 : 0;
}

void DlgPrefDeck::slotKeyUnlockModeSelected(QAbstractButton* pButton) {
    // Here 0 is the reset and 1 keeps the key.
    m_keyunlockMode = pButton == radioButtonResetUnlockedKey ? 0 : 1;
}

// This and the next three slots take a percentage the spin box has already limited; RateControl
// sees it with Apply.
void DlgPrefDeck::slotRateTempCoarseSpinbox(double value) {
    m_dRateTempCoarse = value;
}

void DlgPrefDeck::slotRateTempFineSpinbox(double value) {
    m_dRateTempFine = value;
}

void DlgPrefDeck::slotRatePermCoarseSpinbox(double value) {
    m_dRatePermCoarse = value;
}

void DlgPrefDeck::slotRatePermFineSpinbox(double value) {
    m_dRatePermFine = value;
}

void DlgPrefDeck::slotDisallowTrackLoadToPlayingDeckCheckbox(bool checked) {
    m_bDisallowTrackLoadToPlayingDeck = checked;
}

void DlgPrefDeck::slotJumpToCueOnTrackLoadCheckbox(bool checked) {
    m_bJumpToCueOnTrackLoad = checked;
}

void DlgPrefDeck::slotRateRampingModeLinearButton(bool checked) {
    // Runs for both directions of the switch. The sensitivity belongs to linear ramping, so its
    // slider is locked while stepping is chosen.
    m_bRateRamping = checked;
    SliderRateRampSensitivity->setEnabled(checked);
}

void DlgPrefDeck::slotRateRampSensitivitySlider(int value) {
    m_iRateRampSensitivity = value;
}

// The two reset boxes are kept apart while editing and become one number only in slotApply().
void DlgPrefDeck::slotUpdateSpeedAutoReset(bool checked) {
    m_speedAutoReset = checked;
}

void DlgPrefDeck::slotUpdatePitchAutoReset(bool checked) {
    m_pitchAutoReset = checked;
}
