#pragma once

#include <QList>

#include "controllers/midimessage.h"
#include "controllers/models/controllermappingtablemodel.h"

class QAbstractItemDelegate;
class QWidget;

// The output mappings of a MIDI preset as a table: channel, opcode,
// control, on and off bytes, action, the range of the on state and comment.
class ControllerOutputMappingTableModel : public ControllerMappingTableModel {
    Q_OBJECT
  public:
    enum Column {
        kChannel = 0,
        kOpCode,
        kControl,
        kOnValue,
        kOffValue,
        kAction,
        kOnRangeMin,
        kOnRangeMax,
        kComment,
        kNumColumns
    };

    explicit ControllerOutputMappingTableModel(QObject* pParent);
    ~ControllerOutputMappingTableModel() override;

    // Writes every row into the preset; rows sharing a key are all kept.
    void apply();
    void clear();
    void removeMappings(const QModelIndexList& indices);
    // A new delegate for the column, or null.
    QAbstractItemDelegate* delegateForColumn(int column, QWidget* pParent);

    void addEmptyOutputMapping();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  protected:
    void onPresetLoaded() override;

  private:
    QList<MidiOutputMapping> m_midiOutputMappings;
};
