/*
 * Writes the samplers' groups and track locations to an XML file and loads them back from one. A
 * press of either button reaches a slot, which asks m_pDialogs for a path and passes it to the
 * matching public path function. Those functions show no dialogs: they log the cause and return
 * false, and the slot turns that into a warning box. Loading runs in two passes, first collecting
 * the usable entries, then raising the sampler count where needed and filling the players.
 */
#include "mixer/samplerbank.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "control/controlproxy.h"
#include "control/controlpushbutton.h"
#include "mixer/basetrackplayer.h"
#include "mixer/playermanager.h"
#include "mixer/sampler.h"
#include "track/track.h"
#include "util/errordialoghandler.h"
#include "util/errordialogproperties.h"
#include "util/logger.h"
#include "util/savefile.h"
#include "util/outsidefile.h"
#include "util/xmlparse.h"
#include "util/windowsystem.h"

namespace {

const tarvo::Logger kLogger("SamplerBank");

const char* const kSamplerBankFilter =
        QT_TRANSLATE_NOOP("SamplerBank", "Tarvo Sampler Banks (*.xml)");

bool canAskUser() {
    return ErrorDialogHandler::isEnabled() && tarvo::hasWindowSystem();
}

class DefaultSamplerBankDialogs : public SamplerBankDialogs {
  public:
    QString getOpenFileName(const QString& title, const QString& filter) override {
        if (!canAskUser()) {
            // The empty string returned here looks like a cancelled dialog to the slots, so they
            // stop without a warning box.
            kLogger.warning() << title << "(no one to ask: cancelled)";
            return QString();
        }
        return QFileDialog::getOpenFileName(nullptr, title, QString(), filter);
    }

    QString getSaveFileName(
            const QString& title, const QString& filter, QString* pSelectedFilter) override {
        if (!canAskUser()) {
            kLogger.warning() << title << "(no one to ask: cancelled)";
            return QString();
        }
        return QFileDialog::getSaveFileName(
                nullptr, title, QString(), filter, pSelectedFilter);
    }

    void warning(const QString& title, const QString& text) override {
        // The handler drops the box while its switch is off.
        ErrorDialogHandler* pHandler = ErrorDialogHandler::instance();
        ErrorDialogProperties* pProps = pHandler->newDialogProperties();
        pProps->setType(ErrorDialogHandler::DLG_WARNING);
        pProps->setTitle(title);
        pProps->setText(text);
        pHandler->requestErrorDialog(pProps);
    }
};

// The extension a filter such as "Name (*.xml)" names: the text after its
// first "." without the closing parenthesis.
QString extensionOfFilter(const QString& filter) {
    const int dot = filter.indexOf(QChar('.'));
    if (dot < 0) {
        return QString();
    }
    // For "Name (*.xml)" the dot is at index 7, so "xml)" is taken and "xml" remains once the
    // parenthesis is gone.
    QString extension = filter.mid(dot + 1);
    extension.remove(QChar(')'));
    return extension.trimmed();
}

// One usable "sampler" element of a bank file. An empty location stands for a sampler that held no
// track.
struct BankEntry {
    QString group;
    int samplerNumber;
    QString location;
};

} // namespace

// The player manager becomes the QObject parent and so deletes the bank with itself; with a null
// manager the bank has no parent and its creator must delete it.
SamplerBank::SamplerBank(
        PlayerManager* pPlayerManager, std::unique_ptr<SamplerBankDialogs> pDialogs)
        : QObject(pPlayerManager),
          m_pPlayerManager(pPlayerManager),
          m_pDialogs(pDialogs ? std::move(pDialogs)
                              : std::make_unique<DefaultSamplerBankDialogs>()),
          m_pSaveButton(std::make_unique<ControlPushButton>(
                  ConfigKey("[Sampler]", "SaveSamplerBank"))),
          m_pLoadButton(std::make_unique<ControlPushButton>(
                  ConfigKey("[Sampler]", "LoadSamplerBank"))),
          m_pCONumSamplers(std::make_unique<ControlProxy>("[Master]", "num_samplers")) {
    connect(m_pSaveButton.get(),
            &ControlObject::valueChanged,
            this,
            &SamplerBank::slotSaveSamplerBank);
    connect(m_pLoadButton.get(),
            &ControlObject::valueChanged,
            this,
            &SamplerBank::slotLoadSamplerBank);
}

// Defined here because the header only forward-declares the control classes, and the unique_ptr
// members need the complete types to delete them.
SamplerBank::~SamplerBank() = default;

void SamplerBank::slotSaveSamplerBank(double value) {
    // valueChanged also fires when the button goes back to 0, so only values above 0 count as a
    // press.
    if (value <= 0.0 || !m_pPlayerManager) {
        return;
    }
    QString selectedFilter;
    QString path = m_pDialogs->getSaveFileName(
            tr("Save Sampler Bank"), tr(kSamplerBankFilter), &selectedFilter);
    if (path.isEmpty()) {
        return;
    }
    // A name typed without a suffix gets one from the chosen filter: "bank" becomes "bank.xml". A
    // name such as "bank.old" already has a suffix and stays as it is.
    if (QFileInfo(path).suffix().isEmpty()) {
        const QString extension = extensionOfFilter(
                selectedFilter.isEmpty() ? tr(kSamplerBankFilter) : selectedFilter);
        path.append(QChar('.') + extension);
    }
    if (!saveSamplerBankToPath(path)) {
        m_pDialogs->warning(tr("Error Saving Sampler Bank"),
                tr("Could not write the sampler bank to '%1'.").arg(path));
    }
}

