#include "library/dao/cuedao.h"

#include <QColor>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QThread>
#include <QVariant>

#include "library/dao/queryutil.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("CueDAO");

} // namespace

CuePointer CueDAO::cueFromRow(const QSqlQuery& query) const {
    const QSqlRecord record = query.record();
    const int id = query.value(record.indexOf("id")).toInt();
    const TrackId trackId(query.value(record.indexOf("track_id")));
    const int type = query.value(record.indexOf("type")).toInt();
    const int position = query.value(record.indexOf("position")).toInt();
    const int length = query.value(record.indexOf("length")).toInt();
    const int hotCue = query.value(record.indexOf("hotcue")).toInt();
    const QString label = query.value(record.indexOf("label")).toString();
    const QColor color = QColor::fromRgb(
            static_cast<QRgb>(query.value(record.indexOf("color")).toUInt()) & 0x00ffffffu);
    CuePointer pCue(new Cue(id, trackId, type, position, length, hotCue, label, color));
    m_cues[id] = pCue;
    return pCue;
}

QList<CuePointer> CueDAO::getCuesForTrack(TrackId trackId) const {
    QList<CuePointer> cues;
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
        CuePointer pCue = m_cues.value(id);
        if (!pCue) {
            pCue = cueFromRow(query);
        }
        const int hotCue = query.value(hotCueColumn).toInt();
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
    query.finish();
    return cues;
}

bool CueDAO::saveCue(Cue* pCue) {
    if (!pCue) {
        return false;
    }
    QSqlQuery query(m_database);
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
    query.bindValue(":color", static_cast<qint64>(pCue->getColor().rgba()));
    if (!query.exec()) {
        LOG_FAILED_QUERY(query);
        return false;
    }
    if (isNew) {
        pCue->setId(query.lastInsertId().toInt());
    }
    pCue->setDirty(false);
    return true;
}

bool CueDAO::saveTrackCues(TrackId trackId, const QList<CuePointer>& cues) {
    bool success = true;
    QStringList keptIds;
    for (const CuePointer& pCue : cues) {
        const bool wasNew = pCue->getId() == -1;
        if (wasNew) {
            pCue->setTrackId(trackId);
        } else {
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
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("DELETE FROM cues where track_id=:track_id and not id in (%1)")
                          .arg(keptIds.join(',')));
    query.bindValue(":track_id", trackId.toVariant());
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "Delete cues failed.";
        return false;
    }
    return success;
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
    return true;
}
