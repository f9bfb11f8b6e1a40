#pragma once

#include <QList>
#include <QModelIndex>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <Qt>

#include "track/trackid.h"
#include "track/trackpointer.h"

class QAbstractItemDelegate;
class QObject;

// The interface of every track table model, a second base beside the item
// model; views reach it by a dynamic cast of their item model. Views also
// use a model's address as a key. Model settings are rows of the library's
// settings table under the namespace, "." and the name. GUI thread.
class TrackModel {
  public:
    // Bits of getCapabilities; a view offers an action only when every bit
    // it needs is set.
    enum Capabilities {
        CapReorder = 0x00001,
        CapReceiveDrops = 0x00002,
        CapAddToPlaylist = 0x00004,
        CapAddToCrate = 0x00008,
        CapAddToAutoDJ = 0x00010,
        CapLocked = 0x00020,
        CapEditMetadata = 0x00040,
        CapLoadToDeck = 0x00080,
        CapLoadToSampler = 0x00100,
        CapLoadToPreviewDeck = 0x00200,
        CapRemove = 0x00400,
        CapResetPlayed = 0x02000,
        CapHide = 0x04000,
        CapUnhide = 0x08000,
        CapPurge = 0x10000,
        CapRemovePlaylist = 0x20000,
        CapRemoveCrate = 0x40000,
    };

    // Horizontal header data roles besides the display role (the title).
    static constexpr int kHeaderWidthRole = 0x100; // proposed width in pixels
    static constexpr int kHeaderNameRole = 0x101;  // the column's field name

    TrackModel(const QSqlDatabase& database, const char* settingsNamespace);
    virtual ~TrackModel();

    virtual TrackPointer getTrack(const QModelIndex& index) const = 0;
    // The file path with forward slashes; empty for an invalid index.
    virtual QString getTrackLocation(const QModelIndex& index) const = 0;
    // Invalid for an invalid index.
    virtual TrackId getTrackId(const QModelIndex& index) const = 0;
    // The rows that show the track.
    virtual const QList<int> getTrackRows(TrackId trackId) const = 0;

    // Sets the search and selects again.
    virtual void search(const QString& text, const QString& extraFilter = QString()) = 0;
    // Empty, never null, before any search: the search box takes a null
    // text as "this view cannot be searched".
    virtual const QString currentSearch() const = 0;

    // The text as currentSearch gives it back.
    static QString searchText(const QString& text) {
        return text.isNull() ? QStringLiteral("") : text;
    }

    // An internal column is never shown.
    virtual bool isColumnInternal(int column) = 0;
    virtual bool isColumnHiddenByDefault(int column) = 0;

    virtual QList<int>& columnList1() {
        return m_emptyColumns;
    }
    virtual QList<int>& columnList2() {
        return m_emptyColumns;
    }

    virtual void removeTracks(const QModelIndexList& indices) {
        Q_UNUSED(indices);
    }
    virtual void hideTracks(const QModelIndexList& indices) {
        Q_UNUSED(indices);
    }
    virtual void unhideTracks(const QModelIndexList& indices) {
        Q_UNUSED(indices);
    }
    virtual void purgeTracks(const QModelIndexList& indices) {
        Q_UNUSED(indices);
    }
    // Returns the number of tracks added.
    virtual int addTracks(const QModelIndex& destination, const QList<QString>& locations) {
        Q_UNUSED(destination);
        Q_UNUSED(locations);
        return 0;
    }
    virtual void moveTrack(const QModelIndex& source, const QModelIndex& destination) {
        Q_UNUSED(source);
        Q_UNUSED(destination);
    }
    virtual bool isLocked() {
        return false;
    }
    // Null when the column has no delegate of its own.
    virtual QAbstractItemDelegate* delegateForColumn(int column, QObject* pParent) {
        Q_UNUSED(column);
        Q_UNUSED(pParent);
        return nullptr;
    }
    virtual int getCapabilities() const {
        return 0;
    }

    // An empty text when nothing is stored.
    virtual QString getModelSetting(const QString& name);
    virtual bool setModelSetting(const QString& name, const QVariant& value);

    // -1 when there is none.
    virtual int defaultSortColumn() const {
        return m_defaultSortColumn;
    }
    virtual Qt::SortOrder defaultSortOrder() const {
        return m_defaultSortOrder;
    }
    virtual void setDefaultSort(int column, Qt::SortOrder order) {
        m_defaultSortColumn = column;
        m_defaultSortOrder = order;
    }
    virtual bool isColumnSortable(int column) {
        Q_UNUSED(column);
        return true;
    }
    // -1 for an unknown field.
    virtual int fieldIndex(const QString& fieldName) const {
        Q_UNUSED(fieldName);
        return -1;
    }
    virtual void select() {
    }

  private:
    QString settingKey(const QString& name) const;

    QSqlDatabase m_database;
    const QString m_settingsNamespace;
    QList<int> m_emptyColumns;
    int m_defaultSortColumn;
    Qt::SortOrder m_defaultSortOrder;
};
