#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "library/dao/dao.h"
#include "preferences/usersettings.h"
#include "track/trackid.h"
#include "waveform/waveform.h"

// Stored analyses of tracks: a row of "track_analysis" plus a compressed,
// checksummed file named by the row id in the "analysis" folder of the
// settings directory. One instance per thread, each on its own connection;
// instances share the folder.
class AnalysisDao : public DAO {
  public:
    enum AnalysisType {
        AnalysisUnknown = 0,
        AnalysisWaveform = 1,
        AnalysisWaveformSummary = 2,
    };

    struct AnalysisInfo {
        int analysisId = -1;
        TrackId trackId;
        AnalysisType type = AnalysisUnknown;
        QString description;
        QString version;
        QByteArray data;  // uncompressed
    };

    explicit AnalysisDao(UserSettingsPointer pConfig);
    ~AnalysisDao() override = default;

    void initialize(const QSqlDatabase& database) override {
        m_database = database;
    }

    // Corrupt or missing files are left out.
    QList<AnalysisInfo> getAnalysesForTrack(TrackId trackId) const;
    // Fills in the id of a new analysis.
    bool saveAnalysis(AnalysisInfo* pAnalysis);
    // Saves both waveforms when caching is on and both wait to be saved;
    // false when a save that was due failed.
    bool saveTrackAnalyses(TrackId trackId, ConstWaveformPointer pWaveform,
            ConstWaveformPointer pWaveformSummary);
    bool deleteAnalysis(int analysisId);
    bool deleteAnalysesForTrack(TrackId trackId);
    void deleteAnalyses(const QList<TrackId>& trackIds);
    // Inside the caller's transaction: deletes the rows of the tracks'
    // analyses (all tracks missing from the library when null) and gives
    // their ids for deleteAnalysisFiles() after the commit.
    bool deleteAnalysisRows(const QList<TrackId>* pTrackIds, QList<int>* pAnalysisIds);
    void deleteAnalysisFiles(const QList<int>& analysisIds) const;
    bool deleteAnalysesByType(const QSqlDatabase& database, AnalysisType type) const;
    quint64 getDiskUsageInBytes(const QSqlDatabase& database, AnalysisType type) const;

    bool isWaveformCachingEnabled() const;
    QDir getAnalysisStoragePath() const;

  private:
    QString analysisFilePath(int analysisId) const;
    QByteArray loadDataFromFile(const QString& path) const;
    bool saveDataToFile(const QString& path, const QByteArray& bytes) const;

    UserSettingsPointer m_pConfig;
    QSqlDatabase m_database;
};
