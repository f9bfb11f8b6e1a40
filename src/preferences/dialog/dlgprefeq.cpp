/*
 * Lets the user pick an EQ and a quick effect per deck, an effect with sliders for the main
 * output, two EQ frequencies and some switches. slotUpdate() reads the settings into the widgets
 * with their signals blocked; deck choices then wait in the combo boxes until applySelections()
 * loads them into the racks and stores them. The frequency sliders, the bypass and the single-EQ
 * switch take effect at once and run applySelections() too, so they also carry out waiting deck
 * choices. m_inSlotPopulateDeckEffectSelectors marks a refill of the boxes, during which their
 * change signals are ignored.
 */
#include "preferences/dialog/dlgprefeq.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpacerItem>
#include <cmath>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "effects/effect.h"
#include "effects/effectchain.h"
#include "effects/effectchainslot.h"
#include "effects/effectparameter.h"
#include "effects/effectrack.h"
#include "effects/effectsbackend.h"
#include "effects/effectslot.h"
#include "effects/effectsmanager.h"
#include "engine/effects/effectmanifest.h"
#include "mixer/playermanager.h"

namespace {

const char kConfigGroup[] = "[Mixer Profile]";
const char kEnableEqs[] = "EnableEQs";
const char kEqsOnly[] = "EQsOnly";
const char kSingleEq[] = "SingleEQEffect";
const char kEffectForGroupPrefix[] = "EffectForGroup_";
const char kQuickEffectForGroupPrefix[] = "QuickEffectForGroup_";
const QString kMasterEqGroup = QStringLiteral("EffectForGroup_[Master]");

// The two limits are the ends of the curve in frequencyForPosition(): 0 * 20034 + 16 = 16 and 1 *
// 20034 + 16 = 20050. Changing them means changing that formula and its inverse in
// sliderPosition() as well.
constexpr double kFrequencyUpperLimit = 20050;
constexpr double kFrequencyLowerLimit = 16;
constexpr double kDefaultHiEqFrequency = 2500;
constexpr double kDefaultLoEqFrequency = 250;

ConfigKey profileKey(const QString& item) {
    return ConfigKey(QString::fromLatin1(kConfigGroup), item);
}

QString yesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// The stored frequency: the precise key, else the whole one, else the default.
double storedFrequency(const UserSettingsPointer& pConfig, const char* item, double defaultValue) {
    bool ok = false;
    double value = pConfig->getValueString(profileKey(QString::fromLatin1(item) + "Precise"))
                           .toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        value = pConfig->getValueString(profileKey(QString::fromLatin1(item))).toDouble(&ok);
    }
    if (!ok || !std::isfinite(value)) {
        value = defaultValue;
    }
    return value;
}

// Filter for the quick effect lists: one parameter with a default link is enough, and an effect
// without parameters is left out.
bool hasSuperKnobLink(const EffectManifestPointer& pManifest) {
    for (const auto& pParameter : pManifest->parameters()) {
        if (pParameter->defaultLinkType() != EffectManifestParameter::LinkType::NONE) {
            return true;
        }
    }
    return false;
}

} // namespace

// pEffectsManager is dereferenced in the initialiser list and must not be null. The order in the
// body matters: slotUpdate() sets the switches before their handlers are connected, and
// slotNumDecksChanged() comes last because it reads the bypass and single-EQ boxes while it builds
// the deck rows.
DlgPrefEQ::DlgPrefEQ(QWidget* pParent, EffectsManager* pEffectsManager, UserSettingsPointer pConfig)
        : DlgPreferencePage(pParent),
          m_pConfig(pConfig),
          m_pEffectsManager(pEffectsManager),
          m_pEQEffectRack(pEffectsManager->getEqualizerEffectRack(0)),
          m_pQuickEffectRack(pEffectsManager->getQuickEffectRack(0)),
          m_pOutputEffectRack(pEffectsManager->getEffectRack(QStringLiteral("[OutputEffectRack]"))),
          m_pNumDecks(nullptr),
          m_highEqFreq(kDefaultHiEqFrequency),
          m_lowEqFreq(kDefaultLoEqFrequency) {
    setupUi(this);

    slotUpdate();

    connect(CheckBoxEqOnly,
            &QCheckBox::stateChanged,
            this,
            &DlgPrefEQ::slotPopulateDeckEffectSelectors);
    connect(CheckBoxSingleEqEffect, &QCheckBox::stateChanged, this, &DlgPrefEQ::slotSingleEqChecked);
    connect(CheckBoxBypass, &QCheckBox::stateChanged, this, &DlgPrefEQ::slotBypass);
    connect(CheckBoxEqAutoReset, &QCheckBox::stateChanged, this, &DlgPrefEQ::slotUpdateEqAutoReset);
    connect(CheckBoxGainAutoReset,
            &QCheckBox::stateChanged,
            this,
            &DlgPrefEQ::slotUpdateGainAutoReset);
    connect(SliderHiEQ, &QSlider::valueChanged, this, &DlgPrefEQ::slotUpdateHiEQ);
    connect(SliderLoEQ, &QSlider::valueChanged, this, &DlgPrefEQ::slotUpdateLoEQ);

    setUpMasterEQ();

    m_pNumDecks = new ControlProxy("[Master]", "num_decks", this);
    m_pNumDecks->connectValueChanged(this, &DlgPrefEQ::slotNumDecksChanged);
    slotNumDecksChanged(m_pNumDecks->get());
}

