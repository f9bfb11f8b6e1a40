/*
 * Moves the vinyl control settings between the user's config, the widgets and the running
 * controls. slotUpdate reads the config into the widgets; slotApply writes them back, sets the
 * speed and gain controls and finally asks the manager to reload. The widgets of all four decks
 * sit in m_decks by deck index, while m_speedProxies grows only as decks are created and can be
 * shorter. slotShow and slotHide add and remove the signal widgets as listeners of the manager,
 * and m_bListening keeps these calls paired.
 */
#include "preferences/dialog/dlgprefvinyl.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "mixer/playermanager.h"
#include "preferences/dialog/vinylcontrolsignalwidget.h"
#include "util/logger.h"
#include "vinylcontrol/vinylcontrolmanager.h"

namespace {

const tarvo::Logger kLogger("DlgPrefVinyl");

const QString kVinylControlGroup = QStringLiteral("[VinylControl]");
const QString kVinylTypeItem = QStringLiteral("vinylcontrol_vinyl_type");
const QString kSpeedTypeItem = QStringLiteral("vinylcontrol_speed_type");
const QString kLeadInItem = QStringLiteral("vinylcontrol_lead_in_time");
const ConfigKey kGainKey(kVinylControlGroup, QStringLiteral("gain"));

// One entry of the type boxes with its default lead-in. The name has to stay Latin-1, because
// fromLatin1 and QLatin1String read it byte by byte.
struct VinylType {
    const char* name;
    int leadInSeconds;
};
// The texts are the stored values; the first is the default.
constexpr VinylType kVinylTypes[] = {
        {"Serato CV02 Vinyl, Side A", 28},
        {"Serato CV02 Vinyl, Side B", 28},
        {"Serato CD", 0},
        {"Traktor Scratch MK1 Vinyl, Side A", 10},
        {"Traktor Scratch MK1 Vinyl, Side B", 10},
        {"MixVibes DVS V2 Vinyl", 0},
};

// These texts are shown, stored and compared in VinylTypeSlotApply. They are not translated, so a
// stored speed is still found after a change of language.
const QString kSpeed33 = QStringLiteral("33.3 RPM");
const QString kSpeed45 = QStringLiteral("45 RPM");

} // namespace

DlgPrefVinyl::DlgPrefVinyl(
        QWidget* pParent, VinylControlManager* pVCMan, UserSettingsPointer pConfig)
        : DlgPreferencePage(pParent),
          m_pVCMan(pVCMan),
          m_pConfig(std::move(pConfig)),
          m_pNumDecks(nullptr),
          m_bListening(false) {
    setupUi(this);
    m_decks = {{
            {LabelDeck1, ComboBoxVinylType1, ComboBoxVinylSpeed1, LabelLeadin1, LeadinTime1,
                    LabelLeadinUnit1},
            {LabelDeck2, ComboBoxVinylType2, ComboBoxVinylSpeed2, LabelLeadin2, LeadinTime2,
                    LabelLeadinUnit2},
            {LabelDeck3, ComboBoxVinylType3, ComboBoxVinylSpeed3, LabelLeadin3, LeadinTime3,
                    LabelLeadinUnit3},
            {LabelDeck4, ComboBoxVinylType4, ComboBoxVinylSpeed4, LabelLeadin4, LeadinTime4,
                    LabelLeadinUnit4},
    }};
    // The boxes are filled before their signals are connected: the first entry added to an empty
    // box becomes current, which would already run the type slots.
    for (const DeckWidgets& deck : m_decks) {
        for (const VinylType& type : kVinylTypes) {
            deck.pType->addItem(QString::fromLatin1(type.name));
        }
        deck.pSpeed->addItem(kSpeed33);
        deck.pSpeed->addItem(kSpeed45);
    }
    for (int i = 0; i < kMaxDecks; ++i) {
        auto* pWidget = new VinylControlSignalWidget(this, i);
        signalWidgetsLayout->addWidget(pWidget);
        m_signalWidgets.append(pWidget);
    }
    signalWidgetsLayout->addStretch();

    connect(ComboBoxVinylType1,
            &QComboBox::currentTextChanged,
            this,
            &DlgPrefVinyl::slotVinylType1Changed);
    connect(ComboBoxVinylType2,
            &QComboBox::currentTextChanged,
            this,
            &DlgPrefVinyl::slotVinylType2Changed);
    connect(ComboBoxVinylType3,
            &QComboBox::currentTextChanged,
            this,
            &DlgPrefVinyl::slotVinylType3Changed);
    connect(ComboBoxVinylType4,
            &QComboBox::currentTextChanged,
            this,
            &DlgPrefVinyl::slotVinylType4Changed);
    connect(VinylGain, &QSlider::valueChanged, this, &DlgPrefVinyl::slotUpdateVinylGain);

    // Rows appear as decks are created.
    for (int i = 0; i < kMaxDecks; ++i) {
        setDeckWidgetsVisible(i, false);
    }
    m_pNumDecks = new ControlProxy(QStringLiteral("[Master]"), QStringLiteral("num_decks"), this);
    m_pNumDecks->connectValueChanged(this, &DlgPrefVinyl::slotNumDecksChanged);
    // The connection reports later changes; decks that exist already are picked up by passing in
    // the present count.
    slotNumDecksChanged(m_pNumDecks->get());

    slotUpdate();
}

