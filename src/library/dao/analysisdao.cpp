/*
 * Keeps an analysis in two places tied by the row id: a row of kTable with the metadata and a
 * checksum, and a file with the compressed bytes. A save compresses, writes the row, which settles
 * the id, then writes the file; a load reads the rows of a track, checks each file against its row
 * and inflates it. Waveforms go through saveTrackAnalyses(), which claims them before it calls
 * saveAnalysis(). Deletion by track list is split into rows and files, so that a caller can commit
 * in between. What works on m_database needs initialize() first.
 */
#include "library/dao/analysisdao.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include "library/dao/queryutil.h"
#include "util/boundedinflate.h"
#include "util/logger.h"
#include "util/ownerfiles.h"
#include "util/savefile.h"

namespace {

const tarvo::Logger kLogger("AnalysisDAO");

// Put into the SQL with arg(), because SQL placeholders can stand for values only, not for table
// names.
const QString kTable = QStringLiteral("track_analysis");
const ConfigKey kWaveformCachingKey(
        QStringLiteral("[Library]"), QStringLiteral("EnableWaveformCaching"));

// Refuse to inflate a stored file that claims more than this: the length
// header is only protected by a 16-bit checksum.
constexpr quint32 kMaxUncompressedBytes = 64u * 1024u * 1024u;

// Taken over the bytes as they lie in the file, still compressed. Saving and loading must use the
// same function, or stored analyses would be rejected as corrupt.
quint16 checksum(const QByteArray& bytes) {
    return qChecksum(bytes.constData(), static_cast<uint>(bytes.size()));
}

// Undoes the qCompress() of saveAnalysis(), up to 64 * 1024 * 1024 = 67108864 bytes. A refusal is
// logged here; the caller gets result.bytes either way.
QByteArray uncompress(const QByteArray& compressed) {
    const InflateResult result = inflateQtCompressed(compressed, kMaxUncompressedBytes);
    if (!result.ok()) {
        kLogger.warning() << "Refusing analysis data:" << result.error;
    }
    return result.bytes;
}

} // namespace

AnalysisDao::AnalysisDao(UserSettingsPointer pConfig)
        : m_pConfig(std::move(pConfig)) {
    // The folder is made here, before a save can need it. A failure is only logged: rows can still
    // be read and written, but saveAnalysis() returns false when its file cannot be written.
    const QDir storageDir = getAnalysisStoragePath();
    if (!tarvo::makeOwnerOnlyPath(storageDir.absolutePath())) {
        kLogger.warning() << "WARNING: Could not create analysis storage path. "
                             "Tarvo will be unable to store analyses.";
    }
}

QDir AnalysisDao::getAnalysisStoragePath() const {
    const QString settingsPath = m_pConfig ? m_pConfig->getSettingsPath() : QString();
    // absolutePath() drops the trailing slash, so it is added again below: a settings path
    // "/data/cfg" gives "/data/cfg/analysis/".
    QString path = QDir(settingsPath + QStringLiteral("/analysis/")).absolutePath();
    if (!path.endsWith('/')) {
        path.append('/');
    }
    return QDir(path);
}

// The file name is the bare decimal row id without an extension: analysis 42 is the file "42".
// Stored files are found by this rule alone, so changing it would cut existing rows off from their
// data.
QString AnalysisDao::analysisFilePath(int analysisId) const {
    return getAnalysisStoragePath().absoluteFilePath(QString::number(analysisId));
}

QByteArray AnalysisDao::loadDataFromFile(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened gives the same empty array as an empty file. The checksum
        // comparison in getAnalysesForTrack() decides what becomes of it.
        return QByteArray();
    }
    return file.readAll();
}

bool AnalysisDao::saveDataToFile(const QString& path, const QByteArray& bytes) const {
    // Whole and synced; what a killed save left goes at the next start.
    QString error;
    if (!tarvo::saveFileWholeOwnerOnly(path, bytes, &error)) {
        kLogger.warning() << "Couldn't write" << path << error;
        return false;
    }
    return true;
}