DlgPrefEQ::~DlgPrefEQ() {
    // These controls were created without a parent, so the page deletes them itself; the widgets
    // and m_pNumDecks go with it as its children.
    qDeleteAll(m_filterWaveformEnableCOs);
}

// Maps a slider position x from 0 to 1 to Hz. The fourth power gives the low frequencies most of
// the travel: the middle, x = 0.5, is 0.0625 * 20034 + 16 = 1268.125 Hz. sliderPosition() is the
// inverse.
double DlgPrefEQ::frequencyForPosition(double x) {
    return std::pow(x, 4) * 20034 + 16;
}

// The fraction of a Hz is cut off, not rounded: 999.9 gives "999 Hz" and 2443.6 gives "2.443 kHz".
QString DlgPrefEQ::frequencyLabel(double frequency) {
    const int wholeHz = static_cast<int>(frequency);
    if (frequency < 1000) {
        return QStringLiteral("%1 Hz").arg(wholeHz);
    }
    return QStringLiteral("%1 kHz").arg(QString::number(wholeHz * 0.001));
}

// An empty result means there is no EQ rack; slotBypass() tests for that.
QString DlgPrefEQ::getEQEffectGroupForGroup(const QString& deckGroup) const {
    if (!m_pEQEffectRack) {
        return QString();
    }
    return equalizerEffectSlotGroupName(0, 0, deckGroup);
}

// Adds rows for new decks; when the count falls, the existing rows stay. The three steps depend on
// each other: first the widgets are made, then the boxes are filled, and after that the stored
// choices can be found in them and loaded.
void DlgPrefEQ::slotNumDecksChanged(double numDecks) {
    // Written as a negated comparison so that a NaN count returns here too.
    if (!(numDecks > m_deckEqEffectSelectors.size())) {
        return;
    }
    const int oldDecks = m_deckEqEffectSelectors.size();
    // The cap keeps the cast to int within range and the number of widgets bounded, whatever value
    // the control holds.
    const int newDecks = static_cast<int>(std::min(numDecks, 1024.0));
    while (m_deckEqEffectSelectors.size() < newDecks) {
        // Deck numbers start at 1 and group indexes at 0. The number is also the grid row, so deck
        // 1 goes into row 1 and row 0 is left alone.
        const int deckNumber = m_deckEqEffectSelectors.size() + 1;
        const QString group = PlayerManager::deckGroupName(deckNumber - 1);
        auto* pLabel = new QLabel(tr("Deck %1 EQ Effect").arg(deckNumber), this);
        pLabel->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        m_filterWaveformEnableCOs.append(
                new ControlObject(ConfigKey(group, QStringLiteral("filterWaveformEnable"))));
        m_filterWaveformEffectLoaded.append(false);

        auto* pEqBox = new QComboBox(this);
        connect(pEqBox,
                QOverload<int>::of(&QComboBox::currentIndexChanged),
                this,
                &DlgPrefEQ::slotEqEffectChangedOnDeck);
        auto* pQuickBox = new QComboBox(this);
        connect(pQuickBox,
                QOverload<int>::of(&QComboBox::currentIndexChanged),
                this,
                &DlgPrefEQ::slotQuickEffectChangedOnDeck);
        for (QComboBox* pBox : {pEqBox, pQuickBox}) {
            pBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            pBox->setMinimumContentsLength(12);
        }
        m_deckEqEffectSelectors.append(pEqBox);
        m_deckQuickEffectSelectors.append(pQuickBox);
        m_deckRowLabels.append(pLabel);

        gridLayout_3->addWidget(pLabel, deckNumber, 0);
        gridLayout_3->addWidget(pEqBox, deckNumber, 1);
        gridLayout_3->addWidget(pQuickBox, deckNumber, 2);
        gridLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum),
                deckNumber,
                3);
        if (deckNumber == 1) {
            m_firstSelectorLabel = pLabel;
        }
    }

    // The new boxes have no current item yet, so this puts them on "None"; boxes of earlier decks
    // keep what is selected in them.
    slotPopulateDeckEffectSelectors();

    for (int i = oldDecks; i < newDecks; ++i) {
        const QString group = PlayerManager::deckGroupName(i);
        QComboBox* pEqBox = m_deckEqEffectSelectors.at(i);
        QComboBox* pQuickBox = m_deckQuickEffectSelectors.at(i);
        QString configuredEffect = m_pConfig->getValue(
                profileKey(kEffectForGroupPrefix + group), QString::fromLatin1(kDefaultEqEffectId));
        int index = pEqBox->findData(configuredEffect);
        // The stored effect may be absent from the list, for example when it is no mixing EQ and
        // the EQ-only switch is on. The default takes its place, and configuredEffect changes
        // along with it because the waveform flag below is derived from it.
        if (index < 0) {
            configuredEffect = QString::fromLatin1(kDefaultEqEffectId);
            index = pEqBox->findData(configuredEffect);
        }
        if (index >= 0) {
            // Unblocked, a change on deck 1 would be copied to the other decks in single-EQ mode,
            // before they have received their own stored choice.
            const QSignalBlocker blocker(pEqBox);
            pEqBox->setCurrentIndex(index);
        }
        // Set here and not left to applySelections(), which skips a deck whose chain already holds
        // the chosen effect and would then leave the flag false.
        m_filterWaveformEffectLoaded[i] = m_pEffectsManager->getManifestEqFlag(configuredEffect);
        m_filterWaveformEnableCOs.at(i)->set(
                m_filterWaveformEffectLoaded.at(i) && !CheckBoxBypass->isChecked() ? 1.0 : 0.0);

        const QString configuredQuick = m_pConfig->getValue(
                profileKey(kQuickEffectForGroupPrefix + group),
                QString::fromLatin1(kDefaultQuickEffectId));
        index = pQuickBox->findData(configuredQuick);
        if (index < 0) {
            index = pQuickBox->findData(QString::fromLatin1(kDefaultQuickEffectId));
        }
        if (index >= 0) {
            const QSignalBlocker blocker(pQuickBox);
            pQuickBox->setCurrentIndex(index);
        }
        pEqBox->setEnabled(!CheckBoxBypass->isChecked());
    }

    applySelections();
    // Hides the new rows when one EQ serves all decks and sets the text of the first label to
    // match.
    slotSingleEqChecked(CheckBoxSingleEqEffect->checkState());
}

