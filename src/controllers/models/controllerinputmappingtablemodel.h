#pragma once

#include <QList>
#include <QStringList>

#include "controllers/midimessage.h"
#include "controllers/models/midimappingtablemodel.h"

class QAbstractItemDelegate;
class QWidget;

using MidiInputMappingTableModel = MidiMappingTableModel<uint16_t, MidiInputMapping>;

// The input mappings of a MIDI preset as a table: channel, opcode,
// control byte, options, action and comment.
class ControllerInputMappingTableModel : public MidiInputMappingTableModel {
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

    // A new delegate for the column, or null.
    QAbstractItemDelegate* delegateForColumn(int column, QWidget* pParent);

    void addEmptyInputMapping();
    // Learned mappings replace every row with the same status and control
    // byte and go to the end.
    void addMappings(const MidiInputMappings& mappings);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  protected:
    QMultiHash<uint16_t, MidiInputMapping>& presetMappings() override;
    uint16_t keyOf(const MidiInputMapping& mapping) const override;
    QStringList columnTitles() const override;
};
