#pragma once

#include <QList>
#include <QMetaType>
#include <QSqlDatabase>
#include <QStandardItem>
#include <QStandardItemModel>
#include <memory>

#include "library/trackmodel.h"
#include "track/trackpointer.h"
#include "util/mdir.h"

class BrowseThread;
class TrackCollection;

// The audio files of one folder with their tags, filled by the shared
// browse thread. Column 0 tells which row is loaded in the preview deck
// ("1") and which not ("0"). GUI thread.
class BrowseTableModel : public QStandardItemModel, public TrackModel {
    Q_OBJECT
  public:
    enum Column {
        kPreviewColumn = 0,
        kFileNameColumn,
        kArtistColumn,
        kTitleColumn,
        kAlbumColumn,
        kTrackNumberColumn,
        kYearColumn,
        kGenreColumn,
        kCommentColumn,
        kDurationColumn,
        kBpmColumn,
        kKeyColumn,
        kTypeColumn,
        kBitrateColumn,
        kLocationColumn,
        kNumColumns,
    };

    BrowseTableModel(QObject* pParent, TrackCollection* pTrackCollection);
    ~BrowseTableModel() override;

    // Lists the folder's audio files, except the skipped ones (absolute
    // paths), which are not read.
    void setPath(const MDir& path, const QStringList& skippedFiles = QStringList());
    const MDir& path() const {
        return m_current_directory;
    }

    // TrackModel
    TrackPointer getTrack(const QModelIndex& index) const override;
    QString getTrackLocation(const QModelIndex& index) const override;
    TrackId getTrackId(const QModelIndex& index) const override;
    const QList<int> getTrackRows(TrackId trackId) const override;
    void search(const QString& searchText, const QString& extraFilter = QString()) override;
    const QString currentSearch() const override;
    bool isColumnInternal(int column) override;
    bool isColumnHiddenByDefault(int column) override;
    int getCapabilities() const override;
    int fieldIndex(const QString& fieldName) const override;
    QAbstractItemDelegate* delegateForColumn(int column, QObject* pParent) override;

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    void sort(int column, Qt::SortOrder order) override;

  public slots:
    void slotClear(BrowseTableModel* caller);
    void slotInsert(const QList<QList<QStandardItem*>>& rows, BrowseTableModel* caller);
    void trackLoaded(QString group, TrackPointer pTrack);

  private:
    TrackCollection* const m_pTrackCollection;
    MDir m_current_directory;
    const QString m_previewDeckGroup;
    std::shared_ptr<BrowseThread> m_pBrowseThread;
    QString m_currentSearch;
};

// The rows the browse thread hands over in its queued signals.
Q_DECLARE_METATYPE(QStandardItem*)
