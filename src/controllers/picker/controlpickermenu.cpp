/*
 * Builds the picker's submenus and the catalogue behind them, then turns a click into the picked
 * key. The constructor calls the category methods one after another; these go through the add
 * helpers, which create an action and record its key, title and description. What ties an action
 * to its key is a position in m_controlsAvailable, which the signal mapper hands to controlChosen.
 * So an action is mapped first and its key recorded directly after it; anything recorded in
 * between would bind the action to the wrong key.
 */
#include "controllers/picker/controlpickermenu.h"

#include "control/controlobject.h"
#include "mixer/playermanager.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("ControlPickerMenu");

// A count control's value as a loop bound: truncated toward zero; a
// missing control reads 0, also one that is gone while a proxy somewhere
// still holds its last value.
int countOf(const QString& group, const QString& item) {
    const ControlObject* pControl = ControlObject::getControl(ConfigKey(group, item), false);
    return pControl ? static_cast<int>(pControl->get()) : 0;
}

int masterCount(const char* item) {
    return countOf(QStringLiteral("[Master]"), QString::fromLatin1(item));
}

// The item that resets a control, such as "gain_set_default" for "gain". The helpers below record
// it as a key of its own, in the same group as the control.
QString resetItemOf(const QString& item) {
    return QStringLiteral("%1_set_default").arg(item);
}

} // namespace

ControlPickerMenu::ControlPickerMenu(QWidget* parent)
        : QMenu(parent) {
    connect(&m_actionMapper, &QSignalMapper::mappedInt, this, &ControlPickerMenu::controlChosen);

    // The labels must be set before the first category is added, since the helpers insert them
    // into titles as they record. Those with %1 stay templates and get their number at each use.
    m_masterOutputStr = tr("Master Output");
    m_headphoneOutputStr = tr("Headphone Output");
    m_deckStr = tr("Deck %1");
    m_samplerStr = tr("Sampler %1");
    m_previewdeckStr = tr("Preview Deck %1");
    m_microphoneStr = tr("Microphone %1");
    m_auxStr = tr("Auxiliary %1");
    m_resetStr = tr("Reset to default");
    m_effectRackStr = tr("Effect Rack %1");
    m_effectUnitStr = tr("Unit %1");
    m_effectStr = tr("Slot %1");
    m_parameterStr = tr("Parameter %1");
    m_libraryStr = tr("Library");

    // The order of the calls is the order of the submenus and of the recorded keys. The equalizers
    // also have to come before the effects and the user interface, which take the deck count that
    // addEqualizerControls returns.
    addMixerControls();
    addTransportControls();
    addBpmControls();
    addSyncControls();
    addSpeedControls();
    const int numDecks = addEqualizerControls();
    addVinylControlControls();
    addCueControls();
    addHotcueControls();
    addLoopingControls();
    addBeatLoopingControls();
    addBeatJumpControls();
    addLibraryControls();
    addEffectControls(numDecks);
    addMicrophoneAndAuxiliaryControls();
    addAutoDjControls();
    addUserInterfaceControls(numDecks);
}

ControlPickerMenu::~ControlPickerMenu() = default;

// Without a parent the submenu hangs directly under the picker itself, as the categories do. The
// host is also the QObject parent, so the submenu is deleted along with it.
QMenu* ControlPickerMenu::addSubmenu(QString title, QMenu* parent) {
    QMenu* pHost = parent ? parent : this;
    auto* pSubMenu = new QMenu(title, pHost);
    pHost->addMenu(pSubMenu);
    return pSubMenu;
}

// The list grows with every call, while the two hashes hold one entry per key: recording a key
// again replaces its title and description.
void ControlPickerMenu::recordControl(ConfigKey key, QString title, QString description) {
    m_controlsAvailable.append(key);
    m_descriptionsByKey.insert(key, description);
    m_titlesByKey.insert(key, title);
}

void ControlPickerMenu::addMappedAction(QMenu* pMenu, const QString& text) {
    QAction* pAction = pMenu->addAction(text);
    connect(pAction, &QAction::triggered, &m_actionMapper, QOverload<>::of(&QSignalMapper::map));
    // The current size of the list is the index that the next append will get: with 12 keys
    // recorded, the action is mapped to 12 and the following recordControl stores its key there.
    m_actionMapper.setMapping(pAction, m_controlsAvailable.size());
}

