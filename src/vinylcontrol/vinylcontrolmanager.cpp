/*
 * Adds per-deck controls as the deck count grows and passes signal reports from the processor to
 * listeners. The constructor connects to num_decks and then runs the same slot by hand, so
 * existing decks and later ones take one path. That slot appends an enabled proxy per deck, and
 * the list index is the deck number the other methods rely on. Separately, registering a listener
 * turns on reporting in the processor and starts a timer, whose events drain the processor's
 * queue; removing the last listener undoes both.
 */
#include "vinylcontrol/vinylcontrolmanager.h"

#include <QRegularExpression>
#include <QTimerEvent>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "mixer/playermanager.h"
#include "util/logger.h"
#include "vinylcontrol/vinylcontrolprocessor.h"
#include "vinylcontrol/vinylsignalquality.h"

namespace {

const tarvo::Logger kLogger("VinylControlManager");

constexpr int kSignalQualityPollMs = 66;

const QString kVinylControlGroup = QStringLiteral("[VinylControl]");

} // namespace

VinylControlManager::VinylControlManager(QObject* pParent, UserSettingsPointer pConfig)
        : QObject(pParent),
          m_pConfig(std::move(pConfig)),
          m_pProcessor(new VinylControlProcessor(this)),
          m_iTimerId(-1),
          m_iNumConfiguredDecks(0),
          m_pNumDecks(new ControlProxy("[Master]", "num_decks", this)) {
    m_pNumDecks->connectValueChanged(this, &VinylControlManager::slotNumDecksChanged);
    // The connection reports only later changes, so decks that exist already are configured by
    // this direct call.
    slotNumDecksChanged(m_pNumDecks->get());
}

VinylControlManager::~VinylControlManager() {
    if (m_iTimerId != -1) {
        killTimer(m_iTimerId);
    }
}

// static
int VinylControlManager::deckIndexForGroup(const QString& group) {
    // Anchoring makes the whole string count: "[Channel3]" gives 2, while "[Channel0]",
    // "[Channel03]" and "[Channel3]x" give -1.
    static const QRegularExpression kChannelGroup(
            QRegularExpression::anchoredPattern(QStringLiteral("\\[Channel([1-9]\\d*)\\]")));
    const QRegularExpressionMatch match = kChannelGroup.match(group);
    if (!match.hasMatch()) {
        return -1;
    }
    bool ok = false;
    const int number = match.captured(1).toInt(&ok);
    // The pattern sets no limit on digits, so a number too large for int matches but fails to
    // convert, and also gives -1.
    return ok ? number - 1 : -1;
}

void VinylControlManager::slotNumDecksChanged(double value) {
    int numDecks = static_cast<int>(value);
    if (numDecks > kMaximumVinylControlInputs) {
        kLogger.warning().noquote()
                << QStringLiteral("Number of decks increased to %1, but Tarvo only supports %2 "
                                  "vinyl inputs.  Decks above the maximum will not have  vinyl "
                                  "control")
                           .arg(numDecks)
                           .arg(kMaximumVinylControlInputs);
        numDecks = kMaximumVinylControlInputs;
    }
    // Starts at the first deck not yet configured. Going from 2 to 4 decks adds indexes 2 and 3;
    // dropping to 2 and returning to 4 adds nothing, so no deck gets a second proxy or has its
    // settings restored again.
    for (int i = m_iNumConfiguredDecks; i < numDecks; ++i) {
        const QString group = PlayerManager::deckGroupName(i);
        ControlProxy* pEnabled = new ControlProxy(group, "vinylcontrol_enabled", this);
        m_enabledProxies.append(pEnabled);
        // The index is captured by value, because the loop variable is gone when the control
        // changes.
        pEnabled->connectValueChanged(this, [this, i](double) {
            slotVinylControlEnabledChanged(i);
        });

        // Settings keys count decks from 1: index 0 reads "cueing_ch1" and "mode_ch1", with
        // defaults 0.0 and 1. A deck lacking either control skips that restore.
        const QString channel = QString::number(i + 1);
        ControlObject* pCueing =
                ControlObject::getControl(ConfigKey(group, "vinylcontrol_cueing"), false);
        if (pCueing) {
            pCueing->set(m_pConfig->getValue<double>(
                    ConfigKey(kVinylControlGroup, QStringLiteral("cueing_ch") + channel), 0.0));
        }
        ControlObject* pMode =
                ControlObject::getControl(ConfigKey(group, "vinylcontrol_mode"), false);
        if (pMode) {
            pMode->set(m_pConfig->getValue<int>(
                    ConfigKey(kVinylControlGroup, QStringLiteral("mode_ch") + channel), 1));
        }
    }
    // The count never shrinks.
    m_iNumConfiguredDecks = std::max(m_iNumConfiguredDecks, numDecks);
}

void VinylControlManager::slotVinylControlEnabledChanged(int deck) {
    if (deck < 0 || deck >= m_enabledProxies.size()) {
        return;
    }
    emit vinylControlDeckEnabled(deck, m_enabledProxies.at(deck)->get() > 0.0);
}

void VinylControlManager::toggleVinylControl(int deck) {
    if (deck < 0 || deck >= m_enabledProxies.size()) {
        return;
    }
    ControlProxy* pEnabled = m_enabledProxies.at(deck);
    pEnabled->set(pEnabled->get() > 0.0 ? 0.0 : 1.0);
}

void VinylControlManager::requestReloadConfig() {
    m_pProcessor->requestReloadConfig();
}

// Listeners are held as plain pointers and not owned, so each must be removed before it is
// destroyed. The set makes a repeated registration harmless, and the id check keeps a second timer
// from starting.
void VinylControlManager::addSignalQualityListener(VinylSignalQualityListener* pListener) {
    m_listeners.insert(pListener);
    m_pProcessor->setSignalQualityReporting(true);
    if (m_iTimerId == -1) {
        m_iTimerId = startTimer(kSignalQualityPollMs, Qt::CoarseTimer);
    }
}

void VinylControlManager::removeSignalQualityListener(VinylSignalQualityListener* pListener) {
    m_listeners.remove(pListener);
    if (m_listeners.isEmpty()) {
        m_pProcessor->setSignalQualityReporting(false);
        if (m_iTimerId != -1) {
            killTimer(m_iTimerId);
            // The value -1 marks the timer as stopped, which lets the next registration start a
            // new one.
            m_iTimerId = -1;
        }
    }
}

void VinylControlManager::timerEvent(QTimerEvent* pEvent) {
    if (pEvent->timerId() != m_iTimerId) {
        return;
    }
    // Taking the whole batch first means the processor's report lock is not held while listeners
    // run.
    const QList<VinylSignalQualityReport> reports = m_pProcessor->takeSignalQualityReports();
    for (const VinylSignalQualityReport& report : reports) {
        for (VinylSignalQualityListener* pListener : qAsConst(m_listeners)) {
            pListener->onVinylSignalQualityUpdate(report);
        }
    }
}
