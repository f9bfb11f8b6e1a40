#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QVariant>
#include <QVector>

#include "controllers/controllerpreset.h"
#include "controllers/controllerpresetvisitor.h"

class HidControllerPreset;
class MidiControllerPreset;

// The base of the tables of a preset's mappings: holds the preset, finds
// out whether it is a MIDI preset (only those have mapping tables) and
// keeps the column headers. The rows are a working copy that reaches the
// preset only when a subclass applies them. GUI thread.
class ControllerMappingTableModel : public QAbstractTableModel, public ControllerPresetVisitor {
    Q_OBJECT
  public:
    explicit ControllerMappingTableModel(QObject* pParent);
    ~ControllerMappingTableModel() override;

    void setPreset(ControllerPresetPointer pPreset);
    // Drops every edit not applied: the rows are read from the preset again.
    virtual void cancel();

    void visit(HidControllerPreset* pHidPreset) override;
    void visit(MidiControllerPreset* pMidiPreset) override;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section,
            Qt::Orientation orientation,
            const QVariant& value,
            int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  protected:
    // Reads the rows and the headers out of the preset just set.
    virtual void onPresetLoaded() = 0;

    // The distinct rows of the indices, highest first, so that removing
    // them one by one keeps the remaining numbers valid.
    static QList<int> rowsHighestFirst(const QModelIndexList& indices);

    QVector<QHash<int, QVariant>> m_headerInfo;
    ControllerPresetPointer m_pPreset;
    MidiControllerPreset* m_pMidiPreset;  // inside m_pPreset
    HidControllerPreset* m_pHidPreset;    // inside m_pPreset
};