QList<AnalysisDao::AnalysisInfo> AnalysisDao::getAnalysesForTrack(TrackId trackId) const {
    QList<AnalysisInfo> analyses;
    // An empty list can mean a closed database, an invalid id, a failed query or a track without
    // analyses; callers cannot tell these apart.
    if (!m_database.isOpen() || !trackId.isValid()) {
        return analyses;
    }
    QElapsedTimer timer;
    timer.start();
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("SELECT id, type, description, version, data_checksum "
                                 "FROM %1 WHERE track_id=:trackId")
                          .arg(kTable));
    query.bindValue(":trackId", trackId.toVariant());
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "couldn't get analyses for track" << trackId;
        return analyses;
    }
    int bytes = 0;
    const QSqlRecord record = query.record();
    // The column positions are the same for the whole result, so they are looked up by name once,
    // not per row.
    const int idColumn = record.indexOf("id");
    const int typeColumn = record.indexOf("type");
    const int descriptionColumn = record.indexOf("description");
    const int versionColumn = record.indexOf("version");
    const int checksumColumn = record.indexOf("data_checksum");
    while (query.next()) {
        AnalysisInfo info;
        info.analysisId = query.value(idColumn).toInt();
        info.trackId = trackId;
        info.type = static_cast<AnalysisType>(query.value(typeColumn).toInt());
        info.description = query.value(descriptionColumn).toString();
        info.version = query.value(versionColumn).toString();
        const int storedChecksum = query.value(checksumColumn).toInt();
        const QString path = analysisFilePath(info.analysisId);
        const QByteArray compressed = loadDataFromFile(path);
        // Compared before inflating, so damaged bytes are not unpacked. A mismatch skips this
        // entry only; its row and file stay. An update whose file could not be written also ends
        // here: the row has the new checksum while the file still has the old bytes.
        if (checksum(compressed) != storedChecksum) {
            kLogger.warning() << "WARNING: Corrupt analysis loaded from" << path
                              << "length" << compressed.size();
            continue;
        }
        info.data = uncompress(compressed);
        bytes += info.data.size();
        analyses.append(info);
    }
    kLogger.debug() << "AnalysisDAO fetched" << analyses.size() << "analyses,"
                    << bytes << "bytes for track" << trackId << "in"
                    << timer.elapsed() << "ms";
    return analyses;
}

// An analysisId of -1 inserts a row, another id updates that row. The result is true only when
// both the row and the file were written.
bool AnalysisDao::saveAnalysis(AnalysisInfo* pAnalysis) {
    if (!m_database.isOpen() || !pAnalysis) {
        return false;
    }
    if (!pAnalysis->trackId.isValid()) {
        kLogger.debug() << "Can't save analysis since trackId is invalid.";
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // qCompress() puts the uncompressed length in front of the data. The checksum covers that
    // header too, just as it does when the file is read back.
    const QByteArray compressed = qCompress(pAnalysis->data);
    const int compressedChecksum = checksum(compressed);

    QSqlQuery query(m_database);
    if (pAnalysis->analysisId == -1) {
        query.prepare(QStringLiteral("INSERT INTO %1 (track_id, type, description, version, "
                                     "data_checksum) VALUES (:trackId,:type,:description,"
                                     ":version,:data_checksum)")
                              .arg(kTable));
    } else {
        query.prepare(QStringLiteral("UPDATE %1 SET track_id = :trackId,type = :type,"
                                     "description = :description,version = :version,"
                                     "data_checksum = :data_checksum WHERE id = :analysisId")
                              .arg(kTable));
        query.bindValue(":analysisId", pAnalysis->analysisId);
    }
    // Both statements use the same placeholder names, so these bindings serve the insert and the
    // update; only the update has an :analysisId as well.
    query.bindValue(":trackId", pAnalysis->trackId.toVariant());
    // The enum's number is what is stored, so the values of AnalysisType must not be renumbered
    // while old rows exist.
    query.bindValue(":type", static_cast<int>(pAnalysis->type));
    query.bindValue(":description", pAnalysis->description);
    query.bindValue(":version", pAnalysis->version);
    query.bindValue(":data_checksum", compressedChecksum);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << (pAnalysis->analysisId == -1
                        ? "couldn't save new analysis"
                        : "couldn't update existing analysis");
        return false;
    }
    // The id of a new row must be known before the path is built, since it names the file.
    if (pAnalysis->analysisId == -1) {
        pAnalysis->analysisId = query.lastInsertId().toInt();
    }
    const QString path = analysisFilePath(pAnalysis->analysisId);
    // The row is already written at this point and pAnalysis has its id, so saving the same struct
    // again updates that row and does not insert a second one.
    if (!saveDataToFile(path, compressed)) {
        kLogger.warning() << "WARNING: Couldn't save analysis data to file" << path;
        return false;
    }
    kLogger.debug() << "AnalysisDAO saved analysis" << pAnalysis->analysisId
                    << QString("%1 (%2 compressed)")
                               .arg(pAnalysis->data.size())
                               .arg(compressed.size())
                    << "bytes for track" << pAnalysis->trackId << "in"
                    << timer.elapsed() << "ms";
    return true;
}

