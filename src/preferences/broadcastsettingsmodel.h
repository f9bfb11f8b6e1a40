/*
 * Declares a table model over a map sorted by name, so a row number holds only until a profile is
 * added, removed or renamed.
 */
#pragma once

#include <QAbstractTableModel>
#include <QMap>
#include <QString>

#include "preferences/broadcastprofile.h"

// The table of the broadcasting page: one row per profile, in name order,
// with its enabled flag (checkable), its name and its connection status.
// GUI thread.
class BroadcastSettingsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column {
        kColumnEnabled = 0,
        kColumnName = 1,
        kColumnStatus = 2,
        // The number of columns, not a column: it is what columnCount returns, so it has to stay
        // last and the values before it must run from 0 without gaps.
        kColumnCount = 3,
    };

    explicit BroadcastSettingsModel(QObject* parent = nullptr);

    bool addProfileToModel(BroadcastProfilePtr profile);
    // Matches by name; does nothing when the name is not in the table.
    void deleteProfileFromModel(BroadcastProfilePtr profile);
    BroadcastProfilePtr getProfileByName(const QString& profileName) const;
    // In row order.
    QList<BroadcastProfilePtr> profiles() const {
        return m_profiles.values();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation,
            int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    static QString connectionStatusString(int status);

  private slots:
    void onProfileNameChanged(QString oldName, QString newName);
    void onConnectionStatusChanged(int newStatus);

  private:
    // Null for a row outside the table.
    BroadcastProfilePtr profileAt(int row) const;

    // The profiles are shared with whoever added them, so a box ticked in the table changes the
    // same object other holders see.
    QMap<QString, BroadcastProfilePtr> m_profiles;
};