// For a control that exists once, in a fixed group. Its entry goes straight into the menu, with no
// submenu of its own, and the title is recorded as it stands, so it has to make sense without a
// prefix. A reset adds a second entry right below.
void ControlPickerMenu::addControl(QString group,
        QString item,
        QString title,
        QString description,
        QMenu* menu,
        bool addReset) {
    addMappedAction(menu, title);
    recordControl(ConfigKey(group, item), title, description);
    if (addReset) {
        const QString resetTitle = QStringLiteral("%1 (%2)").arg(title, m_resetStr);
        addMappedAction(menu, resetTitle);
        recordControl(ConfigKey(group, resetItemOf(item)), resetTitle, resetTitle);
    }
}

// Offers one item for every player of the enabled kinds. The submenu bears the control's title and
// its entries just the player, while the recorded title joins the two, as in "Deck 2: Play". A
// kind with a count of zero adds no entries; the submenu is made all the same.
void ControlPickerMenu::addPlayerControl(QString item,
        QString title,
        QString description,
        QMenu* menu,
        bool deckControls,
        bool samplerControls,
        bool previewDeckControls,
        bool addReset) {
    const int numDecks = masterCount("num_decks");
    const int numPreviewDecks = masterCount("num_preview_decks");
    const int numSamplers = masterCount("num_samplers");

    QMenu* pControlMenu = addSubmenu(title, menu);
    const QString resetItem = resetItemOf(item);
    QMenu* pResetMenu = addReset
            ? addSubmenu(QStringLiteral("%1 (%2)").arg(title, m_resetStr), menu)
            : nullptr;

    struct Kind {
        bool enabled;
        int count;
        QString (*groupName)(int);
        const QString& label;
    };
    const Kind kinds[] = {
            {deckControls, numDecks, &PlayerManager::deckGroupName, m_deckStr},
            {previewDeckControls,
                    numPreviewDecks,
                    &PlayerManager::previewDeckGroupName,
                    m_previewdeckStr},
            {samplerControls, numSamplers, &PlayerManager::samplerGroupName, m_samplerStr},
    };
    for (const Kind& kind : kinds) {
        if (!kind.enabled) {
            continue;
        }
        for (int i = 1; i <= kind.count; ++i) {
            // Labels count from 1, the group functions from 0.
            const QString group = kind.groupName(i - 1);
            const QString playerLabel = kind.label.arg(i);
            const QString entryTitle = QStringLiteral("%1: %2").arg(playerLabel, title);
            const QString entryDescription = QStringLiteral("%1: %2").arg(playerLabel, description);
            addMappedAction(pControlMenu, playerLabel);
            recordControl(ConfigKey(group, item), entryTitle, entryDescription);
            if (pResetMenu) {
                // The reset entry lands in the sibling submenu, but its key follows the control's
                // own in the list, so within each of the two submenus the indices step by two.
                addMappedAction(pResetMenu, playerLabel);
                recordControl(ConfigKey(group, resetItem),
                        QStringLiteral("%1 (%2)").arg(entryTitle, m_resetStr),
                        QStringLiteral("%1 (%2)").arg(entryDescription, m_resetStr));
            }
        }
    }
}

void ControlPickerMenu::addDeckAndSamplerAndPreviewDeckControl(
        QString item, QString title, QString description, QMenu* menu, bool addReset) {
    addPlayerControl(item, title, description, menu, true, true, true, addReset);
}

void ControlPickerMenu::addDeckAndSamplerControl(
        QString item, QString title, QString description, QMenu* menu, bool addReset) {
    addPlayerControl(item, title, description, menu, true, true, false, addReset);
}

void ControlPickerMenu::addDeckControl(
        QString item, QString title, QString description, QMenu* menu, bool addReset) {
    addPlayerControl(item, title, description, menu, true, false, false, addReset);
}

