#pragma once

#include <QList>
#include <QStringList>

#include "controllers/midimessage.h"
#include "controllers/models/midimappingtablemodel.h"

class QAbstractItemDelegate;
class QWidget;

using MidiOutputMappingTableModel = MidiMappingTableModel<ConfigKey, MidiOutputMapping>;

// The output mappings of a MIDI preset as a table: channel, opcode,
// control, on and off bytes, action, the range of the on state and comment.
class ControllerOutputMappingTableModel : public MidiOutputMappingTableModel {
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

    // A new delegate for the column, or null.
    QAbstractItemDelegate* delegateForColumn(int column, QWidget* pParent);

    void addEmptyOutputMapping();

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  protected:
    QMultiHash<ConfigKey, MidiOutputMapping>& presetMappings() override;
    ConfigKey keyOf(const MidiOutputMapping& mapping) const override;
    QStringList columnTitles() const override;
};