// The signal widgets are children, deleted by the QWidget destructor after this body, so the
// pointers in the list are still valid here.
DlgPrefVinyl::~DlgPrefVinyl() {
    // The manager must not call widgets that are gone.
    slotHide();
}

// static
int DlgPrefVinyl::getDefaultLeadIn(const QString& type) {
    for (const VinylType& known : kVinylTypes) {
        if (type == QLatin1String(known.name)) {
            return known.leadInSeconds;
        }
    }
    kLogger.warning().noquote() << QStringLiteral("Unknown vinyl type ") + type;
    return 0;
}

// Creates the missing speed proxies and shows their rows. Starting at the number of proxies means
// that a repeated count adds nothing, and a count going from 2 to 4 adds decks 2 and 3 (0-based).
// A falling count hides no row.
void DlgPrefVinyl::slotNumDecksChanged(double value) {
    const int numDecks = static_cast<int>(value);
    if (numDecks > kMaxDecks) {
        return;
    }
    for (int i = m_speedProxies.size(); i < numDecks; ++i) {
        m_speedProxies.append(
                new ControlProxy(PlayerManager::deckGroupName(i), kSpeedTypeItem, this));
        setDeckWidgetsVisible(i, true);
    }
}

void DlgPrefVinyl::setDeckWidgetsVisible(int deck, bool visible) {
    if (deck < 0 || deck >= kMaxDecks) {
        kLogger.warning().noquote()
                << QStringLiteral(
                           "Tried to set a vinyl preference widget visible that doesn't exist: ") +
                        QString::number(deck);
        return;
    }
    const DeckWidgets& widgets = m_decks[deck];
    for (QWidget* pWidget : std::initializer_list<QWidget*>{widgets.pLabel,
                 widgets.pType,
                 widgets.pSpeed,
                 widgets.pLeadInLabel,
                 widgets.pLeadIn,
                 widgets.pLeadInUnit}) {
        pWidget->setVisible(visible);
    }
    if (deck < m_signalWidgets.size()) {
        m_signalWidgets.at(deck)->setVisible(visible);
    }
}

// Puts the default lead-in of the type into the deck's spin box, replacing a value entered by
// hand.
void DlgPrefVinyl::showVinylType(int deck, const QString& type) {
    m_decks[deck].pLeadIn->setValue(getDefaultLeadIn(type));
}

void DlgPrefVinyl::slotVinylType1Changed(QString type) {
    showVinylType(0, type);
}

void DlgPrefVinyl::slotVinylType2Changed(QString type) {
    showVinylType(1, type);
}

void DlgPrefVinyl::slotVinylType3Changed(QString type) {
    showVinylType(2, type);
}

void DlgPrefVinyl::slotVinylType4Changed(QString type) {
    showVinylType(3, type);
}

// Shows the stored settings. Within each deck the type has to be set before the lead-in: a change
// of type runs showVinylType, which writes the default lead-in and would overwrite the stored one.
void DlgPrefVinyl::slotUpdate() {
    for (int i = 0; i < kMaxDecks; ++i) {
        const DeckWidgets& deck = m_decks[i];
        const QString group = PlayerManager::deckGroupName(i);
        // A stored text that is no entry selects the first one.
        const int type =
                deck.pType->findText(m_pConfig->getValueString(ConfigKey(group, kVinylTypeItem)));
        deck.pType->setCurrentIndex(std::max(type, 0));
        const int speed = deck.pSpeed->findText(
                m_pConfig->getValueString(ConfigKey(group, kSpeedTypeItem)));
        deck.pSpeed->setCurrentIndex(std::max(speed, 0));
        bool ok = false;
        const int leadIn =
                m_pConfig->getValueString(ConfigKey(group, kLeadInItem)).toInt(&ok);
        // The range is tested here because setValue would silently clamp: a number beyond the
        // maximum would show as the maximum instead of the type's default.
        deck.pLeadIn->setValue(ok && leadIn >= deck.pLeadIn->minimum() &&
                                       leadIn <= deck.pLeadIn->maximum()
                        ? leadIn
                        : getDefaultLeadIn(deck.pType->currentText()));
    }

    double gain = m_pConfig->getValue<double>(kGainKey, 1.0);
    // The logarithm below needs a finite gain above zero; anything else counts as 1.0, which is 0
    // dB.
    if (!std::isfinite(gain) || gain <= 0.0) {
        gain = 1.0;
    }
    // The slider works in whole dB, the config holds a linear factor. A gain of 2.0 gives 6.02 dB
    // and shows as 6; a gain outside the slider's range shows at its limit.
    const int gainDb = static_cast<int>(std::lround(
            std::clamp(20.0 * std::log10(gain), double(VinylGain->minimum()), double(VinylGain->maximum()))));
    VinylGain->setValue(gainDb);
    m_storedGain = gain;
    m_storedGainDb = gainDb;
    // Called directly because setValue emits nothing when the slider is already at that value, and
    // the label would keep its old text.
    slotUpdateVinylGain();
}