bool SamplerBank::saveSamplerBankToPath(const QString& samplerBankPath) {
    if (!m_pPlayerManager) {
        kLogger.warning() << "SamplerBank::saveSamplerBankToPath called with no PlayerManager";
        return false;
    }
    QDomDocument doc(QStringLiteral("SamplerBank"));
    QDomElement root = doc.createElement(QStringLiteral("samplerbank"));
    doc.appendChild(root);
    const unsigned int numSamplers = m_pPlayerManager->numberOfSamplers();
    // Samplers are numbered from 1, hence the inclusive upper bound.
    for (unsigned int i = 1; i <= numSamplers; ++i) {
        Sampler* pSampler = m_pPlayerManager->getSampler(i);
        if (!pSampler) {
            continue;
        }
        QDomElement samplerNode = doc.createElement(QStringLiteral("sampler"));
        samplerNode.setAttribute(QStringLiteral("group"), pSampler->getGroup());
        const TrackPointer pTrack = pSampler->getLoadedTrack();
        // An empty sampler is still written, just without "location", so that loading the bank
        // empties it again instead of leaving its current track.
        if (pTrack) {
            samplerNode.setAttribute(QStringLiteral("location"), pTrack->getLocation());
        }
        root.appendChild(samplerNode);
    }

    if (!tarvo::saveFileWhole(samplerBankPath, doc.toString(1).toUtf8())) {
        kLogger.warning() << "Error saving sampler bank: Could not write to file"
                          << samplerBankPath;
        return false;
    }
    return true;
}

void SamplerBank::slotLoadSamplerBank(double value) {
    if (value <= 0.0 || !m_pPlayerManager) {
        return;
    }
    const QString path = m_pDialogs->getOpenFileName(
            tr("Load Sampler Bank"), tr(kSamplerBankFilter));
    if (path.isEmpty()) {
        return;
    }
    if (!loadSamplerBankFromPath(path)) {
        m_pDialogs->warning(tr("Error Reading Sampler Bank"),
                tr("Could not open the sampler bank file '%1'.").arg(path));
    }
}

bool SamplerBank::loadSamplerBankFromPath(const QString& samplerBankPath) {
    if (!m_pPlayerManager) {
        kLogger.warning() << "SamplerBank::loadSamplerBankFromPath called with no PlayerManager";
        return false;
    }
    QDomDocument doc;
    QString error;
    int errorLine = 0;
    int errorColumn = 0;
    QByteArray bytes;
    // The order matters: parsing needs the bytes that read() delivers, and the root element exists
    // only after parsing. Line and column stay 0 when reading fails. Only the root's tag name is
    // tested, not the document type.
    if (!OutsideFile::read(samplerBankPath, OutsideFile::Kind::Xml, &bytes, &error) ||
            !XmlParse::setContent(&doc, bytes, &error, &errorLine, &errorColumn) ||
            doc.documentElement().tagName() != QLatin1String("samplerbank")) {
        kLogger.warning().noquote() << "Could not read sampler bank file" << samplerBankPath
                                    << error << "at line" << errorLine << "column"
                                    << errorColumn;
        return false;
    }

    // The whole file is read before anything changes.
    QList<BankEntry> entries;
    for (QDomElement element = doc.documentElement().firstChildElement(QStringLiteral("sampler"));
            !element.isNull();
            element = element.nextSiblingElement(QStringLiteral("sampler"))) {
        BankEntry entry;
        entry.group = element.attribute(QStringLiteral("group"));
        entry.location = element.attribute(QStringLiteral("location"));
        // isSamplerGroup also fills in samplerNumber. Elements that fail the test are dropped
        // here, so the loop below doesn't meet an entry without a number.
        if (entry.group.isEmpty() ||
                !PlayerManager::isSamplerGroup(entry.group, &entry.samplerNumber)) {
            continue;
        }
        entries.append(entry);
    }

    // Entries are applied in file order, so of two entries for the same group the later one is
    // requested last. Samplers the file doesn't name are left alone.
    for (const BankEntry& entry : qAsConst(entries)) {
        // The count is only raised, never lowered, and before the track is requested, so that the
        // player can exist by then. With 4 samplers, an entry for number 8 sets the count to 8,
        // while one for number 65 is skipped. The limit applies to raising alone: if 80 samplers
        // already exist, an entry for number 70 is still loaded.
        if (m_pCONumSamplers->get() < entry.samplerNumber) {
            if (entry.samplerNumber > kMaxSamplersFromBank) {
                kLogger.warning() << "Sampler bank" << samplerBankPath << "names"
                                  << entry.group << "; it may raise the number of samplers to"
                                  << kMaxSamplersFromBank << "at most: ignored";
                continue;
            }
            m_pCONumSamplers->set(entry.samplerNumber);
        }
        // A missing "location" attribute reads as an empty string too; the null track then clears
        // the sampler.
        if (entry.location.isEmpty()) {
            m_pPlayerManager->slotLoadTrackToPlayer(TrackPointer(), entry.group, false);
        } else {
            m_pPlayerManager->slotLoadToPlayer(entry.location, entry.group);
        }
    }
    // True means that the file was read as a bank. Skipped entries don't change the result, nor
    // does the outcome of the track requests.
    return true;
}
