/*
 * Checks the table cell delegates of the controller mapping view through the calls that a Qt item
 * view makes on them: displayText for the shown text, createEditor and setEditorData to open an
 * editor, setModelData to store the result. The fixture holds a model with a single cell; a test
 * puts a raw value there, opens the editor with openEditor, changes it and reads the cell back.
 * ControlDelegate is also run over the real mapping table model, where paint has to come before
 * displayText, because the text depends on the row's options and displayText is handed just a
 * value and a locale.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QStandardItemModel>
#include <memory>

#include "controllers/delegates/controldelegate.h"
#include "controllers/delegates/midibytedelegate.h"
#include "controllers/delegates/midichanneldelegate.h"
#include "controllers/delegates/midiopcodedelegate.h"
#include "controllers/delegates/midioptionsdelegate.h"
#include "controllers/midicontrollerpreset.h"
#include "controllers/midiutils.h"
#include "controllers/models/controllerinputmappingtablemodel.h"
#include "test/tarvotest.h"
#include "test/unit/pickercounts.h"
#include "widget/hexspinbox.h"

namespace {

ConfigKey key(const char* group, const char* item) {
    return ConfigKey(QString::fromUtf8(group), QString::fromUtf8(item));
}

QStringList comboTexts(const QComboBox& comboBox) {
    QStringList texts;
    for (int i = 0; i < comboBox.count(); ++i) {
        texts.append(comboBox.itemText(i));
    }
    return texts;
}

} // namespace

// Each delegate over a one-cell model: the text it shows, the editor it
// makes and what the editor writes back.
class MappingDelegateTest : public TarvoTest {
  protected:
    MappingDelegateTest()
            : m_model(1, 1) {
    }

    QModelIndex cell() const {
        return m_model.index(0, 0);
    }
    void setCell(const QVariant& value) {
        m_model.setData(cell(), value, Qt::EditRole);
    }
    QVariant cellValue() const {
        return m_model.data(cell(), Qt::EditRole);
    }

    // The editor the delegate makes for the cell, filled from it.
    template<typename Editor>
    std::unique_ptr<Editor> openEditor(const QAbstractItemDelegate& delegate) {
        // Held as a QWidget first, so that an editor of the wrong type is still deleted on the
        // early return. The returned pointer dies in the test body, before the fixture's m_parent;
        // a widget deleted first leaves its parent's child list, so it is not deleted twice.
        std::unique_ptr<QWidget> pWidget(
                delegate.createEditor(&m_parent, QStyleOptionViewItem(), cell()));
        auto* pEditor = qobject_cast<Editor*>(pWidget.get());
        EXPECT_TRUE(pEditor);
        if (!pEditor) {
            return nullptr;
        }
        // Gives up ownership before the second unique_ptr takes the same object; with both in
        // charge the editor would be deleted twice.
        pWidget.release();
        delegate.setEditorData(pEditor, cell());
        return std::unique_ptr<Editor>(pEditor);
    }

    QWidget m_parent;
    QStandardItemModel m_model;
};

// The cell holds the plain number; the hex form exists in the display and the editor. 0x100 needs
// nine bits, yet the text keeps two digits: 0x00.
TEST_F(MappingDelegateTest, ByteShowsTwoHexDigitsAndEditsUpTo127) {
    MidiByteDelegate delegate(nullptr);
    const QLocale locale;
    EXPECT_QSTRING_EQ("0x7F", delegate.displayText(127, locale));
    EXPECT_QSTRING_EQ("0x05", delegate.displayText(5, locale));
    EXPECT_QSTRING_EQ("0x00", delegate.displayText(0x100, locale));

    setCell(0x24);
    auto pEditor = openEditor<HexSpinBox>(delegate);
    ASSERT_TRUE(pEditor);
    EXPECT_EQ(0x24, pEditor->value());
    EXPECT_EQ(0, pEditor->minimum());
    EXPECT_EQ(127, pEditor->maximum());
    // The spin box clamps 200 to its maximum, so the value that reaches the model is 127 and stays
    // within the seven data bits of a MIDI byte.
    pEditor->setValue(200);
    delegate.setModelData(pEditor.get(), &m_model, cell());
    EXPECT_EQ(QVariant(127), cellValue());
}

// The model stores channels from 0 to 15 and the user sees 1 to 16. The shift must be undone on
// the way back: 4 opens as 5, and 16 is stored as 15.
TEST_F(MappingDelegateTest, ChannelCountsFromOne) {
    MidiChannelDelegate delegate(nullptr);
    const QLocale locale;
    EXPECT_QSTRING_EQ("1", delegate.displayText(0, locale));
    EXPECT_QSTRING_EQ("16", delegate.displayText(15, locale));

    setCell(4);
    auto pEditor = openEditor<QSpinBox>(delegate);
    ASSERT_TRUE(pEditor);
    EXPECT_EQ(5, pEditor->value());
    EXPECT_EQ(1, pEditor->minimum());
    EXPECT_EQ(16, pEditor->maximum());
    pEditor->setValue(16);
    delegate.setModelData(pEditor.get(), &m_model, cell());
    EXPECT_EQ(QVariant(15), cellValue());
}

TEST_F(MappingDelegateTest, OpcodeByName) {
    MidiOpCodeDelegate delegate(nullptr);
    const QLocale locale;
    EXPECT_QSTRING_EQ("Note Off", delegate.displayText(0x80, locale));
    EXPECT_QSTRING_EQ(midiOpCodeToText(0xA0), delegate.displayText(0xA0, locale));
    EXPECT_TRUE(delegate.displayText(0xA0, locale).startsWith("Unknown (0x"));
    EXPECT_QSTRING_EQ("Invalid", delegate.displayText(256, locale));

    setCell(0xA0);
    auto pEditor = openEditor<QComboBox>(delegate);
    ASSERT_TRUE(pEditor);
    // Item order matters to the test, as it selects by index below: index 3 is Pitch Bend, which
    // is stored as 0xE0.
    EXPECT_EQ(QStringList({"Note On", "Note Off", "CC", "Pitch Bend"}), comboTexts(*pEditor));
    EXPECT_EQ(0, pEditor->currentIndex()) << "an unknown opcode leaves the first item";

    setCell(0xB0);
    delegate.setEditorData(pEditor.get(), cell());
    EXPECT_QSTRING_EQ("CC", pEditor->currentText());
    pEditor->setCurrentIndex(3);
    delegate.setModelData(pEditor.get(), &m_model, cell());
    EXPECT_EQ(QVariant(0xE0), cellValue());
}

// The text lists the names from the lowest bit up: 0x0041 is 0x0001 (Invert) plus 0x0040 (Switch).
// In 0x8020 the bit 0x8000 has no name and is shown in hex instead of being dropped.
TEST_F(MappingDelegateTest, OptionsShowEveryBitAndEditExactlyOne) {
    MidiOptionsDelegate delegate(nullptr);
    const QLocale locale;
    const auto text = [&](uint16_t bits) {
        return delegate.displayText(QVariant::fromValue(MidiOptions(bits)), locale);
    };
    EXPECT_QSTRING_EQ("", text(0));
    EXPECT_QSTRING_EQ("Invert, Switch", text(0x0041));
    EXPECT_QSTRING_EQ("Script, 14-bit (LSB)", text(0x2800));
    EXPECT_QSTRING_EQ("Button, Unknown (0x8000)", text(0x8020));

    // Two bits are set but a combo box has one current item; the first match, Invert, is selected.
    // Storing writes the chosen item alone, so picking Switch leaves 0x0040 and the Invert bit is
    // gone. Item 0, Normal, stores 0.
    setCell(QVariant::fromValue(MidiOptions(0x0041)));
    auto pEditor = openEditor<QComboBox>(delegate);
    ASSERT_TRUE(pEditor);
    EXPECT_EQ(QStringList({"Normal", "Invert", "Rot64", "Rot64Inv", "Rot64Fast", "Diff",
                      "Button", "Switch", "Spread64", "HercJog", "SelectKnob", "SoftTakeover",
                      "Script", "14-bit (MSB)", "14-bit (LSB)"}),
            comboTexts(*pEditor));
    EXPECT_QSTRING_EQ("Invert", pEditor->currentText());
    pEditor->setCurrentIndex(pEditor->findText("Switch"));
    delegate.setModelData(pEditor.get(), &m_model, cell());
    EXPECT_EQ(0x0040, cellValue().value<MidiOptions>().all);
    pEditor->setCurrentIndex(0);
    delegate.setModelData(pEditor.get(), &m_model, cell());
    EXPECT_EQ(0, cellValue().value<MidiOptions>().all);
}

// Three outcomes: an empty key gives the placeholder, a control that is not known gives group and
// item joined by a comma, a known one gives its readable title.
TEST_F(MappingDelegateTest, ControlTexts) {
    PickerCountControls counts;
    ControlDelegate delegate(nullptr);
    const QLocale locale;
    const auto text = [&](const ConfigKey& control) {
        return delegate.displayText(QVariant::fromValue(control), locale);
    };
    EXPECT_QSTRING_EQ("No control chosen.", text(ConfigKey()));
    EXPECT_QSTRING_EQ("No control chosen.", text(key("", "")));
    EXPECT_QSTRING_EQ("[Nowhere],nothing", text(key("[Nowhere]", "nothing")));
    EXPECT_QSTRING_EQ("Deck 1: Play button", text(key("[Channel1]", "play")));
    EXPECT_QSTRING_EQ("Master crossfader", text(key("[Master]", "crossfader")));
}

TEST_F(MappingDelegateTest, ControlShowsScriptRowsAsFunctionCalls) {
    MidiControllerPreset* pPreset = new MidiControllerPreset;
    ControllerPresetPointer preset(pPreset);
    ControllerInputMappingTableModel model(nullptr);
    model.setPreset(preset);
    // Row 0 is a script row, whose item names a function instead of a control; row 1 is an
    // ordinary control.
    model.addMappings({MidiInputMapping(MidiKey(0x90, 0x01), MidiOptions(MidiOption::Script),
                               key("[Channel1]", "MyController.play")),
            MidiInputMapping(MidiKey(0x90, 0x02), MidiOptions(), key("[Channel1]", "play"))});
    // Owned by the model.
    auto* pDelegate = qobject_cast<ControlDelegate*>(
            model.delegateForColumn(ControllerInputMappingTableModel::kAction, nullptr));
    ASSERT_TRUE(pDelegate);

    QImage image(200, 20, QImage::Format_ARGB32);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    const QLocale locale;
    // Going back to row 0 shows that what paint remembers is set and cleared again per row, and
    // does not stick after the first script row or the first plain one.
    for (int row : {0, 1, 0}) {
        SCOPED_TRACE(row);
        const QModelIndex index = model.index(row, ControllerInputMappingTableModel::kAction);
        pDelegate->paint(&painter, option, index);
        EXPECT_QSTRING_EQ(row == 0 ? "Script: MyController.play([Channel1])" : "[Channel1],play",
                pDelegate->displayText(index.data(), locale));
    }

    // Without an options column nothing is a script.
    ControlDelegate plain(nullptr);
    const QModelIndex scriptRow = model.index(0, ControllerInputMappingTableModel::kAction);
    plain.paint(&painter, option, scriptRow);
    EXPECT_QSTRING_EQ("[Channel1],MyController.play", plain.displayText(scriptRow.data(), locale));
}

TEST_F(MappingDelegateTest, ControlWritesBackExactlyTwoParts) {
    ControlDelegate delegate(nullptr);
    setCell(QVariant::fromValue(key("[Channel2]", "pfl")));
    auto pEditor = openEditor<QLineEdit>(delegate);
    ASSERT_TRUE(pEditor);
    EXPECT_QSTRING_EQ("[Channel2],pfl", pEditor->text());

    struct Case {
        const char* typed;
        bool stored;
        const char* group;
        const char* item;
    };
    // An empty part still counts: ",item" splits into an empty group and "item". Text without a
    // comma has one part and "a,b,c" has three, so both are refused.
    const Case cases[] = {
            {"[Master],crossfader", true, "[Master]", "crossfader"},
            {",item", true, "", "item"},
            {"[Master],", true, "[Master]", ""},
            {"no comma", false, "", ""},
            {"a,b,c", false, "", ""},
            {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Restores a marker value, so a refused text is seen by the marker still being there and
        // not by what an earlier case stored.
        setCell(QVariant::fromValue(key("[Before]", "before")));
        pEditor->setText(QString::fromUtf8(c.typed));
        delegate.setModelData(pEditor.get(), &m_model, cell());
        const ConfigKey stored = cellValue().value<ConfigKey>();
        if (c.stored) {
            EXPECT_EQ(key(c.group, c.item), stored);
        } else {
            EXPECT_EQ(key("[Before]", "before"), stored);
        }
    }

    // An empty key leaves the editor as it is.
    pEditor->setText("typed");
    setCell(QVariant::fromValue(ConfigKey()));
    delegate.setEditorData(pEditor.get(), cell());
    EXPECT_QSTRING_EQ("typed", pEditor->text());
}

TEST_F(MappingDelegateTest, EditorsOfAnotherTypeAreIgnored) {
    QLineEdit lineEdit;
    QComboBox comboBox;
    setCell(9);
    MidiByteDelegate byte(nullptr);
    MidiChannelDelegate channel(nullptr);
    MidiOpCodeDelegate opCode(nullptr);
    MidiOptionsDelegate options(nullptr);
    ControlDelegate control(nullptr);
    // The line edit is foreign to these four, which work with spin boxes and combo boxes.
    // ControlDelegate itself uses a line edit, so it gets the combo box below.
    for (const QAbstractItemDelegate* pDelegate :
            std::initializer_list<const QAbstractItemDelegate*>{
                    &byte, &channel, &opCode, &options}) {
        pDelegate->setEditorData(&lineEdit, cell());
        pDelegate->setModelData(&lineEdit, &m_model, cell());
    }
    control.setEditorData(&comboBox, cell());
    control.setModelData(&comboBox, &m_model, cell());
    EXPECT_EQ(QVariant(9), cellValue());
    EXPECT_TRUE(lineEdit.text().isEmpty());
}