// Rebuilds the deck boxes from the current filter and stores the EQ-only switch on the way.
// Selections survive, since they are matched by effect id and not by row. Clearing and filling a
// box emits currentIndexChanged, which would call the change handlers and from there this method
// again; the flag stops that and has to be reset at the end.
void DlgPrefEQ::slotPopulateDeckEffectSelectors() {
    m_inSlotPopulateDeckEffectSelectors = true;
    QList<EffectManifestPointer> eqManifests;
    if (CheckBoxEqOnly->isChecked()) {
        m_pConfig->set(profileKey(kEqsOnly), ConfigValue(yesNo(true)));
        eqManifests = m_pEffectsManager->getAvailableEffectManifestsFiltered(
                [](EffectManifestPointer pManifest) { return pManifest->isMixingEQ(); });
    } else {
        m_pConfig->set(profileKey(kEqsOnly), ConfigValue(yesNo(false)));
        eqManifests = m_pEffectsManager->getAvailableEffectManifestsFiltered(nullptr);
    }
    const QList<EffectManifestPointer> quickManifests =
            m_pEffectsManager->getAvailableEffectManifestsFiltered(hasSuperKnobLink);

    auto fill = [this](QComboBox* pBox, const QList<EffectManifestPointer>& manifests) {
        // Id and text are both taken before clear(): the id finds the row again, and the text is
        // needed if the new list lacks the effect.
        const QString selectedId = pBox->currentData().toString();
        const QString selectedText = pBox->currentText();
        pBox->clear();
        int currentIndex = -1;
        for (int i = 0; i < manifests.size(); ++i) {
            pBox->addItem(manifests.at(i)->displayName(), manifests.at(i)->id());
            if (manifests.at(i)->id() == selectedId) {
                currentIndex = i;
            }
        }
        pBox->addItem(tr("None"), QString());
        // A null id comes from a new, empty box or from the "None" entry, which at this point is
        // the last row.
        if (selectedId.isNull()) {
            pBox->setCurrentIndex(pBox->count() - 1);
        } else if (currentIndex >= 0) {
            pBox->setCurrentIndex(currentIndex);
        } else if (!selectedText.isEmpty()) {
            // Kept although the list no longer offers it.
            pBox->addItem(selectedText, selectedId);
            // The kept entry stands behind "None": with five effects in rows 0 to 4, "None" is row
            // 5 and this one row 6. Once another effect is selected, the next refill leaves it
            // out.
            pBox->setCurrentIndex(pBox->count() - 1);
        }
    };
    for (QComboBox* pBox : qAsConst(m_deckEqEffectSelectors)) {
        fill(pBox, eqManifests);
    }
    for (QComboBox* pBox : qAsConst(m_deckQuickEffectSelectors)) {
        fill(pBox, quickManifests);
    }
    m_inSlotPopulateDeckEffectSelectors = false;
}

// Loads nothing; the choice waits in the box for applySelections(). The deck is identified by
// sender(), so a direct call that no box's signal led to returns at once. The refill at the end
// removes an entry that had been kept just because it was selected.
void DlgPrefEQ::slotEqEffectChangedOnDeck(int effectIndex) {
    auto* pBox = qobject_cast<QComboBox*>(sender());
    if (!pBox || m_inSlotPopulateDeckEffectSelectors) {
        return;
    }
    const int deck = m_deckEqEffectSelectors.indexOf(pBox);
    if (deck == 0 && CheckBoxSingleEqEffect->isChecked()) {
        for (int i = 1; i < m_deckEqEffectSelectors.size(); ++i) {
            // Changing another box runs this handler again with that box as sender. Its deck index
            // is above 0, so the copying does not repeat itself.
            m_deckEqEffectSelectors.at(i)->setCurrentIndex(effectIndex);
        }
    }
    slotPopulateDeckEffectSelectors();
}

