#pragma once

#include "library/basesqltablemodel.h"
#include "util/logger.h"

// A view of library tracks picked by a WHERE clause over the library and
// its locations, whose rows may be purged.
class PurgeableTableModel : public BaseSqlTableModel {
    Q_OBJECT
  public:
    // `table` names the temporary view; `where` picks its tracks.
    PurgeableTableModel(QObject* pParent,
            TrackCollection* pTrackCollection,
            const char* settingsNamespace,
            const char* loggerName,
            const QString& table,
            const QString& where);
    ~PurgeableTableModel() override;

    void setTableModel();

    bool isColumnInternal(int column) override;
    void purgeTracks(const QModelIndexList& indices) override;

  protected:
    // The valid track ids of the rows, each once, in the rows' order.
    QList<TrackId> trackIdsOf(const QModelIndexList& indices) const;

    const tarvo::Logger m_logger;

  private:
    const QString m_table;
    const QString m_where;
};
