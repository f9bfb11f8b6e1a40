/*
 * Serves header data, column flags and field lookups from a fixed list of Column entries, while
 * QStandardItemModel supplies rows and cells. The track queries give empty results, and searches
 * and settings are only remembered, so code that works on columns and saved settings can be run
 * without a database.
 */
#pragma once

#include <QMap>
#include <QSet>
#include <QStandardItemModel>
#include <QStringList>

#include "library/trackmodel.h"

// A track model over a standard item model: each column has a title, a
// field name and a proposed width; settings live in a map. No tracks.
class FakeTrackModel : public QStandardItemModel, public TrackModel {
  public:
    struct Column {
        QString title;
        QString name;  // empty: the model gives no field name
        int width;
        bool internal = false;
        bool hiddenByDefault = false;
    };

    explicit FakeTrackModel(const QList<Column>& columns, int rows = 0)
            : QStandardItemModel(rows, columns.size()),
              TrackModel(QSqlDatabase(), "tarvo.test.fake"),
              m_columns(columns) {
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Vertical headers and sections outside the list go to the base class, which also keeps
        // the index below within range.
        if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size()) {
            return QStandardItemModel::headerData(section, orientation, role);
        }
        const Column& column = m_columns[section];
        switch (role) {
        case Qt::DisplayRole:
            return column.title;
        case kHeaderWidthRole:
            return column.width;
        case kHeaderNameRole:
            return column.name;
        // The base class is not asked for the remaining roles, so a value set with setHeaderData
        // on a listed column does not show.
        default:
            return QVariant();
        }
    }

    TrackPointer getTrack(const QModelIndex&) const override {
        return TrackPointer();
    }
    QString getTrackLocation(const QModelIndex&) const override {
        return QString();
    }
    TrackId getTrackId(const QModelIndex&) const override {
        return TrackId();
    }
    const QList<int> getTrackRows(TrackId) const override {
        return QList<int>();
    }
    void search(const QString& text, const QString&) override {
        m_search = text;
    }
    const QString currentSearch() const override {
        return m_search;
    }
    bool isColumnInternal(int column) override {
        // An index outside the list, such as -1, is simply not internal.
        return column >= 0 && column < m_columns.size() && m_columns[column].internal;
    }
    bool isColumnHiddenByDefault(int column) override {
        return column >= 0 && column < m_columns.size() && m_columns[column].hiddenByDefault;
    }
    bool isLocked() override {
        return false;
    }
    QAbstractItemDelegate* delegateForColumn(int, QObject*) override {
        return nullptr;
    }
    int getCapabilities() const override {
        return 0;
    }
    QString getModelSetting(const QString& name) override {
        // A name that was never set gives a null string.
        return m_settings.value(name);
    }
    bool setModelSetting(const QString& name, const QVariant& value) override {
        // Values are kept as text, so the number 5 is read back as "5".
        m_settings.insert(name, value.toString());
        return true;
    }
    int defaultSortColumn() const override {
        return -1;
    }
    Qt::SortOrder defaultSortOrder() const override {
        return Qt::AscendingOrder;
    }
    int fieldIndex(const QString& field) const override {
        // The first match wins. An empty field name matches the first column without a name: with
        // the names "title" and "" it gives 1.
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i].name == field) {
                return i;
            }
        }
        return -1;
    }

    QMap<QString, QString> m_settings;

  private:
    const QList<Column> m_columns;
    QString m_search;
};
