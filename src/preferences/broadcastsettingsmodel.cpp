/*
 * Presents broadcast profiles to a Qt view as a table whose row number is the profile's position
 * in a map sorted by name. Cells are read from the profile objects on demand and nothing is
 * cached, so a change in a profile only has to be announced to the view. Two slots, connected for
 * each added profile, do that for names and connection status, while setData writes the enabled
 * flag straight into the profile. A rename can reorder the rows, so it is handled as a layout
 * change.
 */
#include "preferences/broadcastsettingsmodel.h"

BroadcastSettingsModel::BroadcastSettingsModel(QObject* parent)
        : QAbstractTableModel(parent) {
}

bool BroadcastSettingsModel::addProfileToModel(BroadcastProfilePtr profile) {
    if (!profile) {
        return false;
    }
    const int position = m_profiles.size();
    beginInsertRows(QModelIndex(), position, position);
    connect(profile.get(), &BroadcastProfile::profileNameChanged,
            this, &BroadcastSettingsModel::onProfileNameChanged);
    connect(profile.get(), &BroadcastProfile::connectionStatusChanged,
            this, &BroadcastSettingsModel::onConnectionStatusChanged);
    m_profiles.insert(profile->getProfileName(), profile);
    endInsertRows();
    return true;
}

void BroadcastSettingsModel::deleteProfileFromModel(BroadcastProfilePtr profile) {
    if (!profile) {
        return;
    }
    const QString name = profile->getProfileName();
    // The position among the sorted keys is the row number. It has to be found before the entry is
    // taken out, because beginRemoveRows needs the row while it still exists.
    const int position = m_profiles.keys().indexOf(name);
    if (position < 0) {
        return;
    }
    beginRemoveRows(QModelIndex(), position, position);
    // Found by name, so the caller may pass another object with the same name; the one
    // disconnected is the one stored here.
    BroadcastProfilePtr stored = m_profiles.take(name);
    if (stored) {
        stored->disconnect(this);
    }
    endRemoveRows();
}

BroadcastProfilePtr BroadcastSettingsModel::getProfileByName(const QString& profileName) const {
    return m_profiles.value(profileName);
}

BroadcastProfilePtr BroadcastSettingsModel::profileAt(int row) const {
    // An invalid index has row -1, so data and setData get null for it here and need no check of
    // their own.
    if (row < 0 || row >= m_profiles.size()) {
        return BroadcastProfilePtr();
    }
    // A map has no access by position, so this walks from the first entry.
    return std::next(m_profiles.constBegin(), row).value();
}

int BroadcastSettingsModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children: a valid parent must give 0, or a view could take the table for a
    // tree.
    return parent.isValid() ? 0 : m_profiles.size();
}

int BroadcastSettingsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant BroadcastSettingsModel::data(const QModelIndex& index, int role) const {
    BroadcastProfilePtr profile = profileAt(index.row());
    if (!profile) {
        return QVariant();
    }
    switch (index.column()) {
    // Gives a check state but no text, so the cell shows just the box.
    case kColumnEnabled:
        if (role == Qt::CheckStateRole) {
            return profile->getEnabled() ? Qt::Checked : Qt::Unchecked;
        }
        if (role == Qt::TextAlignmentRole) {
            return Qt::AlignCenter;
        }
        break;
    case kColumnName:
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            return profile->getProfileName();
        }
        break;
    case kColumnStatus:
        if (role == Qt::DisplayRole) {
            return connectionStatusString(profile->getConnectionStatus());
        }
        break;
    default:
        break;
    }
    return QVariant();
}

bool BroadcastSettingsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    BroadcastProfilePtr profile = profileAt(index.row());
    if (!profile || index.column() != kColumnEnabled || role != Qt::CheckStateRole) {
        return false;
    }
    // Only the full check state counts as on; a partial one would switch the profile off.
    profile->setEnabled(value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant BroadcastSettingsModel::headerData(int section, Qt::Orientation orientation,
        int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QVariant();
    }
    switch (section) {
    case kColumnEnabled:
        return tr("Enabled");
    case kColumnName:
        return tr("Name");
    case kColumnStatus:
        return tr("Status");
    default:
        return QVariant();
    }
}

Qt::ItemFlags BroadcastSettingsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags itemFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without this flag a view offers no box to click. No column is marked editable, so names
    // cannot be typed into the table even though data answers the edit role.
    if (index.column() == kColumnEnabled) {
        itemFlags |= Qt::ItemIsUserCheckable;
    }
    return itemFlags;
}

QString BroadcastSettingsModel::connectionStatusString(int status) {
    switch (status) {
    case BroadcastProfile::STATUS_UNCONNECTED:
        return tr("Disconnected");
    case BroadcastProfile::STATUS_CONNECTING:
        return tr("Connecting...");
    case BroadcastProfile::STATUS_CONNECTED:
        return tr("Connected");
    case BroadcastProfile::STATUS_FAILURE:
        return tr("Failed");
    // A status value outside the four named ones still gets a readable text.
    default:
        return tr("Unknown");
    }
}

void BroadcastSettingsModel::onProfileNameChanged(QString oldName, QString newName) {
    if (!m_profiles.contains(oldName)) {
        return;
    }
    // Rows are in name order: a new name can move the row. Persistent
    // indexes (the view's selection) follow their profile.
    emit layoutAboutToBeChanged();
    // Taken before the map changes, as the only record of which profile each old row showed.
    const QList<BroadcastProfilePtr> before = m_profiles.values();
    BroadcastProfilePtr profile = m_profiles.take(oldName);
    if (profile) {
        m_profiles.insert(newName, profile);
    }
    const QList<BroadcastProfilePtr> after = m_profiles.values();
    const QModelIndexList persistent = persistentIndexList();
    for (const QModelIndex& oldIndex : persistent) {
        // Matches by object, since the name has just changed. With rows A, B, C and A renamed to
        // D, the order becomes B, C, D: old row 0 goes to 2, row 1 to 0 and row 2 to 1. A profile
        // no longer in the map gives -1, and its index becomes invalid.
        const int newRow = after.indexOf(before.value(oldIndex.row()));
        changePersistentIndex(oldIndex,
                newRow < 0 ? QModelIndex() : index(newRow, oldIndex.column()));
    }
    emit layoutChanged();
    // The layout change covers the order of rows; this tells the view that name texts changed too.
    // The empty role list stands for all roles.
    emit dataChanged(index(0, kColumnName), index(rowCount() - 1, kColumnName), {});
}

void BroadcastSettingsModel::onConnectionStatusChanged(int newStatus) {
    Q_UNUSED(newStatus);
    // The signal carries the status but not the profile it belongs to, so the whole column is
    // announced.
    emit dataChanged(index(0, kColumnStatus), index(rowCount() - 1, kColumnStatus), {});
}
