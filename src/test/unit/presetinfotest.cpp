/*
 * Writes small controller preset files into temporary folders and checks what PresetInfo reads
 * from their info element and how PresetInfoEnumerator finds and sorts them. A MessageCapture has
 * to exist before the call whose log messages a test examines. Broken or unsupported input is
 * expected to give an invalid object, a skipped product or an empty list together with a message.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "controllers/presetinfo.h"
#include "controllers/presetinfoenumerator.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "test/unit/presettesthelpers.h"

namespace {

// The text goes in unescaped and must be well-formed XML itself. Empty text still leaves an info
// element, which is enough for a valid preset.
QByteArray presetWithInfo(const QByteArray& info) {
    return "<TarvoControllerPreset><info>" + info + "</info><controller/></TarvoControllerPreset>";
}

// Keeps the order of the list, so comparing the result also checks the sorting.
QStringList names(const QList<PresetInfo>& presets) {
    QStringList result;
    for (const PresetInfo& preset : presets) {
        result.append(preset.getName());
    }
    return result;
}

TEST(PresetInfoTest, NameFallsBackToTheBaseNameOnlyWithoutANameElement) {
    QTemporaryDir dir;
    // The base name ends at the first dot: Foo.Bar.midi.xml gives Foo, not Foo.Bar.
    const PresetInfo unnamed(writeWholeFile(dir.filePath("Foo.Bar.midi.xml"), presetWithInfo("")));
    EXPECT_TRUE(unnamed.isValid());
    EXPECT_QSTRING_EQ("Foo", unnamed.getName());
    EXPECT_QSTRING_EQ(QDir(dir.path()).absolutePath(), unnamed.getDirPath());

    // An element that is present but empty counts as a name, so the file name does not step in.
    const PresetInfo emptyName(
            writeWholeFile(dir.filePath("Empty.midi.xml"), presetWithInfo("<name></name>")));
    EXPECT_TRUE(emptyName.isValid());
    EXPECT_TRUE(emptyName.getName().isEmpty());
}

TEST(PresetInfoTest, InvalidWithoutInfoOrWhenMalformed) {
    QTemporaryDir dir;
    MessageCapture log;
    const PresetInfo noInfo(writeWholeFile(dir.filePath("a.hid.xml"),
            "<TarvoControllerPreset><controller/></TarvoControllerPreset>"));
    EXPECT_FALSE(noInfo.isValid());
    EXPECT_TRUE(log.contains("MISSING <info> ELEMENT: "));
    // The root element is never closed, so parsing fails. The path is kept even so, which lets a
    // caller say which file was broken.
    const PresetInfo broken(writeWholeFile(dir.filePath("b.hid.xml"), "<TarvoControllerPreset>"));
    EXPECT_FALSE(broken.isValid());
    EXPECT_TRUE(log.contains("ERROR parsing"));
    EXPECT_QSTRING_EQ(dir.filePath("b.hid.xml"), broken.getPath());

    const PresetInfo none;
    EXPECT_FALSE(none.isValid());
    EXPECT_TRUE(none.getPath().isEmpty() && none.getName().isEmpty());
    EXPECT_TRUE(none.getProducts().isEmpty());
}

TEST(PresetInfoTest, OnlyHidAndBulkProductsAreKept) {
    QTemporaryDir dir;
    MessageCapture log;
    // Of six products only the first and the last are kept. The protocol is compared with case, so
    // HID in capitals is dropped like a product without a protocol.
    const PresetInfo info(writeWholeFile(dir.filePath("p.hid.xml"),
            presetWithInfo("<name>P</name><author>A</author><forums>f</forums><wiki>w</wiki>"
                           "<devices>"
                           "<product protocol=\"hid\" vendor_id=\"0x1209\" product_id=\"0x0001\""
                           " usage_page=\"0xff00\" interface_number=\"3\"/>"
                           "<product protocol=\"HID\" vendor_id=\"1\"/>"
                           "<product protocol=\"midi\"/><product protocol=\"osc\"/><product/>"
                           "<product protocol=\"bulk\" vendor_id=\"2\" product_id=\"3\""
                           " in_epaddr=\"0x82\" out_epaddr=\"0x03\" usage=\"9\"/>"
                           "</devices>")));
    ASSERT_TRUE(info.isValid());
    EXPECT_EQ(QStringList({"A", "f", "w"}),
            QStringList({info.getAuthor(), info.getForumLink(), info.getWikiLink()}));
    const QList<PresetProduct> products = info.getProducts();
    ASSERT_EQ(2, products.size());
    // Attributes that are absent, here both endpoints and the usage, come out as empty strings.
    EXPECT_EQ(QStringList({"hid", "0x1209", "0x0001", "", "", "0xff00", "", "3"}),
            QStringList({products[0].protocol, products[0].vendor_id, products[0].product_id,
                    products[0].in_epaddr, products[0].out_epaddr, products[0].usage_page,
                    products[0].usage, products[0].interface_number}));
    // The usage given in the file is not taken over for a bulk product, hence the empty last
    // value.
    EXPECT_EQ(QStringList({"bulk", "2", "3", "0x82", "0x03", ""}),
            QStringList({products[1].protocol, products[1].vendor_id, products[1].product_id,
                    products[1].in_epaddr, products[1].out_epaddr, products[1].usage}));
    // One message is for HID in capitals, the other for the product without attributes; MIDI and
    // OSC have messages of their own.
    EXPECT_EQ(2, log.count("Product specification missing protocol attribute"));
    EXPECT_TRUE(log.contains("MIDI product info parsing not yet implemented"));
    EXPECT_TRUE(log.contains("OSC product info parsing not yet implemented"));
}

TEST(PresetInfoEnumeratorTest, ListsPerKindSortedByDirectoryThenNameThenPath) {
    QTemporaryDir root;
    QDir(root.path()).mkpath("a");
    QDir(root.path()).mkpath("b");
    QDir(root.path()).mkpath("a/nested");
    const QString a = root.filePath("a");
    const QString b = root.filePath("b");
    writeWholeFile(b + "/alpha.midi.xml", presetWithInfo("<name>Alpha</name>"));
    writeWholeFile(a + "/zeta.midi.xml", presetWithInfo("<name>Zeta</name>"));
    writeWholeFile(a + "/lower.midi.xml", presetWithInfo("<name>alpha</name>"));
    writeWholeFile(a + "/upper.MIDI.XML", presetWithInfo("<name>Beta</name>"));
    writeWholeFile(a + "/nested/deep.midi.xml", presetWithInfo("<name>Deep</name>"));
    writeWholeFile(a + "/broken.hid.xml", "<not closed");
    writeWholeFile(a + "/x.bulk.xml", presetWithInfo("<name>X</name>"));
    writeWholeFile(a + "/ignored.xml", presetWithInfo("<name>Ignored</name>"));

    const PresetInfoEnumerator enumerator({a, b, root.filePath("missing")});
    // Folder a comes before b, so Alpha is last. Within a, capitals sort before small letters:
    // Beta, Zeta, alpha. The file ending in capitals is found, the nested folder is not searched,
    // and the missing folder adds nothing.
    EXPECT_EQ(QStringList({"Beta", "Zeta", "alpha", "Alpha"}),
            names(enumerator.getPresetsByExtension(".midi.xml")));
    const QList<PresetInfo> hid = enumerator.getPresetsByExtension(".hid.xml");
    ASSERT_EQ(1, hid.size());
    // A preset that cannot be parsed is still listed, so callers have to check isValid.
    EXPECT_FALSE(hid.first().isValid());
    EXPECT_EQ(QStringList({"X"}), names(enumerator.getPresetsByExtension(".bulk.xml")));

    MessageCapture log;
    // Unlike the file names, the extension asked for must match in case.
    EXPECT_TRUE(enumerator.getPresetsByExtension(".MIDI.XML").isEmpty());
    EXPECT_TRUE(log.contains("Extension not registered to presetinfo"));
}

} // anonymous namespace
