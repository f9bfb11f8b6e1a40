/*
 * Reads and writes the cue rows of tracks and keeps a map from row id to a weak pointer, through
 * which a load finds the Cue objects that are still in use. getCuesForTrack() asks the map first
 * and has cueFromRow() build and enter what is missing. The deleting methods drop the matching
 * entries through forgetCues() after their statement succeeded, so that the cache does not hand
 * out cues whose rows are gone. The map has no lock.
 */
#include "library/dao/cuedao.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QThread>
#include <QVariant>

#include "library/dao/queryutil.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("CueDAO");

// The cached cue, null when it is gone. CuePointer adds nothing to the
// shared pointer but its deleter, which the cached owner already has.
CuePointer lockCachedCue(const std::weak_ptr<Cue>& pWeak) {
    // lock() returns a plain shared_ptr, so it is assigned to the base part of the CuePointer. The
    // result shares ownership with the existing holders and creates no second owner.
    CuePointer pCue;
    static_cast<std::shared_ptr<Cue>&>(pCue) = pWeak.lock();
    return pCue;
}

} // namespace

template<typename Predicate>
void CueDAO::forgetCues(Predicate isForgotten) const {
    // erase() returns the next entry, so the iterator advances by itself only when an entry stays.
    // The cue is locked for the duration of the test, so it cannot vanish while the predicate
    // looks at it.
    for (auto it = m_cues.begin(); it != m_cues.end();) {
        const CuePointer pCue = lockCachedCue(it.value());
        if (!pCue || isForgotten(*pCue)) {
            it = m_cues.erase(it);
        } else {
            ++it;
        }
    }
    // Sets the base for the next sweep in cueFromRow(). With 10 entries left, that sweep comes at
    // 2 * 10 + 16 = 36 entries; with none left, at 16.
    m_sizeAfterSweep = m_cues.size();
}

CuePointer CueDAO::cueFromRow(const QSqlQuery& query) const {
    const QSqlRecord record = query.record();
    const int id = query.value(record.indexOf("id")).toInt();
    const TrackId trackId(query.value(record.indexOf("track_id")));
    const int type = query.value(record.indexOf("type")).toInt();
    const int position = query.value(record.indexOf("position")).toInt();
    const int length = query.value(record.indexOf("length")).toInt();
    const int hotCue = query.value(record.indexOf("hotcue")).toInt();
    const QString label = query.value(record.indexOf("label")).toString();
    // The mask drops the stored alpha, and fromRgb() makes the color opaque: 0xffff8000 is read as
    // red 255, green 128, blue 0.
    const QColor color = QColor::fromRgb(
            static_cast<QRgb>(query.value(record.indexOf("color")).toUInt()) & 0x00ffffffu);
    CuePointer pCue(new Cue(id, trackId, type, position, length, hotCue, label, color));
    // Swept whenever the cache has doubled, so that the entries of cues
    // that are gone cost no more than the live ones.
    if (m_cues.size() >= 2 * m_sizeAfterSweep + 16) {
        forgetCues([](const Cue&) { return false; });
    }
    // Replaces an expired entry of the same id, if there is one. The entry is weak, so the cue
    // lives on only through the returned pointer.
    m_cues[id] = pCue;
    return pCue;
}

QList<CuePointer> CueDAO::getCuesForTrack(TrackId trackId) const {
    QList<CuePointer> cues;
    // Prepared on first use, when m_database is set. initialize() drops the statement, because it
    // belongs to the connection it was made on.
    if (!m_pSelectCues) {
        m_pSelectCues = std::make_unique<QSqlQuery>(m_database);
        m_pSelectCues->setForwardOnly(true);
        m_pSelectCues->prepare("SELECT * FROM cues WHERE track_id = :id");
    }
    QSqlQuery& query = *m_pSelectCues;
    query.bindValue(":id", trackId.toVariant());
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return cues;
    }
    const int idColumn = query.record().indexOf("id");
    const int hotCueColumn = query.record().indexOf("hotcue");
    QHash<int, CuePointer> hotCues;
    while (query.next()) {
        const int id = query.value(idColumn).toInt();
        // value() gives an empty weak pointer for an unknown id, so the null test covers both a
        // row that was not cached and a cue that has been released. A cached cue is returned as it
        // is, with changes not yet saved; the row does not overwrite it.
        CuePointer pCue = lockCachedCue(m_cues.value(id));
        if (!pCue) {
            pCue = cueFromRow(query);
        }
        const int hotCue = query.value(hotCueColumn).toInt();
        // -1 marks a cue without a hot-cue number; any number of these may stand side by side.
        // When two rows have hot cue 3, the second takes the place of the first in the result, and
        // the first loses its cache entry.
        if (hotCue != -1) {
            const CuePointer pEarlier = hotCues.value(hotCue);
            if (pEarlier) {
                m_cues.remove(pEarlier->getId());
                cues.removeOne(pEarlier);
            }
            hotCues[hotCue] = pCue;
        }
        cues.append(pCue);
    }
    // Resets the statement so that it holds no open read on the database, but keeps it prepared
    // for the next track.
    query.finish();
    return cues;
}