void DlgPrefVinyl::slotResetToDefaults() {
    for (const DeckWidgets& deck : m_decks) {
        deck.pType->setCurrentIndex(0);
        deck.pSpeed->setCurrentIndex(0);
        // Set explicitly, since a type box already at its first entry emits no change and a
        // lead-in entered by hand would remain.
        deck.pLeadIn->setValue(getDefaultLeadIn(deck.pType->currentText()));
    }
    VinylGain->setValue(0);
}

void DlgPrefVinyl::slotApply() {
    VinylTypeSlotApply();
    // A missing lead-in reads as the one of the deck's type.
    for (int i = 0; i < kMaxDecks; ++i) {
        m_pConfig->setValueIfChanged(ConfigKey(PlayerManager::deckGroupName(i), kLeadInItem),
                m_decks[i].pLeadIn->value(),
                getDefaultLeadIn(m_decks[i].pType->currentText()));
    }
    slotVinylGainApply();
    // Asked for last, once the types, speeds, lead-ins and gain have been handed to the config.
    if (m_pVCMan) {
        m_pVCMan->requestReloadConfig();
    }
}

// Stores type and speed for all four decks, including those not created yet, then sets the speed
// controls of the existing decks.
void DlgPrefVinyl::VinylTypeSlotApply() {
    // Missing entries read as the first type and 33.3 RPM.
    for (int i = 0; i < kMaxDecks; ++i) {
        m_pConfig->setValueIfChanged(ConfigKey(PlayerManager::deckGroupName(i), kVinylTypeItem),
                m_decks[i].pType->currentText(),
                QString::fromLatin1(kVinylTypes[0].name));
    }
    for (int i = 0; i < kMaxDecks; ++i) {
        m_pConfig->setValueIfChanged(ConfigKey(PlayerManager::deckGroupName(i), kSpeedTypeItem),
                m_decks[i].pSpeed->currentText(),
                kSpeed33);
    }

    // Without any deck there is no speed control to set. The config entries are written by then,
    // and slotApply carries on with the lead-ins and the gain.
    const int numProxies = m_speedProxies.size();
    if (numProxies < 1 || numProxies > kMaxDecks) {
        kLogger.warning() << "Unexpected number of vinyl speed preference items";
        return;
    }
    for (int i = numProxies - 1; i >= 0; --i) {
        const QString speed = m_decks[i].pSpeed->currentText();
        if (speed == kSpeed33) {
            // The control takes the speed as a number, while the config entry of the same group
            // and item holds the text.
            m_speedProxies.at(i)->set(33.3);
        } else if (speed == kSpeed45) {
            m_speedProxies.at(i)->set(45.0);
        }
    }
}

void DlgPrefVinyl::slotVinylGainApply() {
    const int gainDb = VinylGain->value();
    kLogger.debug() << "in VinylGainSlotApply()"
                    << "with gain:" << gainDb << "dB";
    // An unmoved slider keeps the exact stored gain. With 2.0 stored and 6 dB shown, converting
    // back would give about 1.995 and alter the setting on each Apply.
    const double gain = gainDb == m_storedGainDb ? m_storedGain : std::pow(10.0, gainDb * 0.05);
    m_pConfig->setValueIfChanged(kGainKey, gain, 1.0);
    // Both values are updated together, so that the next Apply compares the slider with the gain
    // just stored.
    m_storedGain = gain;
    m_storedGainDb = gainDb;
    // The gain control is set only if it exists; the config entry is written either way.
    if (ControlObject::getControl(kGainKey, false)) {
        ControlObject::set(kGainKey, gain);
    }
}

void DlgPrefVinyl::slotUpdateVinylGain() {
    gainLabel->setText(QStringLiteral("%1 dB").arg(VinylGain->value()));
}

// Starts the signal pictures. A second call while already listening does nothing, so no widget is
// registered twice.
void DlgPrefVinyl::slotShow() {
    if (m_bListening || !m_pVCMan) {
        return;
    }
    for (VinylControlSignalWidget* pWidget : qAsConst(m_signalWidgets)) {
        // Cleared before registering, so that the reset cannot wipe out a picture the manager has
        // already delivered.
        pWidget->resetWidget();
        m_pVCMan->addSignalQualityListener(pWidget);
    }
    m_bListening = true;
}

// m_bListening is set only when there is a manager, so the pointer needs no test of its own after
// this check.
void DlgPrefVinyl::slotHide() {
    if (!m_bListening) {
        return;
    }
    for (VinylControlSignalWidget* pWidget : qAsConst(m_signalWidgets)) {
        m_pVCMan->removeSignalQualityListener(pWidget);
    }
    m_bListening = false;
}