bool AnalysisDao::saveTrackAnalyses(TrackId trackId, ConstWaveformPointer pWaveform,
        ConstWaveformPointer pWaveformSummary) {
    // True means that nothing failed, which includes having nothing to do: a missing waveform or
    // caching switched off is no error.
    if (!pWaveform || !pWaveformSummary || !isWaveformCachingEnabled()) {
        return true;
    }
    // The analysis built these waveforms without const; only the track
    // hands them out as const. Their store state is lock-guarded.
    Waveform* const pMutableWaveform = const_cast<Waveform*>(pWaveform.data());
    Waveform* const pMutableSummary = const_cast<Waveform*>(pWaveformSummary.data());
    bool success = true;
    // Each pair is stored by one saver at a time; the saver stores again
    // what was made pending while it stored.
    while (success && pMutableWaveform->claimStore()) {
        // The two are stored as a pair. When the summary cannot be claimed, the claim on the
        // waveform is given back as not saved, or it would stay claimed with nobody storing it.
        // The result is still true unless an earlier save failed.
        if (!pMutableSummary->claimStore()) {
            pMutableWaveform->finishStore(false, -1);
            break;
        }
        const struct {
            Waveform* pWaveform;
            AnalysisType type;
            const char* name;
        } entries[] = {
                {pMutableWaveform, AnalysisWaveform, "waveform analysis for trackId"},
                {pMutableSummary, AnalysisWaveformSummary,
                        "waveform summary analysis for trackId"},
        };
        // The loop does not stop when the first save fails: both waveforms are claimed, and each
        // claim must be ended by its own finishStore().
        for (const auto& entry : entries) {
            AnalysisInfo analysis;
            analysis.trackId = trackId;
            analysis.type = entry.type;
            analysis.description = entry.pWaveform->getDescription();
            analysis.version = entry.pWaveform->getVersion();
            analysis.data = entry.pWaveform->toByteArray();
            const int storedId = entry.pWaveform->getId();
            // saveAnalysis() knows only -1 as "new", so other negative ids are mapped to it. A
            // stored id of 7 updates row 7 and replaces the file "7".
            analysis.analysisId = storedId >= 0 ? storedId : -1;
            const bool saved = saveAnalysis(&analysis);
            // The id is passed on even after a failure, because the row may have been inserted
            // before the file failed. With it the waveform can refer to that row.
            entry.pWaveform->finishStore(saved, analysis.analysisId);
            success = success && saved;
            kLogger.debug() << (saved ? "Saved" : "Failed to save") << entry.name
                            << trackId << "analysisId" << analysis.analysisId;
        }
    }
    return success;
}

bool AnalysisDao::deleteAnalysis(int analysisId) {
    // -1 is the id of an analysis that has no row yet.
    if (analysisId == -1) {
        return false;
    }
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE id = :id").arg(kTable));
    query.bindValue(":id", analysisId);
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "couldn't delete analysis";
        return false;
    }
    // The file goes after its row, so a failed statement leaves both in place. The result of the
    // removal is not looked at: a file that is already gone does not make the deletion fail.
    QFile::remove(analysisFilePath(analysisId));
    return true;
}

