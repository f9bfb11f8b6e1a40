#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

#include "preferences/configkey.h"

class ControlProxy;

// A table of controls, one row each: group, item, value and parameter
// (both editable), title, description and "group,item". GUI thread only.
class ControlModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column {
        CONTROL_COLUMN_GROUP = 0,
        CONTROL_COLUMN_ITEM,
        CONTROL_COLUMN_VALUE,
        CONTROL_COLUMN_PARAMETER,
        CONTROL_COLUMN_TITLE,
        CONTROL_COLUMN_DESCRIPTION,
        CONTROL_COLUMN_FILTER,
        NUM_CONTROL_COLUMNS
    };

    explicit ControlModel(QObject* pParent = nullptr);
    ~ControlModel() override;

    // A missing control logs the registry's warning and shows 0.
    void addControl(const ConfigKey& key, const QString& title, const QString& description);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Value and parameter columns with the edit role only; sends no
    // data-changed notification.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section,
            Qt::Orientation orientation,
            int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section,
            Qt::Orientation orientation,
            const QVariant& value,
            int role = Qt::EditRole) override;

  private:
    struct ControlInfo {
        ConfigKey key;
        QString title;
        QString description;
        ControlProxy* pControl; // child of the model
    };

    QVector<QHash<int, QVariant>> m_headerInfo;
    QList<ControlInfo> m_controls;
};