// Works as slotEqEffectChangedOnDeck() does, on the quick effect boxes.
void DlgPrefEQ::slotQuickEffectChangedOnDeck(int effectIndex) {
    auto* pBox = qobject_cast<QComboBox*>(sender());
    if (!pBox || m_inSlotPopulateDeckEffectSelectors) {
        return;
    }
    const int deck = m_deckQuickEffectSelectors.indexOf(pBox);
    if (deck == 0 && CheckBoxSingleEqEffect->isChecked()) {
        for (int i = 1; i < m_deckQuickEffectSelectors.size(); ++i) {
            m_deckQuickEffectSelectors.at(i)->setCurrentIndex(effectIndex);
        }
    }
    slotPopulateDeckEffectSelectors();
}

// Loads one deck's choice into the first slot of its chain and stores it; the result tells whether
// that was done. Deck 0 fills pFirstEffectId and pFirstEffectIndex and later decks read them in
// single mode, so the caller has to start at deck 0 and pass the same variables throughout.
// pEffectId is written only when the result is true.
bool DlgPrefEQ::applyDeckSelection(QComboBox* pBox, int deck, PerGroupRack* pRack,
        const QString& settingPrefix, bool single, QString* pFirstEffectId,
        int* pFirstEffectIndex, QString* pEffectId) {
    QString effectId = pBox->currentData().toString();
    if (deck == 0) {
        *pFirstEffectId = effectId;
        *pFirstEffectIndex = pBox->currentIndex();
    } else if (single) {
        // In single mode the deck's own choice gives way to that of deck 1, and the box is moved
        // along so that it shows what is loaded.
        effectId = *pFirstEffectId;
        pBox->setCurrentIndex(*pFirstEffectIndex);
    }
    const QString group = PlayerManager::deckGroupName(deck);
    const EffectChainSlotPointer pChainSlot =
            pRack ? pRack->getGroupEffectChainSlot(group) : EffectChainSlotPointer();
    if (pChainSlot && pChainSlot->numSlots() > 0) {
        // The chosen effect, or none, is there already.
        const EffectPointer pLoaded = pChainSlot->getEffectSlot(0)->getEffect();
        // With an effect loaded the ids must be equal; with an empty slot the choice must be
        // "None". Returning here avoids replacing a running effect by a new instance of itself
        // each time the page is applied.
        if (pLoaded ? pLoaded->getManifest()->id() == effectId : effectId.isEmpty()) {
            return false;
        }
    }
    const EffectPointer pEffect = m_pEffectsManager->instantiateEffect(effectId);
    // Without a rack or chain slot nothing can be loaded, but the choice is still stored and
    // counts as applied.
    if (pChainSlot) {
        pChainSlot->getOrCreateEffectChain(m_pEffectsManager)->replaceEffect(0, pEffect);
    }
    m_pConfig->set(profileKey(settingPrefix + group), ConfigValue(effectId));
    *pEffectId = effectId;
    return true;
}

// Brings the racks in line with the boxes, EQs first and then quick effects. Decks that already
// hold their effect are passed over, so calling this repeatedly is cheap. It does nothing during a
// refill, when the boxes briefly show selections nobody made.
void DlgPrefEQ::applySelections() {
    if (m_inSlotPopulateDeckEffectSelectors) {
        return;
    }
    const bool single = CheckBoxSingleEqEffect->isChecked();
    QString firstEffectId;
    int firstEffectIndex = 0;
    QString effectId;
    for (int deck = 0; deck < m_deckEqEffectSelectors.size(); ++deck) {
        if (!applyDeckSelection(m_deckEqEffectSelectors.at(deck), deck, m_pEQEffectRack.data(),
                    kEffectForGroupPrefix, single, &firstEffectId, &firstEffectIndex,
                    &effectId)) {
            continue;
        }
        // The waveform follows the EQ only when the loaded effect has the EQ flag and the bypass
        // is off. The flag is kept per deck so that slotBypass() can restore the control without
        // asking for the manifest again.
        m_filterWaveformEffectLoaded[deck] = m_pEffectsManager->getManifestEqFlag(effectId);
        m_filterWaveformEnableCOs.at(deck)->set(
                m_filterWaveformEffectLoaded.at(deck) && !CheckBoxBypass->isChecked() ? 1.0
                                                                                      : 0.0);
        slotPopulateDeckEffectSelectors();
    }

    for (int deck = 0; deck < m_deckQuickEffectSelectors.size(); ++deck) {
        // Deck 0 overwrites firstEffectId and firstEffectIndex, so the values left by the EQ loop
        // do not reach the quick effects.
        if (applyDeckSelection(m_deckQuickEffectSelectors.at(deck), deck,
                    m_pQuickEffectRack.data(), kQuickEffectForGroupPrefix, single,
                    &firstEffectId, &firstEffectIndex, &effectId)) {
            slotPopulateDeckEffectSelectors();
        }
    }
}

// Takes a Qt::CheckState as int. The setting is written at once, the rows from deck 2 on are
// hidden or shown, and applySelections() then gives the other decks the effects of deck 1 if
// single mode is on. Switching it off leaves each box on what it showed last.
void DlgPrefEQ::slotSingleEqChecked(int checked) {
    const bool single = checked != Qt::Unchecked;
    m_pConfig->set(profileKey(kSingleEq), ConfigValue(yesNo(single)));
    for (int i = 1; i < m_deckEqEffectSelectors.size(); ++i) {
        m_deckRowLabels.at(i)->setVisible(!single);
        m_deckEqEffectSelectors.at(i)->setVisible(!single);
        m_deckQuickEffectSelectors.at(i)->setVisible(!single);
    }
    // The label exists only once deck 1 has its row.
    if (m_firstSelectorLabel) {
        m_firstSelectorLabel->setText(single ? tr("EQ Effect") : tr("Deck 1 EQ Effect"));
    }
    applySelections();
}

