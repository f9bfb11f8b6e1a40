#pragma once

#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include "library/crate/crate.h"
#include "library/crate/crateselectresult.h"
#include "library/crate/cratesummary.h"
#include "library/crate/cratesummaryselectresult.h"
#include "library/crate/cratetrackselectresult.h"
#include "library/dao/sqlstorage.h"
#include "track/trackid.h"

// The crates of the library in "crates" and "crate_tracks", with the
// temporary view "crate_summary". Runs no transactions itself: the track
// collection wraps every change in one. GUI thread, on its connection.
class CrateStorage : public virtual SqlStorage {
  public:
    CrateStorage() = default;
    ~CrateStorage() override = default;

    void repairDatabase(QSqlDatabase database) override;
    void connectDatabase(QSqlDatabase database) override;
    void disconnectDatabase() override;

    uint countCrates() const;
    uint countCrateTracks(CrateId crateId) const;

    // Without an output crate these only tell whether the crate exists.
    bool readCrateById(CrateId id, Crate* pCrate = nullptr) const;
    bool readCrateByName(const QString& name, Crate* pCrate = nullptr) const;
    bool readCrateSummaryById(CrateId id, CrateSummary* pCrateSummary = nullptr) const;

    CrateSummarySelectResult selectCrateSummaries() const;
    CrateSummarySelectResult selectCratesWithTrackCount(const QList<TrackId>& trackIds) const;
    CrateTrackSelectResult selectCrateTracksSorted(CrateId crateId) const;
    CrateTrackSelectResult selectTrackCratesSorted(TrackId trackId) const;
    CrateTrackSelectResult selectTracksSortedByCrateNameLike(const QString& crateNameLike) const;

    // Statement texts for the search filters; the text is quoted as an SQL
    // literal, its "%" and "_" act as wildcards.
    QString formatTrackIdsByCrateNameLikeQuery(const QString& crateNameLike) const;
    static QString formatCrateTrackIdsSubselect(CrateId crateId);

    QSet<CrateId> collectCrateIdsOfTracks(const QList<TrackId>& trackIds) const;

    bool insertCrate(const Crate& crate, CrateId* pInsertedId = nullptr);
    bool updateCrate(const Crate& crate);
    bool deleteCrate(CrateId crateId);
    bool addCrateTracks(CrateId crateId, const QList<TrackId>& trackIds);
    bool removeCrateTracks(CrateId crateId, const QList<TrackId>& trackIds);
    bool removeTracksFromAllCrates(const QList<TrackId>& trackIds);

    // The names under which callers outside the collection reach the
    // change operations.
    bool onInsertingCrate(const Crate& crate, CrateId* pInsertedId = nullptr) {
        return insertCrate(crate, pInsertedId);
    }
    bool onUpdatingCrate(const Crate& crate) {
        return updateCrate(crate);
    }
    bool onDeletingCrate(CrateId crateId) {
        return deleteCrate(crateId);
    }

  private:
    void createViews();
    // Runs the statement once per track with :crateId and :trackId bound.
    bool execForCrateTracks(CrateId crateId, const QList<TrackId>& trackIds,
            const QString& statementTemplate, const char* unchangedText);

    QSqlDatabase m_database;
};
