/*
 * Checks the table models that show a controller preset's MIDI input and output mappings as
 * editable rows. A test hands a preset to a model with setPreset, changes cells with setData or
 * rows with the add and remove calls, and reads the outcome back through data or through signal
 * spies. Changes stay in the model until apply writes them to the preset, and cancel reads the
 * preset again, so preset contents are compared after apply. The fixture holds one initially empty
 * MIDI preset that the input and output models of a test share, while the helpers turn rows,
 * signals and delegates into values that compare in one step.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <type_traits>
#include <memory>

#include "controllers/delegates/controldelegate.h"
#include "controllers/delegates/midibytedelegate.h"
#include "controllers/delegates/midichanneldelegate.h"
#include "controllers/delegates/midiopcodedelegate.h"
#include "controllers/delegates/midioptionsdelegate.h"
#include "controllers/hidcontrollerpreset.h"
#include "controllers/midicontrollerpreset.h"
#include "controllers/models/controllerinputmappingtablemodel.h"
#include "controllers/models/controlleroutputmappingtablemodel.h"
#include "test/tarvotest.h"

namespace {

using Input = ControllerInputMappingTableModel;
using Output = ControllerOutputMappingTableModel;

ConfigKey key(const char* group, const char* item) {
    return ConfigKey(QString::fromUtf8(group), QString::fromUtf8(item));
}

// The group is fixed to [Channel1], so rows made here are told apart by status, control and item.
// Options come in as raw bits, which lets a test give any combination without naming flags.
MidiInputMapping inputMapping(unsigned char status,
        unsigned char control,
        const char* item,
        uint16_t options = 0,
        const char* description = "") {
    MidiInputMapping mapping;
    mapping.key.status = status;
    mapping.key.control = control;
    mapping.options = MidiOptions(options);
    mapping.control = key("[Channel1]", item);
    mapping.description = QString::fromUtf8(description);
    return mapping;
}

// The rows of a model as "status control item" texts, in row order.
QStringList inputRows(const Input& model) {
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        // The model splits the status byte over two columns, and the OR joins them again: channel
        // 0x0 and opcode 0xB0 give 0xB0. A system byte stands whole in the opcode column, so ORing
        // its low bits in once more changes nothing: 0x8 | 0xF8 is 0xF8.
        const int status = model.index(row, Input::kChannel).data().toInt() |
                model.index(row, Input::kOpCode).data().toInt();
        // Both bytes are padded to two hex digits, so status 0xB0, control 0x07 and item "other"
        // read "b0 07 other". The item is filled in last, so a percent sign in it would not be
        // taken for a place marker.
        rows.append(QStringLiteral("%1 %2 %3")
                            .arg(status, 2, 16, QLatin1Char('0'))
                            .arg(model.index(row, Input::kControl).data().toInt(),
                                    2,
                                    16,
                                    QLatin1Char('0'))
                            .arg(model.index(row, Input::kAction)
                                            .data()
                                            .value<ConfigKey>()
                                            .item));
    }
    return rows;
}

// The rows named by their row numbers in the removal signals.
QList<int> removedRows(const QSignalSpy& spy) {
    QList<int> rows;
    for (const QList<QVariant>& arguments : spy) {
        // The signal carries the parent, the first row and the last row. Just the first is kept in
        // the list, so a removal spanning several rows has to fail here or it would pass for a
        // single one. EXPECT is used because ASSERT cannot return from a function that has a
        // result.
        EXPECT_EQ(arguments[1], arguments[2]) << "one row per removal";
        rows.append(arguments[1].toInt());
    }
    return rows;
}

// Whether the delegate is of the type; for void, whether there is none.
template<typename T>
bool isA(QAbstractItemDelegate* pDelegate) {
    // The void case needs its own branch: a dynamic_cast to void* compiles for a polymorphic type
    // and is non-null for any existing delegate, which is the opposite of the question. For a real
    // type, a null delegate casts to null and so answers false.
    if constexpr (std::is_void_v<T>) {
        return pDelegate == nullptr;
    } else {
        return dynamic_cast<T*>(pDelegate) != nullptr;
    }
}

} // namespace

class ControllerMappingTableModelTest : public TarvoTest {
  protected:
    // Members are initialised in the order of their declaration, so m_pMidiPreset has to stay
    // declared before m_preset, which is built from it.
    ControllerMappingTableModelTest()
            : m_pMidiPreset(new MidiControllerPreset),
              m_preset(m_pMidiPreset) {
    }

    // An input model over the preset whose rows are exactly these, in
    // this order (added through the model, so the hash order plays no
    // part).
    std::unique_ptr<Input> inputModelWithRows(const QList<MidiInputMapping>& mappings) {
        auto pModel = std::make_unique<Input>(nullptr);
        // The preset has to be set before rows are added, since a model without a MIDI table
        // ignores them.
        pModel->setPreset(m_preset);
        // Rows of one batch may share a key and still all stay; a batch replaces rows that were in
        // the model before it, not its own.
        pModel->addMappings(mappings);
        return pModel;
    }

    // The same object as m_preset, kept under its own type so that tests can reach inputMappings
    // and outputMappings. The shared pointer owns it, so this one must not be deleted.
    MidiControllerPreset* m_pMidiPreset;
    ControllerPresetPointer m_preset;
};

// A HID preset and a null pointer are the two ways to have no mapping table. Either way every call
// made here has to do nothing and say so: zero counts, false from the setters, no delegates.
TEST_F(ControllerMappingTableModelTest, PresetsWithoutMappingTablesGiveEmptyModels) {
    const ControllerPresetPointer hid(new HidControllerPreset);
    for (const ControllerPresetPointer& preset : {hid, ControllerPresetPointer()}) {
        Input input(nullptr);
        Output output(nullptr);
        input.setPreset(preset);
        output.setPreset(preset);
        // The list type is spelled out because the two addresses have different types, from which
        // a plain braced list could not deduce the common base pointer.
        for (ControllerMappingTableModel* pModel :
                std::initializer_list<ControllerMappingTableModel*>{&input, &output}) {
            EXPECT_EQ(0, pModel->rowCount());
            EXPECT_EQ(0, pModel->columnCount());
            EXPECT_FALSE(pModel->setHeaderData(0, Qt::Horizontal, "x"));
            EXPECT_QSTRING_EQ("0", pModel->headerData(0, Qt::Horizontal, Qt::DisplayRole)
                                           .toString());
        }
        input.addEmptyInputMapping();
        output.addEmptyOutputMapping();
        input.addMappings({inputMapping(0x90, 0x24, "play")});
        EXPECT_EQ(0, input.rowCount());
        EXPECT_EQ(0, output.rowCount());
        // There is no cell at row 0, column 0 here, so writing is refused and reading gives an
        // invalid QVariant.
        EXPECT_FALSE(input.setData(input.index(0, 0), 1));
        EXPECT_FALSE(input.data(input.index(0, 0)).isValid());
        // Nine is the width of the output table, the wider of the two, so the loop passes every
        // column that either model has with a MIDI preset.
        for (int column = 0; column < 9; ++column) {
            EXPECT_EQ(nullptr, input.delegateForColumn(column, nullptr));
            EXPECT_EQ(nullptr, output.delegateForColumn(column, nullptr));
        }
        // These calls return nothing to compare. The check is that they come back without a table
        // to work on and leave the model empty.
        input.apply();
        output.apply();
        input.cancel();
        EXPECT_EQ(0, input.columnCount());
    }
}

// The columns come with the MIDI preset, not with its rows: both tables are empty here and still
// have their full headers.
TEST_F(ControllerMappingTableModelTest, HeadersOfAnEmptyMidiPreset) {
    Input input(nullptr);
    Output output(nullptr);
    input.setPreset(m_preset);
    output.setPreset(m_preset);
    EXPECT_EQ(0, input.rowCount());
    EXPECT_EQ(0, output.rowCount());
    // Taking the base class lets one lambda serve both models. The loop is bound by columnCount,
    // so a missing or additional column changes the length of the list and fails the comparison.
    const auto headers = [](const ControllerMappingTableModel& model) {
        QStringList texts;
        for (int column = 0; column < model.columnCount(); ++column) {
            texts.append(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        }
        return texts;
    };
    EXPECT_EQ(QStringList({"Channel", "Opcode", "Control", "Options", "Action", "Comment"}),
            headers(input));
    EXPECT_EQ(QStringList({"Channel", "Opcode", "Control", "On Value", "Off Value", "Action",
                      "On Range Min", "On Range Max", "Comment"}),
            headers(output));

    // Beyond the table, other roles and the vertical header.
    EXPECT_QSTRING_EQ("7", input.headerData(7, Qt::Horizontal, Qt::DisplayRole).toString());
    EXPECT_FALSE(input.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    // The vertical header counts from one as Qt does by default, so section 2 shows 3. Horizontal
    // sections without a title show their own number instead, 7 for section 7.
    EXPECT_EQ(QVariant(3), input.headerData(2, Qt::Vertical, Qt::DisplayRole));

    // Only horizontal sections of the table can be set; an edit-role
    // text shows until a display-role text is set.
    QSignalSpy spy(&input, &QAbstractItemModel::headerDataChanged);
    // The input table has columns 0 to 5, so 6 and -1 are the nearest sections outside it on
    // either side. A refused change must not emit headerDataChanged either.
    EXPECT_FALSE(input.setHeaderData(6, Qt::Horizontal, "x"));
    EXPECT_FALSE(input.setHeaderData(-1, Qt::Horizontal, "x"));
    EXPECT_FALSE(input.setHeaderData(0, Qt::Vertical, "x"));
    EXPECT_EQ(0, spy.size());
    EXPECT_QSTRING_EQ("6", input.headerData(6, Qt::Horizontal, Qt::DisplayRole).toString());
    // The role is named because setHeaderData takes the edit role when none is given.
    EXPECT_TRUE(input.setHeaderData(5, Qt::Horizontal, "Shown", Qt::DisplayRole));
    EXPECT_QSTRING_EQ("Shown", input.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString());
    ASSERT_EQ(1, spy.size());
    // The arguments are orientation, first and last section, so 5 and 5 announce a change of that
    // one column.
    EXPECT_EQ(5, spy[0][1].toInt());
    EXPECT_EQ(5, spy[0][2].toInt());
}

// Editing one half of the status must keep the other. The new value is ORed with what the other
// column shows: for 0x92, channel 5 gives 0x90 | 0x05 = 0x95, and opcode 0x80 gives 0x02 | 0x80 =
// 0x82.
TEST_F(ControllerMappingTableModelTest, ChannelAndOpcodeMergeIntoTheStatusByte) {
    // A case holds the status a row starts with, the column to edit and its new value, then the
    // channel and opcode expected afterwards.
    struct Case {
        int status;
        int column;
        int value;
        int channel;
        int opCode;
    };
    const Case cases[] = {
            {0x92, 0, 5, 0x5, 0x90},    // channel of a channel message
            {0x92, 1, 0x80, 0x2, 0x80}, // opcode keeps the channel
            {0xF0, 0, 3, 0x3, 0xF3},    // a system byte stays whole, the bits OR in
            {0xF8, 1, 0xF8, 0x8, 0xF8},
            {0xB7, 1, 0xB0, 0x7, 0xB0},
            {0x00, 0, 0x1FF, 0xF, 0xFF}, // only the low eight bits count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        SCOPED_TRACE(c.value);
        Input input(nullptr);
        input.setPreset(m_preset);
        input.addEmptyInputMapping();
        // A new row has channel 0, so a complete status can be put in through the opcode column:
        // 0x92 ORed with 0 stays 0x92.
        ASSERT_TRUE(input.setData(input.index(0, Input::kOpCode), c.status));
        ASSERT_TRUE(input.setData(input.index(0, c.column), c.value));
        EXPECT_EQ(c.channel, input.index(0, Input::kChannel).data().toInt());
        EXPECT_EQ(c.opCode, input.index(0, Input::kOpCode).data().toInt());

        Output output(nullptr);
        output.setPreset(m_preset);
        output.addEmptyOutputMapping();
        ASSERT_TRUE(output.setData(output.index(0, Output::kOpCode), c.status));
        // The column number of the case fits both models, as channel and opcode are columns 0 and
        // 1 in each.
        ASSERT_TRUE(output.setData(output.index(0, c.column), c.value));
        EXPECT_EQ(c.channel, output.index(0, Output::kChannel).data().toInt());
        EXPECT_EQ(c.opCode, output.index(0, Output::kOpCode).data().toInt());
    }
}

TEST_F(ControllerMappingTableModelTest, NewRowsAndTheirValuesByRole) {
    Input input(nullptr);
    input.setPreset(m_preset);
    input.addEmptyInputMapping();
    ASSERT_EQ(1, input.rowCount());
    for (int column : {Input::kChannel, Input::kOpCode, Input::kControl}) {
        EXPECT_EQ(QVariant(0), input.index(0, column).data());
    }
    // Options and keys are types of their own inside the QVariant, so they are taken out and
    // compared by their contents rather than as variants.
    EXPECT_EQ(0, input.index(0, Input::kOptions).data().value<MidiOptions>().all);
    const ConfigKey empty = input.index(0, Input::kAction).data().value<ConfigKey>();
    EXPECT_TRUE(empty.group.isEmpty() && empty.item.isEmpty());
    EXPECT_QSTRING_EQ("", input.index(0, Input::kComment).data().toString());
    EXPECT_FALSE(input.index(0, 6).data().isValid());

    // One bit is set in each byte of the value, 0x0800 and 0x0001, so losing either half would
    // show.
    ASSERT_TRUE(input.setData(input.index(0, Input::kOptions),
            QVariant::fromValue(MidiOptions(0x0801))));
    ASSERT_TRUE(input.setData(
            input.index(0, Input::kAction), QVariant::fromValue(key("[Master]", "gain"))));
    ASSERT_TRUE(input.setData(input.index(0, Input::kComment), "knob"));
    // The user role is for sorting: bits as a number, the key as text.
    EXPECT_EQ(QVariant(0x0801u), input.index(0, Input::kOptions).data(Qt::UserRole));
    EXPECT_QSTRING_EQ("[Master],gain", input.index(0, Input::kAction).data(Qt::UserRole).toString());
    // The edit role returns the typed options, where the user role above gave the bare number.
    EXPECT_EQ(0x0801, input.index(0, Input::kOptions).data(Qt::EditRole).value<MidiOptions>().all);
    EXPECT_FALSE(input.index(0, Input::kComment).data(Qt::ToolTipRole).isValid());

    Output output(nullptr);
    output.setPreset(m_preset);
    output.addEmptyOutputMapping();
    // A new output row starts at zero in all its number columns, the on value and the upper range
    // bound included. The defaults of 127 and 1 that a preset file gets for missing numbers do not
    // apply to it.
    for (int column = 0; column < output.columnCount(); ++column) {
        SCOPED_TRACE(column);
        const QVariant value = output.index(0, column).data();
        if (column == Output::kAction) {
            EXPECT_TRUE(value.value<ConfigKey>().item.isEmpty());
        } else if (column == Output::kComment) {
            EXPECT_TRUE(value.toString().isEmpty());
        } else {
            EXPECT_EQ(0.0, value.toDouble());
        }
    }
    ASSERT_TRUE(output.setData(output.index(0, Output::kOnRangeMax), 0.75));
    ASSERT_TRUE(output.setData(output.index(0, Output::kOnValue), 0x7F));
    EXPECT_EQ(QVariant(0.75), output.index(0, Output::kOnRangeMax).data(Qt::UserRole));
    EXPECT_EQ(QVariant(0x7F), output.index(0, Output::kOnValue).data());
}

// The refused calls must leave both the value and the signal count alone, which is why the spy is
// looked at before the first accepted edit.
TEST_F(ControllerMappingTableModelTest, SetDataTakesOnlyTheEditRoleOnRowsThatExist) {
    Input input(nullptr);
    input.setPreset(m_preset);
    input.addEmptyInputMapping();
    QSignalSpy spy(&input, &QAbstractItemModel::dataChanged);
    EXPECT_FALSE(input.setData(input.index(0, Input::kControl), 7, Qt::DisplayRole));
    EXPECT_FALSE(input.setData(input.index(0, Input::kControl), 7, Qt::UserRole));
    EXPECT_FALSE(input.setData(input.index(1, Input::kControl), 7));
    EXPECT_FALSE(input.setData(QModelIndex(), 7));
    EXPECT_EQ(0, spy.size());
    EXPECT_EQ(0, input.index(0, Input::kControl).data().toInt());

    // Without a role argument setData uses the edit role, the one that is accepted. The signal
    // then names the edited cell as both corners of the changed area.
    EXPECT_TRUE(input.setData(input.index(0, Input::kControl), 7));
    ASSERT_EQ(1, spy.size());
    EXPECT_EQ(input.index(0, Input::kControl), spy[0][0].toModelIndex());
    EXPECT_EQ(input.index(0, Input::kControl), spy[0][1].toModelIndex());
    // In Qt an empty role list means that any role may have changed, which fits a cell whose
    // display, edit and user values come from the same field.
    EXPECT_TRUE(spy[0][2].value<QVector<int>>().isEmpty());

    EXPECT_TRUE(input.flags(input.index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(Qt::ItemIsEnabled, input.flags(QModelIndex()));
}

// Going from the highest row down keeps the remaining row numbers valid. If row 2 went first, old
// row 5 would move to 4, and removing 5 would take "row6" instead.
TEST_F(ControllerMappingTableModelTest, RemovesEachSelectedRowOnceFromTheHighestDown) {
    QList<MidiInputMapping> mappings;
    for (int i = 0; i < 7; ++i) {
        // qPrintable points into a temporary that lives until the end of this statement;
        // inputMapping copies the text into a QString before that.
        mappings.append(inputMapping(0xB0, static_cast<unsigned char>(i),
                qPrintable(QStringLiteral("row%1").arg(i))));
    }
    auto pModel = inputModelWithRows(mappings);
    QSignalSpy spy(pModel.get(), &QAbstractItemModel::rowsAboutToBeRemoved);
    // Row 2 is selected in two columns.
    pModel->removeMappings({pModel->index(2, 0), pModel->index(5, 1), pModel->index(2, 4)});
    // Three indexes name two rows, so two removals are expected. A second removal of row 2 would
    // take "row3", which has moved up into its place.
    EXPECT_EQ(QList<int>({5, 2}), removedRows(spy));
    EXPECT_EQ(QStringList({"b0 00 row0", "b0 01 row1", "b0 03 row3", "b0 04 row4", "b0 06 row6"}),
            inputRows(*pModel));

    Output output(nullptr);
    output.setPreset(m_preset);
    for (int i = 0; i < 4; ++i) {
        output.addEmptyOutputMapping();
        output.setData(output.index(i, Output::kControl), i);
    }
    // Row 0 is named twice here as well. The control values 0 to 3 label the rows, so the
    // survivors must read 1 and 2.
    output.removeMappings({output.index(0, 0), output.index(3, 0), output.index(0, 8)});
    ASSERT_EQ(2, output.rowCount());
    EXPECT_EQ(1, output.index(0, Output::kControl).data().toInt());
    EXPECT_EQ(2, output.index(1, Output::kControl).data().toInt());
}

TEST_F(ControllerMappingTableModelTest, LearnedMappingsReplaceEveryRowOfTheirKey) {
    // The two rows of key 0x90, 0x24 have another row between them and different options, so the
    // match has to go by the two bytes alone and look through the whole table.
    auto pModel = inputModelWithRows({
            inputMapping(0x90, 0x24, "old_a", 0x0020),
            inputMapping(0xB0, 0x07, "other"),
            inputMapping(0x90, 0x24, "old_b", 0x0800),
    });
    // The spies are made after the first rows are in, so they count what the learned mapping
    // causes and nothing before.
    QSignalSpy removed(pModel.get(), &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy inserted(pModel.get(), &QAbstractItemModel::rowsInserted);
    pModel->addMappings({inputMapping(0x90, 0x24, "learned")});
    EXPECT_EQ(QStringList({"b0 07 other", "90 24 learned"}), inputRows(*pModel));
    EXPECT_EQ(QList<int>({2, 0}), removedRows(removed));
    ASSERT_EQ(1, inserted.size());
    // With rows 2 and 0 gone one row is left, so the learned mapping is appended as row 1.
    EXPECT_EQ(1, inserted[0][1].toInt());
    EXPECT_EQ(1, inserted[0][2].toInt());

    // A different control byte or channel is another key.
    pModel->addMappings({inputMapping(0x91, 0x24, "channel2"), inputMapping(0x90, 0x25, "next")});
    EXPECT_EQ(QStringList({"b0 07 other", "90 24 learned", "91 24 channel2", "90 25 next"}),
            inputRows(*pModel));
    // An empty batch has no keys to replace and no rows to add, so the four rows stay.
    pModel->addMappings({});
    EXPECT_EQ(4, pModel->rowCount());
}

TEST_F(ControllerMappingTableModelTest, ApplyKeepsRowsThatShareAKey) {
    auto pModel = inputModelWithRows({
            inputMapping(0x90, 0x24, "play", 0, "first"),
            inputMapping(0x90, 0x24, "cue_default", 0, "second"),
            inputMapping(0xB0, 0x01, "rate"),
    });
    EXPECT_TRUE(m_pMidiPreset->inputMappings.isEmpty()) << "rows reach the preset on apply only";
    pModel->apply();
    // The preset's table is a hash under the number that MidiKey makes of both bytes. It may hold
    // several values per number, which rows with equal bytes depend on.
    const uint16_t shared = MidiKey(0x90, 0x24).key();
    ASSERT_EQ(3, m_pMidiPreset->inputMappings.size());
    const QList<MidiInputMapping> both = m_pMidiPreset->inputMappings.values(shared);
    ASSERT_EQ(2, both.size());
    // Sorting keeps the check independent of the order in which the hash returns the values of one
    // key.
    QStringList items = {both[0].control.item, both[1].control.item};
    items.sort();
    EXPECT_EQ(QStringList({"cue_default", "play"}), items);
    EXPECT_EQ(1, m_pMidiPreset->inputMappings.count(MidiKey(0xB0, 0x01).key()));

    // Applying again replaces the table instead of adding to it.
    pModel->removeMappings({pModel->index(2, 0)});
    // Two rows are left in the model. Adding them to the three already stored would give five
    // instead of two.
    pModel->apply();
    EXPECT_EQ(2, m_pMidiPreset->inputMappings.size());

    Output output(nullptr);
    output.setPreset(m_preset);
    // The output table is keyed by the control, not by MIDI bytes. These rows share the control
    // and differ in their byte, 0x10 and 0x11, and both have to survive apply.
    for (int row = 0; row < 2; ++row) {
        output.addEmptyOutputMapping();
        output.setData(output.index(row, Output::kAction),
                QVariant::fromValue(key("[Channel1]", "play_indicator")));
        output.setData(output.index(row, Output::kControl), 0x10 + row);
    }
    output.apply();
    EXPECT_EQ(2, m_pMidiPreset->outputMappings.count(key("[Channel1]", "play_indicator")));
}

TEST_F(ControllerMappingTableModelTest, CancelReadsThePresetAgain) {
    // The entries go into the preset before setPreset, because that is when a model reads it.
    m_pMidiPreset->inputMappings.insert(
            MidiKey(0x90, 0x24).key(), inputMapping(0x90, 0x24, "play"));
    MidiOutputMapping light;
    light.status = 0x90;
    light.control = 0x24;
    light.controlKey = key("[Channel1]", "play_indicator");
    m_pMidiPreset->outputMappings.insert(light.controlKey, light);

    Input input(nullptr);
    Output output(nullptr);
    QSignalSpy inserted(&input, &QAbstractItemModel::rowsInserted);
    input.setPreset(m_preset);
    output.setPreset(m_preset);
    EXPECT_EQ(1, inserted.size());
    ASSERT_EQ(1, input.rowCount());
    ASSERT_EQ(1, output.rowCount());
    EXPECT_EQ(0x24, output.index(0, Output::kControl).data().toInt());

    // One input row is changed and another added, and the output row is changed and then cleared.
    // None of this reaches the preset without apply, so cancel can bring the first state back.
    input.setData(input.index(0, Input::kControl), 0x30);
    input.addEmptyInputMapping();
    output.setData(output.index(0, Output::kOnRangeMin), 0.5);
    output.clear();
    EXPECT_EQ(0, output.rowCount());
    input.cancel();
    output.cancel();
    ASSERT_EQ(1, input.rowCount());
    EXPECT_EQ(0x24, input.index(0, Input::kControl).data().toInt());
    ASSERT_EQ(1, output.rowCount());
    // The light was stored without a lower bound, so rereading shows the default 0 and not the 0.5
    // typed in.
    EXPECT_EQ(0.0, output.index(0, Output::kOnRangeMin).data().toDouble());
    EXPECT_EQ(1, m_pMidiPreset->inputMappings.size());
}

TEST_F(ControllerMappingTableModelTest, DelegatesPerColumn) {
    Input input(nullptr);
    Output output(nullptr);
    input.setPreset(m_preset);
    output.setPreset(m_preset);
    // Declared after the models and so destroyed before them, taking along the delegates that have
    // it as parent.
    QWidget view;
    using Check = bool (*)(QAbstractItemDelegate*);
    const Check none = &isA<void>;
    // The position in the list is the column number, and the length of the list sets how many
    // columns the loops below visit.
    const QList<Check> inputChecks = {&isA<MidiChannelDelegate>, &isA<MidiOpCodeDelegate>,
            &isA<MidiByteDelegate>, &isA<MidiOptionsDelegate>, &isA<ControlDelegate>, none};
    const QList<Check> outputChecks = {&isA<MidiChannelDelegate>, &isA<MidiOpCodeDelegate>,
            &isA<MidiByteDelegate>, &isA<MidiByteDelegate>, &isA<MidiByteDelegate>,
            &isA<ControlDelegate>, none, none, none};
    for (int column = 0; column < inputChecks.size(); ++column) {
        SCOPED_TRACE(column);
        QAbstractItemDelegate* pDelegate = input.delegateForColumn(column, &view);
        EXPECT_TRUE(inputChecks[column](pDelegate));
        if (pDelegate) {
            // Most delegates belong to the view they are made for, but the one of the action
            // column belongs to the model. The cast gives both arms of the conditional the common
            // type QObject*.
            EXPECT_EQ(column == Input::kAction ? static_cast<QObject*>(&input) : &view,
                    pDelegate->parent());
        }
    }
    for (int column = 0; column < outputChecks.size(); ++column) {
        SCOPED_TRACE(column);
        QAbstractItemDelegate* pDelegate = output.delegateForColumn(column, &view);
        EXPECT_TRUE(outputChecks[column](pDelegate));
        if (pDelegate) {
            EXPECT_EQ(column == Output::kAction ? static_cast<QObject*>(&output) : &view,
                    pDelegate->parent());
        }
    }
}