// Works as addPlayerControl does, for the microphone and auxiliary groups; the two flags let an
// item meant for one kind skip the other.
void ControlPickerMenu::addMicrophoneAndAuxControl(QString item,
        QString title,
        QString description,
        QMenu* menu,
        bool microphoneControls,
        bool auxControls,
        bool addReset) {
    QMenu* pControlMenu = addSubmenu(title, menu);
    const QString resetItem = resetItemOf(item);
    QMenu* pResetMenu = addReset
            ? addSubmenu(QStringLiteral("%1 (%2)").arg(title, m_resetStr), menu)
            : nullptr;

    const int numMicrophones = masterCount("num_microphones");
    const int numAuxiliaries = masterCount("num_auxiliaries");
    struct Kind {
        bool enabled;
        int count;
        QString (*groupName)(int);
        const QString& label;
    };
    const Kind kinds[] = {
            {microphoneControls,
                    numMicrophones,
                    &PlayerManager::microphoneGroupName,
                    m_microphoneStr},
            {auxControls, numAuxiliaries, &PlayerManager::auxiliaryGroupName, m_auxStr},
    };
    for (const Kind& kind : kinds) {
        if (!kind.enabled) {
            continue;
        }
        for (int i = 1; i <= kind.count; ++i) {
            const QString group = kind.groupName(i - 1);
            const QString label = kind.label.arg(i);
            const QString entryTitle = QStringLiteral("%1: %2").arg(label, title);
            const QString entryDescription = QStringLiteral("%1: %2").arg(label, description);
            addMappedAction(pControlMenu, label);
            recordControl(ConfigKey(group, item), entryTitle, entryDescription);
            if (pResetMenu) {
                addMappedAction(pResetMenu, label);
                recordControl(ConfigKey(group, resetItem),
                        QStringLiteral("%1 (%2)").arg(entryTitle, m_resetStr),
                        QStringLiteral("%1 (%2)").arg(entryDescription, m_resetStr));
            }
        }
    }
}

// The prefix goes into the recorded title and description but not into the action's text, since
// the submenus around the action already show where it belongs. In the Library submenu an entry
// reads "Move up", while its title is "Library: Move up".
void ControlPickerMenu::addPrefixedControl(QString group,
        QString item,
        QString title,
        QString description,
        QString prefix,
        QMenu* menu,
        bool addReset) {
    addMappedAction(menu, title);
    recordControl(ConfigKey(group, item),
            QStringLiteral("%1: %2").arg(prefix, title),
            QStringLiteral("%1: %2").arg(prefix, description));
    if (addReset) {
        const QString resetTitle = QStringLiteral("%1 (%2)").arg(title, m_resetStr);
        const QString resetDescription = QStringLiteral("%1 (%2)").arg(description, m_resetStr);
        addMappedAction(menu, resetTitle);
        recordControl(ConfigKey(group, resetItemOf(item)),
                QStringLiteral("%1: %2").arg(prefix, resetTitle),
                QStringLiteral("%1: %2").arg(prefix, resetDescription));
    }
}

void ControlPickerMenu::controlChosen(int controlIndex) {
    // An index outside the list emits nothing; the last valid one is the size minus one.
    if (controlIndex < 0 || controlIndex >= m_controlsAvailable.size()) {
        return;
    }
    emit controlPicked(m_controlsAvailable[controlIndex]);
}

bool ControlPickerMenu::controlExists(ConfigKey key) const {
    // The key dump is diagnostics only; composing it costs as much as the
    // menu is large, so it is skipped unless debug output passes.
    if (tarvo::Logger::debugEnabled()) {
        kLogger.debug() << "LOOKING FOR KEY " << key;
        for (auto it = m_titlesByKey.constBegin(); it != m_titlesByKey.constEnd(); ++it) {
            kLogger.debug() << "key: " << it.key();
        }
    }
    return m_titlesByKey.contains(key);
}

QString ControlPickerMenu::descriptionForConfigKey(ConfigKey key) const {
    return m_descriptionsByKey.value(key, QString());
}

QString ControlPickerMenu::controlTitleForConfigKey(ConfigKey key) const {
    return m_titlesByKey.value(key, QString());
}
