#pragma once

#include <QObject>
#include <QString>

#include "library/crate/crateid.h"
#include "preferences/usersettings.h"

class Crate;
class TrackCollection;

// The two dialog-driven crate operations that the crate feature and the
// track table share: a new empty crate and the copy of a crate. Made on
// the stack for one operation. GUI thread; the dialogs are modal.
class CrateFeatureHelper : public QObject {
    Q_OBJECT
  public:
    CrateFeatureHelper(TrackCollection* pTrackCollection, UserSettingsPointer pConfig);
    ~CrateFeatureHelper() override;

    // Both give the invalid id when nothing was created.
    CrateId createEmptyCrate();
    CrateId duplicateCrate(const Crate& oldCrate);

    // The text itself when no crate has that name, else the text with
    // " 2", " 3" ... appended, the first that is free.
    QString uniqueCrateName(const QString& proposedName) const;

  private:
    // Asks until the trimmed answer is neither blank nor taken; empty when
    // cancelled.
    QString askCrateName(
            const QString& title, const QString& proposedName, const QString& failureTitle);

    TrackCollection* const m_pTrackCollection;
    const UserSettingsPointer m_pConfig;
};
