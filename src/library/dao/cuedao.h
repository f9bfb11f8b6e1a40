#pragma once

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>

#include "library/dao/dao.h"
#include "track/cue.h"
#include "track/trackid.h"

// The rows of "cues", with a cache so that every request for a row returns
// the same Cue object. Used on the thread that owns its connection.
class CueDAO : public DAO {
  public:
    ~CueDAO() override = default;

    void initialize(const QSqlDatabase& database) override {
        m_pSelectCues.reset();
        m_database = database;
    }

    // Of two rows with one hot-cue number only the one read last. The same
    // row gives the same Cue object while any track still holds it.
    QList<CuePointer> getCuesForTrack(TrackId trackId) const;
    bool saveCue(Cue* pCue);
    // Saves the dirty cues and deletes the stored cues of the track that are
    // not in the list. False when any statement failed; the caller's
    // transaction then rolls back.
    bool saveTrackCues(TrackId trackId, const QList<CuePointer>& cues);
    bool deleteCuesForTracks(const QList<TrackId>& trackIds);
    // The cues of tracks no longer in the library: how many were deleted,
    // -1 when the statement failed.
    int deleteCuesOfMissingTracks();

  private:
    CuePointer cueFromRow(const QSqlQuery& query) const;
    // Drops the entries of cues that are gone and of those the predicate
    // (given a live cue) selects.
    template<typename Predicate>
    void forgetCues(Predicate isForgotten) const;

    QSqlDatabase m_database;
    // Weak: the tracks own their cues, the cache only finds them again.
    mutable QMap<int, std::weak_ptr<Cue>> m_cues;
    // The cache's size after it was last swept of cues that are gone.
    mutable int m_sizeAfterSweep = 0;
    // Prepared once: every track that is loaded reads its cues.
    mutable std::unique_ptr<QSqlQuery> m_pSelectCues;
};