// The setting has the opposite sense of the box: bypass checked stores "no" under EnableEQs.
// Bypassing disables the effect slots and leaves the effects loaded, so unchecking needs no new
// instances.
void DlgPrefEQ::slotBypass(int state) {
    const bool bypass = state != Qt::Unchecked;
    m_pConfig->set(profileKey(kEnableEqs), ConfigValue(yesNo(!bypass)));
    for (int deck = 0; deck < m_deckEqEffectSelectors.size(); ++deck) {
        const QString slotGroup = getEQEffectGroupForGroup(PlayerManager::deckGroupName(deck));
        // The control is looked up first, so a deck without an "enabled" control for its slot is
        // passed over.
        if (!slotGroup.isEmpty() && ControlObject::getControl(ConfigKey(slotGroup, "enabled"), false)) {
            ControlObject::set(ConfigKey(slotGroup, "enabled"), bypass ? 0.0 : 1.0);
        }
        m_filterWaveformEnableCOs.at(deck)->set(
                !bypass && m_filterWaveformEffectLoaded.at(deck) ? 1.0 : 0.0);
        m_deckEqEffectSelectors.at(deck)->setEnabled(!bypass);
    }
    slotApply();
}

// Inverse of frequencyForPosition(), rounded to a slider step. On a slider from 0 to 100, 2500 Hz
// gives x = 0.593 and so position 59, which read back is about 2444 Hz. Because of this loss the
// exact frequency is kept in the members and never recovered from a position that code has set.
int DlgPrefEQ::sliderPosition(const QSlider* pSlider, double frequency) const {
    // Below 16 Hz the quotient is negative, and its fourth root would be NaN; such a frequency
    // lands at the minimum.
    const double x = std::pow(std::max(0.0, (frequency - 16) / 20034), 0.25);
    return pSlider->minimum() +
            static_cast<int>(std::lround(x * (pSlider->maximum() - pSlider->minimum())));
}

// Holds the high slider at or above the low one, turns its position into Hz and stores the result
// at once. The slider's maximum has to be above its minimum, since their difference is the
// divisor.
void DlgPrefEQ::slotUpdateHiEQ() {
    if (SliderHiEQ->value() < SliderLoEQ->value()) {
        // This emits valueChanged and runs the slot in full for the corrected position; the outer
        // call then goes on and reaches the same result.
        SliderHiEQ->setValue(SliderLoEQ->value());
    }
    const double x = static_cast<double>(SliderHiEQ->value() - SliderHiEQ->minimum()) /
            (SliderHiEQ->maximum() - SliderHiEQ->minimum());
    m_highEqFreq = frequencyForPosition(x);
    validateEQShaderFrequencies();
    showFrequencies();
    storeFrequencies();
    slotApply();
}

// Mirror of slotUpdateHiEQ(): here the low slider is held at or below the high one.
void DlgPrefEQ::slotUpdateLoEQ() {
    if (SliderLoEQ->value() > SliderHiEQ->value()) {
        SliderLoEQ->setValue(SliderHiEQ->value());
    }
    const double x = static_cast<double>(SliderLoEQ->value() - SliderLoEQ->minimum()) /
            (SliderLoEQ->maximum() - SliderLoEQ->minimum());
    m_lowEqFreq = frequencyForPosition(x);
    validateEQShaderFrequencies();
    showFrequencies();
    storeFrequencies();
    slotApply();
}

// Clamps both frequencies and moves equal ones 1 Hz apart: 500 and 500 become 500 and 501. At the
// upper limit there is no room above, so 20050 and 20050 become 20049 and 20050. It does not put
// them in order; slotUpdate() swaps them beforehand.
void DlgPrefEQ::validateEQShaderFrequencies() {
    m_highEqFreq = std::min(std::max(m_highEqFreq, kFrequencyLowerLimit), kFrequencyUpperLimit);
    m_lowEqFreq = std::min(std::max(m_lowEqFreq, kFrequencyLowerLimit), kFrequencyUpperLimit);
    if (m_highEqFreq == m_lowEqFreq) {
        if (m_lowEqFreq == kFrequencyLowerLimit || m_highEqFreq != kFrequencyUpperLimit) {
            ++m_highEqFreq;
        } else {
            --m_lowEqFreq;
        }
    }
}

void DlgPrefEQ::showFrequencies() {
    TextHiEQ->setText(frequencyLabel(m_highEqFreq));
    TextLoEQ->setText(frequencyLabel(m_lowEqFreq));
}