bool AnalysisDao::deleteAnalysesForTrack(TrackId trackId) {
    if (!trackId.isValid()) {
        return false;
    }
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("SELECT id FROM %1 where track_id = :track_id").arg(kTable));
    query.bindValue(":track_id", trackId.toVariant());
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "couldn't delete analyses for track" << trackId;
        return false;
    }
    // The ids are read to the end first, so that no row of the table is deleted while the query is
    // still stepping through it.
    QList<int> analysisIds;
    while (query.next()) {
        analysisIds.append(query.value(0).toInt());
    }
    for (int analysisId : analysisIds) {
        deleteAnalysis(analysisId);
    }
    // True says that the ids could be read; the single deletions log their own failures.
    return true;
}

void AnalysisDao::deleteAnalyses(const QList<TrackId>& trackIds) {
    QList<int> analysisIds;
    // Runs both halves back to back without opening a transaction. No file is touched unless the
    // rows were deleted.
    if (deleteAnalysisRows(&trackIds, &analysisIds)) {
        deleteAnalysisFiles(analysisIds);
    }
}

// The ids are added to what the list already contains. When the DELETE fails the list is emptied,
// so a caller cannot remove files whose rows remain.
bool AnalysisDao::deleteAnalysisRows(const QList<TrackId>* pTrackIds, QList<int>* pAnalysisIds) {
    // The same condition serves the SELECT and the DELETE, so the ids collected are those of the
    // deleted rows as long as nobody writes in between. The caller's transaction ensures that.
    const QString condition = pTrackIds
            ? QStringLiteral("track_id IN (%1)").arg(joinTrackIds(*pTrackIds))
            : QStringLiteral("track_id NOT IN (SELECT id FROM library)");
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("SELECT id FROM %1 WHERE %2").arg(kTable, condition))) {
        LOG_FAILED_QUERY(query) << "couldn't delete analysis";
        return false;
    }
    while (query.next()) {
        pAnalysisIds->append(query.value(0).toInt());
    }
    if (!query.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(kTable, condition))) {
        // The files stay with their rows.
        LOG_FAILED_QUERY(query) << "couldn't delete analysis";
        pAnalysisIds->clear();
        return false;
    }
    return true;
}

// Removing a file cannot be rolled back. If it came before the commit, a rollback would bring the
// rows back without their data.
void AnalysisDao::deleteAnalysisFiles(const QList<int>& analysisIds) const {
    for (int analysisId : analysisIds) {
        QFile::remove(analysisFilePath(analysisId));
    }
}

// Works on the connection passed in and not on m_database, so it does not depend on initialize().
bool AnalysisDao::deleteAnalysesByType(const QSqlDatabase& database, AnalysisType type) const {
    QSqlQuery query(database);
    query.prepare(QStringLiteral("SELECT id FROM %1 WHERE type=:type").arg(kTable));
    query.bindValue(":type", static_cast<int>(type));
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "couldn't get analyses of type" << type;
        return false;
    }
    while (query.next()) {
        QFile::remove(analysisFilePath(query.value(0).toInt()));
    }
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE type=:type").arg(kTable));
    query.bindValue(":type", static_cast<int>(type));
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "couldn't delete analysis";
        return false;
    }
    return true;
}

// Adds up the sizes of the compressed files, not of the inflated data. A missing file counts as 0,
// and a failed query gives 0 as well.
quint64 AnalysisDao::getDiskUsageInBytes(const QSqlDatabase& database, AnalysisType type) const {
    QSqlQuery query(database);
    query.prepare(QStringLiteral("SELECT id FROM %1 WHERE type=:type").arg(kTable));
    query.bindValue(":type", static_cast<int>(type));
    if (!query.exec()) {
        LOG_FAILED_QUERY(query) << "couldn't get analyses of type" << type;
        return 0;
    }
    quint64 total = 0;
    while (query.next()) {
        total += static_cast<quint64>(QFileInfo(analysisFilePath(query.value(0).toInt())).size());
    }
    return total;
}

bool AnalysisDao::isWaveformCachingEnabled() const {
    // Caching is on unless the setting says otherwise, also without a configuration.
    return m_pConfig ? m_pConfig->getValue(kWaveformCachingKey, true) : true;
}
