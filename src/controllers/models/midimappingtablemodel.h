#pragma once

#include <QList>
#include <QMultiHash>
#include <QStringList>

#include "controllers/models/controllermappingtablemodel.h"

// The rows of one kind of mapping of a MIDI preset, a working copy of the
// preset's hash of them from Key to Mapping: loaded with their column
// titles, removed, cleared and written back. The subclass gives the
// columns and the cells.
template<typename Key, typename Mapping>
class MidiMappingTableModel : public ControllerMappingTableModel {
  public:
    MidiMappingTableModel(QObject* pParent, int numColumns)
            : ControllerMappingTableModel(pParent),
              m_numColumns(numColumns) {
    }

    // Writes every row into the preset; rows sharing a key are all kept.
    void apply() {
        if (!m_pMidiPreset) {
            return;
        }
        QMultiHash<Key, Mapping>& mappings = presetMappings();
        mappings.clear();
        for (const Mapping& mapping : qAsConst(m_mappings)) {
            mappings.insert(keyOf(mapping), mapping);
        }
    }
    void clear() {
        if (!m_pMidiPreset || m_mappings.isEmpty()) {
            return;
        }
        this->beginRemoveRows(QModelIndex(), 0, m_mappings.size() - 1);
        m_mappings.clear();
        this->endRemoveRows();
    }
    void removeMappings(const QModelIndexList& indices) {
        for (int row : rowsHighestFirst(indices)) {
            if (row < 0 || row >= m_mappings.size()) {
                continue;
            }
            this->beginRemoveRows(QModelIndex(), row, row);
            m_mappings.removeAt(row);
            this->endRemoveRows();
        }
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        if (parent.isValid() || !m_pMidiPreset) {
            return 0;
        }
        return m_mappings.size();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        if (parent.isValid() || !m_pMidiPreset) {
            return 0;
        }
        return m_numColumns;
    }

  protected:
    void onPresetLoaded() override {
        clear();
        if (!m_pMidiPreset) {
            return;
        }
        const QStringList titles = columnTitles();
        for (int column = 0; column < titles.size(); ++column) {
            this->setHeaderData(column, Qt::Horizontal, titles.at(column));
        }
        const QMultiHash<Key, Mapping>& mappings = presetMappings();
        if (!mappings.isEmpty()) {
            this->beginInsertRows(QModelIndex(), 0, mappings.size() - 1);
            for (auto it = mappings.constBegin(); it != mappings.constEnd(); ++it) {
                m_mappings.append(it.value());
            }
            this->endInsertRows();
        }
    }
    // Appends one row.
    void appendMapping(const Mapping& mapping) {
        const int row = m_mappings.size();
        this->beginInsertRows(QModelIndex(), row, row);
        m_mappings.append(mapping);
        this->endInsertRows();
    }

    // The preset's hash of this kind; only called with a MIDI preset.
    virtual QMultiHash<Key, Mapping>& presetMappings() = 0;
    virtual Key keyOf(const Mapping& mapping) const = 0;
    // One title per column, in column order.
    virtual QStringList columnTitles() const = 0;

    QList<Mapping> m_mappings;

  private:
    const int m_numColumns;
};