// Each frequency is stored twice, cut to whole Hz and with six decimals: 1268.125 becomes "1268"
// and "1268.125000". storedFrequency() prefers the second, so both have to be written together or
// the older precise value would win.
void DlgPrefEQ::storeFrequencies() {
    m_pConfig->set(profileKey("HiEQFrequency"),
            ConfigValue(QString::number(static_cast<int>(m_highEqFreq))));
    m_pConfig->set(profileKey("HiEQFrequencyPrecise"),
            ConfigValue(QString::number(m_highEqFreq, 'f', 6)));
    m_pConfig->set(profileKey("LoEQFrequency"),
            ConfigValue(QString::number(static_cast<int>(m_lowEqFreq))));
    m_pConfig->set(profileKey("LoEQFrequencyPrecise"),
            ConfigValue(QString::number(m_lowEqFreq, 'f', 6)));
}

// Also runs in the constructor, when there are no deck rows yet; the deck loop then does nothing
// and slotNumDecksChanged() sets the choices later.
void DlgPrefEQ::slotUpdate() {
    m_highEqFreq = storedFrequency(m_pConfig, "HiEQFrequency", kDefaultHiEqFrequency);
    m_lowEqFreq = storedFrequency(m_pConfig, "LoEQFrequency", kDefaultLoEqFrequency);
    if (m_lowEqFreq > m_highEqFreq) {
        std::swap(m_lowEqFreq, m_highEqFreq);
    }
    validateEQShaderFrequencies();
    {
        // An unblocked setValue() would run the slider slots, which recompute the frequency from
        // the rounded position and write it over the stored one.
        const QSignalBlocker hiBlocker(SliderHiEQ);
        const QSignalBlocker loBlocker(SliderLoEQ);
        SliderHiEQ->setValue(sliderPosition(SliderHiEQ, m_highEqFreq));
        SliderLoEQ->setValue(sliderPosition(SliderLoEQ, m_lowEqFreq));
    }
    showFrequencies();

    // A missing key reads as "yes", so EQs are on, restricted to mixing EQs and shared by all
    // decks unless the settings say otherwise. Any value but "yes" under EnableEQs counts as
    // bypass.
    const bool bypass = m_pConfig->getValue(profileKey(kEnableEqs), QStringLiteral("yes")) != "yes";
    const bool eqOnly = m_pConfig->getValue(profileKey(kEqsOnly), QStringLiteral("yes")) == "yes";
    const bool single = m_pConfig->getValue(profileKey(kSingleEq), QStringLiteral("yes")) == "yes";
    m_bEqAutoReset = m_pConfig->getValue(profileKey("EqAutoReset"), false);
    m_bGainAutoReset = m_pConfig->getValue(profileKey("GainAutoReset"), false);
    for (auto pair : {std::make_pair(CheckBoxBypass, bypass),
                 std::make_pair(CheckBoxEqOnly, eqOnly),
                 std::make_pair(CheckBoxSingleEqEffect, single),
                 std::make_pair(CheckBoxEqAutoReset, m_bEqAutoReset),
                 std::make_pair(CheckBoxGainAutoReset, m_bGainAutoReset)}) {
        const QSignalBlocker blocker(pair.first);
        pair.first->setChecked(pair.second);
    }

    // The deck choices as stored; anything chosen since is dropped.
    for (int deck = 0; deck < m_deckEqEffectSelectors.size(); ++deck) {
        const QString group = PlayerManager::deckGroupName(deck);
        const struct {
            QComboBox* pBox;
            QString key;
        } boxes[] = {{m_deckEqEffectSelectors.at(deck), kEffectForGroupPrefix + group},
                {m_deckQuickEffectSelectors.at(deck), kQuickEffectForGroupPrefix + group}};
        for (const auto& box : boxes) {
            const int index = box.pBox->findData(m_pConfig->getValueString(profileKey(box.key)));
            // A stored id that the box does not offer leaves its selection unchanged.
            if (index >= 0) {
                const QSignalBlocker blocker(box.pBox);
                box.pBox->setCurrentIndex(index);
            }
        }
        m_deckEqEffectSelectors.at(deck)->setEnabled(!bypass);
        if (deck > 0) {
            m_deckRowLabels.at(deck)->setVisible(!single);
            m_deckEqEffectSelectors.at(deck)->setVisible(!single);
            m_deckQuickEffectSelectors.at(deck)->setVisible(!single);
        }
    }
    if (m_firstSelectorLabel) {
        m_firstSelectorLabel->setText(single ? tr("EQ Effect") : tr("Deck 1 EQ Effect"));
    }
}

// Takes back what still waits for Apply: the deck choices and the two auto reset switches. Slider
// moves and the other switches were stored when they were made, so they are read back as they are.
void DlgPrefEQ::slotCancel() {
    slotUpdate();
}

// The bypass, single-EQ and EQ-only switches are absent here because their own slots have already
// stored them; the auto reset switches are stored nowhere else.
void DlgPrefEQ::slotApply() {
    validateEQShaderFrequencies();
    // Frequencies and switches the store reads as shown stay as they are.
    if (storedFrequency(m_pConfig, "HiEQFrequency", kDefaultHiEqFrequency) != m_highEqFreq ||
            storedFrequency(m_pConfig, "LoEQFrequency", kDefaultLoEqFrequency) != m_lowEqFreq) {
        storeFrequencies();
    }
    m_pConfig->setValueIfChanged(profileKey("EqAutoReset"), m_bEqAutoReset, false);
    m_pConfig->setValueIfChanged(profileKey("GainAutoReset"), m_bGainAutoReset, false);
    applySelections();
}

