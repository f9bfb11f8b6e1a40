#pragma once

#include <QList>
#include <QModelIndex>
#include <QString>
#include <QVariant>
#include <Qt>

#include "track/trackid.h"
#include "track/trackpointer.h"

class QAbstractItemDelegate;
class QObject;

// The interface of every track table model, reached by a dynamic cast from
// a view's item model. Views also use a model's address as a key; they
// never compare models by anything else. GUI thread.
class TrackModel {
  public:
    // Bits of getCapabilities.
    enum Capability {
        kReorder = 0x1,
        kReceiveDrops = 0x2,
        kAddToPlaylist = 0x4,
        kAddToCrate = 0x8,
        kAddToAutoDJ = 0x10,
        kLocked = 0x20,
        kEditMetadata = 0x40,
        kLoadToDeck = 0x80,
        kLoadToSampler = 0x100,
        kLoadToPreviewDeck = 0x200,
        kRemove = 0x400,
        kResetPlayed = 0x2000,
        kHide = 0x4000,
        kUnhide = 0x8000,
        kPurge = 0x10000,
        kRemovePlaylist = 0x20000,
        kRemoveCrate = 0x40000,
    };

    // Horizontal header data roles besides the display role (the title).
    static constexpr int kHeaderWidthRole = Qt::UserRole;      // proposed width in pixels
    static constexpr int kHeaderNameRole = Qt::UserRole + 1;   // the column's field name

    virtual ~TrackModel() = default;

    // Null for an invalid row.
    virtual TrackPointer getTrack(const QModelIndex& index) const = 0;
    // The absolute file path; empty for an invalid index.
    virtual QString getTrackLocation(const QModelIndex& index) const = 0;
    // Invalid for an invalid index.
    virtual TrackId getTrackId(const QModelIndex& index) const = 0;
    // The rows that show the track.
    virtual const QList<int> getTrackRows(TrackId trackId) const = 0;

    // Sets the search and selects again.
    virtual void search(const QString& text, const QString& extraFilter = QString()) = 0;
    virtual const QString currentSearch() const = 0;

    // An internal column is never shown.
    virtual bool isColumnInternal(int column) = 0;
    virtual bool isColumnHiddenByDefault(int column) = 0;

    // Any confirmation is the model's.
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
    // The model decides the position; returns the number of rows added.
    virtual int addTracks(const QModelIndex& destination, const QList<QString>& locations) {
        Q_UNUSED(destination);
        Q_UNUSED(locations);
        return 0;
    }
    virtual void moveTrack(const QModelIndex& source, const QModelIndex& destination) {
        Q_UNUSED(source);
        Q_UNUSED(destination);
    }

    virtual bool isLocked() = 0;
    // Null when the column has no delegate of its own.
    virtual QAbstractItemDelegate* delegateForColumn(int column, QObject* pParent) = 0;
    virtual int getCapabilities() const = 0;

    // Stored under the model's settings namespace, "." and the name. A null
    // text when nothing is stored.
    virtual QString getModelSetting(const QString& name) = 0;
    virtual bool setModelSetting(const QString& name, const QVariant& value) = 0;

    // -1 when there is none.
    virtual int defaultSortColumn() const = 0;
    virtual Qt::SortOrder defaultSortOrder() const = 0;
    // -1 for an unknown field.
    virtual int fieldIndex(const QString& field) const = 0;
};