bool CueDAO::saveCue(Cue* pCue) {
    if (!pCue) {
        return false;
    }
    QSqlQuery query(m_database);
    // -1 is the id of a cue that has no row yet.
    const bool isNew = pCue->getId() == -1;
    if (isNew) {
        query.prepare("INSERT INTO cues (track_id, type, position, length, hotcue, label, color) "
                      "VALUES (:track_id, :type, :position, :length, :hotcue, :label, :color)");
    } else {
        query.prepare("UPDATE cues SET track_id = :track_id,type = :type,position = :position,"
                      "length = :length,hotcue = :hotcue,label = :label,color = :color "
                      "WHERE id = :id");
        query.bindValue(":id", pCue->getId());
    }
    query.bindValue(":track_id", pCue->getTrackId().toVariant());
    query.bindValue(":type", pCue->getType());
    query.bindValue(":position", pCue->getPosition());
    query.bindValue(":length", pCue->getLength());
    query.bindValue(":hotcue", pCue->getHotCue());
    // The column is NOT NULL: a cue that never got a label has the empty one.
    const QString label = pCue->getLabel();
    query.bindValue(":label", label.isNull() ? QString("") : label);
    // The 32-bit value is widened before binding, so an opaque color stays positive: 0xffff8000 is
    // stored as 4294934528.
    query.bindValue(":color", static_cast<qint64>(pCue->getColor().rgba()));
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    // Without the new id the next save would insert the cue a second time.
    if (isNew) {
        pCue->setStoredId(query.lastInsertId().toInt());
    }
    pCue->setDirty(false);
    return true;
}

bool CueDAO::saveTrackCues(TrackId trackId, const QList<CuePointer>& cues) {
    bool success = true;
    QStringList keptIds;
    for (const CuePointer& pCue : cues) {
        const bool wasNew = pCue->getId() == -1;
        // The track id is set before saveCue(), which binds it to the new row. The list must not
        // contain null pointers.
        if (wasNew) {
            pCue->setStoredTrackId(trackId);
        } else {
            // A cue that already has a row is kept whether or not it is dirty, and even when its
            // update fails. A new cue gets its id only from a successful save.
            keptIds.append(QString::number(pCue->getId()));
        }
        if (pCue->isDirty()) {
            if (!saveCue(pCue.get())) {
                success = false;
            } else if (wasNew) {
                keptIds.append(QString::number(pCue->getId()));
            }
        }
    }
    // Runs after the saves, since the ids of new cues must be in the list or their rows would be
    // deleted at once. With no ids the list is "()", which SQLite accepts, and all cues of the
    // track go.
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("DELETE FROM cues where track_id=:track_id and not id in (%1)")
                          .arg(keptIds.join(',')));
    query.bindValue(":track_id", trackId.toVariant());
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "Delete cues failed.";
        return false;
    }
    // The rows of the track's other cues are gone: so are their entries.
    forgetCues([trackId, &keptIds](const Cue& cue) {
        return cue.getTrackId() == trackId && !keptIds.contains(QString::number(cue.getId()));
    });
    return success;
}

int CueDAO::deleteCuesOfMissingTracks() {
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral(
                "DELETE FROM cues WHERE track_id NOT IN (SELECT id FROM library)"))) {
        LOG_FAILED_QUERY(query);
        return -1;
    }
    const int deleted = query.numRowsAffected();
    if (deleted > 0) {
        // The statement tells only how many rows went, not which, so the whole cache is dropped.
        forgetCues([](const Cue&) { return true; });
    }
    return deleted;
}

bool CueDAO::deleteCuesForTracks(const QList<TrackId>& trackIds) {
    if (kLogger.debugEnabled()) {
        kLogger.debug() << "CueDAO::deleteCuesForTracks" << QThread::currentThread()
                        << m_database.connectionName();
    }
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("DELETE FROM cues WHERE track_id in (%1)")
                          .arg(joinTrackIds(trackIds)));
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    // A set, because the predicate runs once for each live entry of the cache.
    const QSet<TrackId> deletedFor(trackIds.begin(), trackIds.end());
    forgetCues([&deletedFor](const Cue& cue) { return deletedFor.contains(cue.getTrackId()); });
    return true;
}
