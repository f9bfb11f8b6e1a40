/*
 * Creates crates, either empty or as a copy of another, after asking the user for a name. Both
 * operations take the same path: a free name is proposed, the dialog repeats until it gets a
 * usable answer or is cancelled, the crate is inserted and its new id goes back to the caller. The
 * copy needs a second store call for its tracks, which can fail on its own. Names are looked up in
 * the crate storage, while changes go through the track collection.
 */
#include "library/cratefeaturehelper.h"

#include <QInputDialog>
#include <QMessageBox>

#include "library/crate/crate.h"
#include "library/trackcollection.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("CrateFeatureHelper");

QString describe(const Crate& crate) {
    return QStringLiteral("%1 '%2'").arg(crate.getId().toString(), crate.getName());
}

void showWarning(const QString& title, const QString& text) {
    QMessageBox::warning(nullptr, title, text);
}

} // namespace

CrateFeatureHelper::CrateFeatureHelper(
        TrackCollection* pTrackCollection, UserSettingsPointer pConfig)
        : m_pTrackCollection(pTrackCollection),
          m_pConfig(std::move(pConfig)) {
}

CrateFeatureHelper::~CrateFeatureHelper() = default;

// Tries numbers from 2 upwards, with one lookup by name for each. When "Sets" and "Sets 2" are
// taken, the result is "Sets 3".
QString CrateFeatureHelper::uniqueCrateName(const QString& proposedName) const {
    const CrateStorage& crates = m_pTrackCollection->crates();
    if (!crates.readCrateByName(proposedName)) {
        return proposedName;
    }
    for (int suffix = 2;; ++suffix) {
        // Both values go into one arg() call, so a "%1" within the proposed name stays as text
        // instead of being replaced by the number.
        const QString name = QStringLiteral("%1 %2").arg(proposedName, QString::number(suffix));
        if (!crates.readCrateByName(name)) {
            return name;
        }
    }
}

QString CrateFeatureHelper::askCrateName(
        const QString& title, const QString& proposedName, const QString& failureTitle) {
    while (true) {
        bool ok = false;
        // Each round offers the proposed name again, not the rejected answer.
        const QString name = QInputDialog::getText(nullptr,
                title,
                tr("Enter name for new crate:"),
                QLineEdit::Normal,
                proposedName,
                &ok)
                                     .trimmed();
        if (!ok) {
            // An accepted name is never empty, so callers can take an empty one as cancelled.
            return QString();
        }
        if (name.isEmpty()) {
            showWarning(failureTitle, tr("A crate cannot have a blank name."));
        } else if (m_pTrackCollection->crates().readCrateByName(name)) {
            showWarning(failureTitle, tr("A crate by that name already exists."));
        } else {
            return name;
        }
    }
}

CrateId CrateFeatureHelper::createEmptyCrate() {
    const QString name = askCrateName(tr("Create New Crate"),
            uniqueCrateName(tr("New Crate")),
            tr("Creating Crate Failed"));
    if (name.isEmpty()) {
        return CrateId();
    }
    Crate newCrate;
    newCrate.setName(name);
    CrateId newId;
    if (m_pTrackCollection->insertCrate(newCrate, &newId)) {
        newCrate.setId(newId);
        kLogger.debug() << "Created new crate" << describe(newCrate);
        return newId;
    }
    kLogger.warning() << "Failed to create new crate"
                      << "->" << name;
    showWarning(tr("Creating Crate Failed"),
            tr("An unknown error occurred while creating crate: ") + name);
    return CrateId();
}

CrateId CrateFeatureHelper::duplicateCrate(const Crate& oldCrate) {
    // For a crate "House" the English proposal is "House copy", or "House copy 2" when that is
    // taken.
    const QString name = askCrateName(tr("Duplicate Crate"),
            uniqueCrateName(QStringLiteral("%1 %2").arg(oldCrate.getName(), tr("copy", "[noun]"))),
            tr("Duplicating Crate Failed"));
    if (name.isEmpty()) {
        return CrateId();
    }
    // The copy is unlocked and no Auto DJ source.
    Crate newCrate;
    newCrate.setName(name);
    CrateId newId;
    if (!m_pTrackCollection->insertCrate(newCrate, &newId)) {
        kLogger.warning() << "Failed to duplicate crate" << describe(oldCrate) << "->" << name;
        showWarning(tr("Duplicating Crate Failed"),
                tr("An unknown error occurred while creating crate: ") + name);
        return CrateId();
    }
    newCrate.setId(newId);
    kLogger.debug() << "Created new crate" << describe(newCrate);

    const CrateStorage& crates = m_pTrackCollection->crates();
    QList<TrackId> trackIds;
    // The count only sizes the list; the loop below decides which tracks are copied.
    trackIds.reserve(static_cast<int>(crates.countCrateTracks(oldCrate.getId())));
    CrateTrackSelectResult tracks = crates.selectCrateTracksSorted(oldCrate.getId());
    while (tracks.next()) {
        trackIds.append(tracks.trackId());
    }
    if (m_pTrackCollection->addCrateTracks(newId, trackIds)) {
        kLogger.debug() << "Duplicated crate" << describe(oldCrate) << "->" << describe(newCrate);
    } else {
        kLogger.warning() << "Failed to copy tracks from" << describe(oldCrate) << "into"
                          << describe(newCrate);
    }
    // The crate exists even when its tracks could not be added, so its id is returned either way
    // and that failure shows only in the log.
    return newId;
}
