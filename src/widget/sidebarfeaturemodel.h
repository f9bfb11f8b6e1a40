#pragma once

#include <QList>
#include <QModelIndex>
#include <QUrl>

class QObject;

// What the library sidebar asks of its item model beyond Qt's item model:
// the model hands each question to the feature of the row (a top-level
// row) or to the feature that owns the child row. The sidebar's model
// implements this beside QAbstractItemModel; with a model that does not,
// the sidebar accepts drag moves, ignores drops and treats no branch as a
// track table.
class SidebarFeatureModel {
  public:
    virtual ~SidebarFeatureModel() = default;

    // False for an invalid index.
    virtual bool dragMoveAccept(const QModelIndex& index, const QUrl& url) = 0;
    // The feature performs the drop; pSource is null for a drag from
    // another application.
    virtual bool dropAccept(
            const QModelIndex& index, const QList<QUrl>& urls, QObject* pSource) = 0;
    // True only for a top-level row whose feature shows a track table.
    virtual bool hasTrackTable(const QModelIndex& index) const = 0;
};