// The sliders are moved with signals blocked and the members set directly, so that 2500 and 250 Hz
// are kept exactly and not as the nearest slider step.
void DlgPrefEQ::slotResetToDefaults() {
    {
        const QSignalBlocker hiBlocker(SliderHiEQ);
        const QSignalBlocker loBlocker(SliderLoEQ);
        SliderHiEQ->setValue(sliderPosition(SliderHiEQ, kDefaultHiEqFrequency));
        SliderLoEQ->setValue(sliderPosition(SliderLoEQ, kDefaultLoEqFrequency));
    }
    m_highEqFreq = kDefaultHiEqFrequency;
    m_lowEqFreq = kDefaultLoEqFrequency;
    showFrequencies();
    // The switches keep their signals, so each one that changes runs its slot. Unchecking the
    // bypass leads to slotApply(), which is why the frequencies are already set above.
    CheckBoxEqOnly->setChecked(true);
    CheckBoxSingleEqEffect->setChecked(true);
    CheckBoxBypass->setChecked(false);
    CheckBoxEqAutoReset->setChecked(false);
    CheckBoxGainAutoReset->setChecked(false);
    for (int deck = 0; deck < m_deckEqEffectSelectors.size(); ++deck) {
        const int eq = m_deckEqEffectSelectors.at(deck)->findData(
                QString::fromLatin1(kDefaultEqEffectId));
        if (eq >= 0) {
            m_deckEqEffectSelectors.at(deck)->setCurrentIndex(eq);
        }
        const int quick = m_deckQuickEffectSelectors.at(deck)->findData(
                QString::fromLatin1(kDefaultQuickEffectId));
        if (quick >= 0) {
            m_deckQuickEffectSelectors.at(deck)->setCurrentIndex(quick);
        }
    }
    // Row 0 is "None"; if another effect was chosen, the signal unloads it and removes its
    // sliders.
    comboBoxMasterEq->setCurrentIndex(0);
    slotApply();
}

void DlgPrefEQ::slotUpdateEqAutoReset(int value) {
    m_bEqAutoReset = value != 0;
}

void DlgPrefEQ::slotUpdateGainAutoReset(int value) {
    m_bGainAutoReset = value != 0;
}

// Fills the list for the main output, loads the stored effect and then restores its parameters.
// The parameters come last because loading creates the sliders and sets them to the effect's
// defaults.
void DlgPrefEQ::setUpMasterEQ() {
    connect(pbResetMasterEq, &QPushButton::clicked, this, &DlgPrefEQ::slotMasterEQToDefault);
    comboBoxMasterEq->addItem(tr("None"), QString());
    const QList<EffectManifestPointer> manifests =
            m_pEffectsManager->getAvailableEffectManifestsFiltered(
                    [](EffectManifestPointer pManifest) { return pManifest->isMixingEQ(); });
    for (const EffectManifestPointer& pManifest : manifests) {
        comboBoxMasterEq->addItem(pManifest->displayName(), pManifest->id());
    }
    const QString configuredEffect = m_pConfig->getValueString(profileKey(kMasterEqGroup));
    // findData() returns -1 for an unknown id, and max() turns that into row 0, "None".
    const int index = std::max(0, comboBoxMasterEq->findData(configuredEffect));
    comboBoxMasterEq->setCurrentIndex(index);
    connect(comboBoxMasterEq,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefEQ::slotMasterEqEffectChanged);
    // Called directly because the signal is connected after the selection was made. That way the
    // effect is loaded exactly once, also when row 0 was current from the start and no change took
    // place.
    slotMasterEqEffectChanged(index);

    const EffectPointer pEffect = m_pEffectMasterEQ.toStrongRef();
    if (pEffect) {
        for (unsigned int i = 0; i < pEffect->numKnobParameters(); ++i) {
            bool ok = false;
            const double value = m_pConfig
                                         ->getValueString(profileKey(kMasterEqGroup +
                                                 QStringLiteral("_parameter%1").arg(i + 1)))
                                         .toDouble(&ok);
            // Parameters without a readable, finite stored value stay at their default. Keys count
            // from 1: the first parameter is stored with the suffix "_parameter1".
            if (ok && std::isfinite(value)) {
                setMasterEQParameter(static_cast<int>(i), value);
            }
        }
    }
}

