#pragma once

#include <QList>

#include "controllers/midimessage.h"
#include "controllers/models/controllermappingtablemodel.h"

class QAbstractItemDelegate;
class QWidget;

// The input mappings of a MIDI preset as a table: channel, opcode,
// control byte, options, action and comment.
class ControllerInputMappingTableModel : public ControllerMappingTableModel {
    Q_OBJECT
  public:
    enum Column {
        kChannel = 0,
        kOpCode,
        kControl,
        kOptions,
        kAction,
        kComment,
        kNumColumns
    };

    explicit ControllerInputMappingTableModel(QObject* pParent);
    ~ControllerInputMappingTableModel() override;

    // Writes every row into the preset; rows sharing a key are all kept.
    void apply();
    void clear();
    void removeMappings(const QModelIndexList& indices);
    // A new delegate for the column, or null.
    QAbstractItemDelegate* delegateForColumn(int column, QWidget* pParent);

    void addEmptyInputMapping();
    // Learned mappings replace every row with the same status and control
    // byte and go to the end.
    void addMappings(const MidiInputMappings& mappings);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  protected:
    void onPresetLoaded() override;

  private:
    QList<MidiInputMapping> m_midiInputMappings;
};