// Replaces the effect on the main output and rebuilds one column of name, slider and value per
// knob parameter. The old widgets go first, since they belong to the parameters of the previous
// effect.
void DlgPrefEQ::slotMasterEqEffectChanged(int effectIndex) {
    qDeleteAll(m_masterEQSliders);
    qDeleteAll(m_masterEQValues);
    qDeleteAll(m_masterEQLabels);
    // qDeleteAll() leaves the dead pointers in the lists, so they must be cleared before the new
    // widgets are appended.
    m_masterEQSliders.clear();
    m_masterEQValues.clear();
    m_masterEQLabels.clear();
    m_pEffectMasterEQ.clear();

    const QString effectId = comboBoxMasterEq->itemData(effectIndex).toString();
    pbResetMasterEq->setVisible(!effectId.isEmpty());

    const EffectChainSlotPointer pChainSlot =
            m_pOutputEffectRack ? m_pOutputEffectRack->getEffectChainSlot(0)
                                : EffectChainSlotPointer();
    if (pChainSlot) {
        const EffectChainPointer pChain = pChainSlot->getOrCreateEffectChain(m_pEffectsManager);
        const EffectPointer pEffect = m_pEffectsManager->instantiateEffect(effectId);
        pChain->replaceEffect(0, pEffect);
        if (pEffect) {
            pEffect->setEnabled(true);
            // Held as a weak reference: the other slots ask for a strong one each time and do
            // nothing once the effect is gone.
            m_pEffectMasterEQ = pEffect;
            for (unsigned int i = 0; i < pEffect->numKnobParameters(); ++i) {
                EffectParameter* pParameter = pEffect->getKnobParameterForSlot(i);
                if (!pParameter) {
                    continue;
                }
                const int column = static_cast<int>(i) + 1;
                auto* pName = new QLabel(pParameter->name(), this);
                slidersGridLayout->addWidget(pName, 0, column, Qt::AlignCenter);
                m_masterEQLabels.append(pName);

                auto* pSlider = new QSlider(Qt::Vertical, this);
                // QSlider works in whole numbers, so positions are hundredths of the parameter: a
                // range from 0 to 1.5 becomes 0 to 150.
                pSlider->setMinimum(static_cast<int>(pParameter->getMinimum() * 100));
                pSlider->setMaximum(static_cast<int>(pParameter->getMaximum() * 100));
                pSlider->setSingleStep(1);
                pSlider->setValue(static_cast<int>(pParameter->getDefault() * 100));
                pSlider->setMinimumHeight(90);
                pSlider->setProperty("index", QVariant(static_cast<int>(i)));
                slidersGridLayout->addWidget(pSlider, 1, column, Qt::AlignCenter);
                m_masterEQSliders.append(pSlider);
                // sliderMoved comes from dragging, not from setValue() on a slider at rest. With
                // valueChanged, a value set by setMasterEQParameter() would come back cut to
                // hundredths and replace the exact one.
                connect(pSlider,
                        &QSlider::sliderMoved,
                        this,
                        &DlgPrefEQ::slotUpdateMasterEQParameter);

                auto* pValue = new QLabel(QString::number(pSlider->value() / 100.0, 'g', 6), this);
                slidersGridLayout->addWidget(pValue, 2, column, Qt::AlignCenter);
                m_masterEQValues.append(pValue);
            }
        }
    }
    m_pConfig->set(profileKey(kMasterEqGroup), ConfigValue(effectId));
}

// Needs a slider as sender and reads the parameter number from its "index" property. Position 150
// sets 1.5 in the effect, in the label and in the settings; the slider itself already stands
// there.
void DlgPrefEQ::slotUpdateMasterEQParameter(int value) {
    const EffectPointer pEffect = m_pEffectMasterEQ.toStrongRef();
    auto* pSlider = qobject_cast<QSlider*>(sender());
    if (!pEffect || !pSlider) {
        return;
    }
    const int index = pSlider->property("index").toInt();
    EffectParameter* pParameter = pEffect->getKnobParameterForSlot(static_cast<unsigned int>(index));
    if (!pParameter || index < 0 || index >= m_masterEQValues.size()) {
        return;
    }
    const double parameterValue = value / 100.0;
    pParameter->setValue(parameterValue);
    m_masterEQValues.at(index)->setText(QString::number(parameterValue, 'g', 6));
    m_pConfig->set(profileKey(kMasterEqGroup + QStringLiteral("_parameter%1").arg(index + 1)),
            ConfigValue(QString::number(parameterValue, 'g', 6)));
}

// Sets a parameter from code and keeps effect, slider, label and setting together. An index
// without a slider is ignored, as is a call after the effect is gone.
void DlgPrefEQ::setMasterEQParameter(int i, double value) {
    const EffectPointer pEffect = m_pEffectMasterEQ.toStrongRef();
    if (!pEffect || i < 0 || i >= m_masterEQSliders.size()) {
        return;
    }
    EffectParameter* pParameter = pEffect->getKnobParameterForSlot(static_cast<unsigned int>(i));
    if (!pParameter) {
        return;
    }
    pParameter->setValue(value);
    // The slider shows the value cut to hundredths while the effect receives it in full: 0.755
    // puts the slider at 75.
    m_masterEQSliders.at(i)->setValue(static_cast<int>(value * 100));
    m_masterEQValues.at(i)->setText(QString::number(value, 'g', 6));
    m_pConfig->set(profileKey(kMasterEqGroup + QStringLiteral("_parameter%1").arg(i + 1)),
            ConfigValue(QString::number(value, 'g', 6)));
}

// Resets the parameters and keeps the effect selected, whereas slotResetToDefaults() selects
// "None". The defaults are also stored, through setMasterEQParameter(), and so replace the earlier
// values at the next start.
void DlgPrefEQ::slotMasterEQToDefault() {
    const EffectPointer pEffect = m_pEffectMasterEQ.toStrongRef();
    if (!pEffect) {
        return;
    }
    for (unsigned int i = 0; i < pEffect->numKnobParameters(); ++i) {
        if (EffectParameter* pParameter = pEffect->getKnobParameterForSlot(i)) {
            setMasterEQParameter(static_cast<int>(i), pParameter->getDefault());
        }
    }
}
