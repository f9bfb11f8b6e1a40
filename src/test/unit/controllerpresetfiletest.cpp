/*
 * Checks how controller presets are visited, copied, read from XML files and written back. The
 * file tests put small documents into a temporary directory and load them through
 * ControllerPresetFileHandler::loadPreset, which picks the MIDI or HID kind by the ending of the
 * file name. Round-trip tests save a preset with the handler of its kind, load the result and
 * compare both as lists of descriptive texts. A rejected file shows as a null pointer, often
 * together with a logged message, and the MessageCapture that collects such messages has to exist
 * before the load.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "controllers/controllerpresetfilehandler.h"
#include "controllers/controllerpresetvisitor.h"
#include "controllers/hidcontrollerpreset.h"
#include "controllers/hidcontrollerpresetfilehandler.h"
#include "controllers/midicontrollerpreset.h"
#include "controllers/midicontrollerpresetfilehandler.h"
#include "controllers/presetfiles.h"
#include "test/tarvotest.h"
#include "test/unit/filesizelimit.h"
#include "test/unit/messagecapture.h"
#include "test/unit/presettesthelpers.h"

namespace {

// Records which overload a preset dispatched to.
class KindVisitor : public ConstControllerPresetVisitor, public ControllerPresetVisitor {
  public:
    void visit(const HidControllerPreset*) override {
        kinds.append("const hid");
    }
    void visit(const MidiControllerPreset*) override {
        kinds.append("const midi");
    }
    void visit(HidControllerPreset*) override {
        kinds.append("hid");
    }
    void visit(MidiControllerPreset*) override {
        kinds.append("midi");
    }
    // One entry per dispatch in call order, so a wrong overload and a missed or doubled call all
    // show in a single comparison.
    QStringList kinds;
};

TEST(ControllerPresetTest, VisitorsReachTheOverloadOfTheKind) {
    MidiControllerPreset midi;
    HidControllerPreset hid;
    KindVisitor visitor;
    // The visitor implements both interfaces, so its address alone would fit either overload of
    // accept; the cast picks one. The const reference makes sure that the preset itself is const
    // in the call.
    static_cast<const ControllerPreset&>(midi).accept(
            static_cast<ConstControllerPresetVisitor*>(&visitor));
    static_cast<const ControllerPreset&>(hid).accept(
            static_cast<ConstControllerPresetVisitor*>(&visitor));
    midi.accept(static_cast<ControllerPresetVisitor*>(&visitor));
    hid.accept(static_cast<ControllerPresetVisitor*>(&visitor));
    EXPECT_EQ(QStringList({"const midi", "const hid", "midi", "hid"}), visitor.kinds);

    // A null visitor is ignored.
    midi.accept(static_cast<ControllerPresetVisitor*>(nullptr));
    // The null pointer needs the cast too, as a bare nullptr would fit both overloads.
    static_cast<const ControllerPreset&>(hid).accept(
            static_cast<ConstControllerPresetVisitor*>(nullptr));
    EXPECT_TRUE(midi.isMappable());
    EXPECT_FALSE(hid.isMappable());
}

TEST(ControllerPresetTest, CopiesShareNothingWithTheirSource) {
    MidiControllerPreset source;
    source.setName("Source");
    source.addScriptFile("a.js", "A");
    const MidiInputMapping mapping(MidiKey(0x90, 0x10), MidiOptions(), ConfigKey("[A]", "b"));
    // The same rule goes in twice under one key. The table keeps both, and the copy has to bring
    // along both as well.
    source.inputMappings.insert(mapping.key.key(), mapping);
    source.inputMappings.insert(mapping.key.key(), mapping);

    MidiControllerPreset copy = source;
    EXPECT_EQ(2, copy.inputMappings.count(mapping.key.key()));
    copy.setName("Copy");
    copy.addScriptFile("b.js", "B");
    // This drops every rule under the key from the copy. The source must still count two
    // afterwards, so the copy cannot share its table.
    copy.inputMappings.remove(mapping.key.key());
    copy.outputMappings.insert(ConfigKey("[A]", "b"), MidiOutputMapping());

    EXPECT_QSTRING_EQ("Source", source.name());
    EXPECT_EQ(1, source.scriptFiles().size());
    EXPECT_EQ(2, source.inputMappings.size());
    EXPECT_TRUE(source.outputMappings.isEmpty());
}

TEST(ControllerPresetTest, ScriptFileNamesMustStayInsideThePresetFolder) {
    // Slash and backslash both separate folders, and ".." matters just as a complete part, so
    // "x..js" and "b../..c" pass. A colon makes a drive when it follows a single ASCII letter at
    // the start: "1:" and the two-byte UTF-8 letter before a colon do not count. The empty name
    // passes too.
    for (const char* name : {"script.js", "lib/helpers.js", "x..js", "..x.js", "", "./x.js",
                 "lib\\helpers.js", "a/b../..c/x.js", "1:x.js", "\xc3\xa9:x.js", "lib/x.js:"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ControllerPreset::isScriptFileNameInsidePresetFolder(name));
    }
    // Refused are a leading slash or backslash, a drive letter and ".." as a part of the path.
    // "lib/.." is refused although it leads back to the preset folder itself. A leading ":/" is
    // Qt's prefix for built-in resources, so it does not name a file in the folder.
    for (const char* name : {"/etc/passwd", "../x.js", "lib/../../x.js", "..", "lib/..",
                 "..\\x.js", "\\x.js", "C:\\x.js", "c:x.js", "Z:", "lib\\..\\..\\x.js",
                 "lib/..\\x.js", ":/x.js"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ControllerPreset::isScriptFileNameInsidePresetFolder(name));
    }
}

// Each test gets a temporary directory of its own that is removed with the fixture, so files
// written by one test cannot be found by another.
class ControllerPresetFileTest : public testing::Test {
  protected:
    QString path(const QString& name) const {
        return m_dir.filePath(name);
    }
    // Returns the path of the new file, so that a call can be nested directly in a load.
    QString write(const QString& name, const QByteArray& content) const {
        return writeWholeFile(path(name), content);
    }
    // A MIDI file around the given "controller" content.
    QString writeMidi(const QString& name, const QByteArray& controllerContent) const {
        return write(name,
                "<?xml version=\"1.0\"?>\n<TarvoControllerPreset schemaVersion=\"1\">"
                "<info><name>Test</name></info><controller id=\"Test\">" +
                        controllerContent + "</controller></TarvoControllerPreset>");
    }
    // A MIDI file with one input rule of that content.
    QString writeMidiControl(const QByteArray& controlContent) const {
        // The name is fixed, so a further call in the same test overwrites the file. Loops
        // therefore load each rule before writing the next.
        return writeMidi("rule.midi.xml", "<controls><control>" + controlContent +
                        "</control></controls>");
    }
    // The result is null when loading failed and also when the preset is of another kind, so a
    // caller testing it checks both at once.
    QSharedPointer<MidiControllerPreset> loadMidi(const QString& filePath) const {
        return loadPreset(filePath).dynamicCast<MidiControllerPreset>();
    }
    // The temporary directory is the sole search directory, so bare names resolve inside it, while
    // full paths work as they are.
    ControllerPresetPointer loadPreset(const QString& pathOrName) const {
        return ControllerPresetFileHandler::loadPreset(pathOrName, {m_dir.path()});
    }

    QTemporaryDir m_dir;
};

TEST_F(ControllerPresetFileTest, KindComesFromTheFileNameEnding) {
    // All four files have the same content, so nothing but the name can decide the kind. Case is
    // ignored in the ending, and "bulk" gives a HID preset.
    const QByteArray content =
            "<TarvoControllerPreset><info/><controller id=\"x\"/></TarvoControllerPreset>";
    write("Foo.MIDI.XML", content);
    write("Foo.bulk.xml", content);
    write("Foo.Hid.Xml", content);
    write("Foo.xml", content);

    EXPECT_TRUE(loadPreset("Foo.MIDI.XML").dynamicCast<MidiControllerPreset>());
    EXPECT_TRUE(loadPreset("Foo.bulk.xml").dynamicCast<HidControllerPreset>());
    EXPECT_TRUE(loadPreset("Foo.Hid.Xml").dynamicCast<HidControllerPreset>());

    MessageCapture log;
    // The file does exist, so the failure comes from its ending. The missing file below has a
    // known ending and has to fail with a different message.
    EXPECT_FALSE(loadPreset("Foo.xml"));
    EXPECT_TRUE(log.contains("has an unrecognized extension."));
    EXPECT_FALSE(loadPreset("Missing.midi.xml"));
    EXPECT_TRUE(log.contains("in any preset path."));
}

TEST_F(ControllerPresetFileTest, BareNamesAreLookedUpInThePresetDirectoriesInOrder) {
    QTemporaryDir first;
    QTemporaryDir second;
    writeWholeFile(second.filePath("x.hid.xml"),
            "<TarvoControllerPreset><info><name>Second</name></info>"
            "<controller/></TarvoControllerPreset>");
    // The first directory is empty, so the search must go on to the second instead of giving up.
    const ControllerPresetPointer pPreset =
            ControllerPresetFileHandler::loadPreset("x.hid.xml", {first.path(), second.path()});
    ASSERT_TRUE(pPreset);
    EXPECT_QSTRING_EQ("Second", pPreset->name());
    EXPECT_QSTRING_EQ(QDir(second.path()).absoluteFilePath("x.hid.xml"), pPreset->filePath());

    // An absolute path is returned as it is, without a check that the file exists. A bare name
    // found in no directory gives a null string.
    EXPECT_QSTRING_EQ("/absent/y.midi.xml",
            findFileInDirectories("/absent/y.midi.xml", {first.path()}));
    EXPECT_TRUE(findFileInDirectories("y.midi.xml", {first.path(), second.path()}).isNull());
}

TEST_F(ControllerPresetFileTest, MalformedOrIncompleteFilesAreRejected) {
    MessageCapture log;
    EXPECT_FALSE(loadPreset(write("broken.midi.xml", "<TarvoControllerPreset><info>")));
    EXPECT_TRUE(log.contains("Error parsing XML file"));
    // This document is well formed but has no controller element, so it passes the parser and is
    // refused by the reader, with another message than the one before.
    EXPECT_FALSE(loadPreset(write("nocontroller.hid.xml",
            "<TarvoControllerPreset><info/></TarvoControllerPreset>")));
    EXPECT_TRUE(log.contains("was rejected."));
    EXPECT_FALSE(loadPreset(write("empty.midi.xml", "")));
}

TEST_F(ControllerPresetFileTest, HeaderWithoutInfoIsEmpty) {
    const ControllerPresetPointer pPreset = loadPreset(write("noinfo.midi.xml",
            "<TarvoControllerPreset schemaVersion=\"1\" tarvoVersion=\"2.0\">"
            "<controller id=\"Dev\"/></TarvoControllerPreset>"));
    ASSERT_TRUE(pPreset);
    // Without an info element the header fields stay empty, and so does the schema version,
    // although the root element carries one. The device id comes from the controller element and
    // is still read.
    EXPECT_EQ(QStringList({"", "", "", "", "", ""}), describeHeader(*pPreset));
    EXPECT_TRUE(pPreset->schemaVersion().isEmpty());
    EXPECT_QSTRING_EQ("Dev", pPreset->deviceId());
}

TEST_F(ControllerPresetFileTest, ScriptPathsLeavingThePresetFoldersAreRejected) {
    for (const char* name : {"/etc/passwd", "../outside.js", "lib/../../outside.js"}) {
        SCOPED_TRACE(name);
        MessageCapture log;
        // The first script name is fine, so the test shows that one bad name rejects the whole
        // preset rather than just being skipped.
        const QByteArray scripts = QByteArray("<scriptfiles><file filename=\"ok.js\"/>"
                                              "<file filename=\"") +
                name + "\" functionprefix=\"X\"/></scriptfiles>";
        EXPECT_FALSE(loadPreset(writeMidi("scripts.midi.xml", scripts)));
        EXPECT_FALSE(loadPreset(write("scripts.hid.xml",
                "<TarvoControllerPreset><info/><controller>" + scripts +
                        "</controller></TarvoControllerPreset>")));
        // Two loads, one of each kind, and one message from each make the count of two.
        EXPECT_EQ(2, log.count(QStringLiteral("\"%1\" lies outside the preset folders").arg(name)));
    }
}

TEST_F(ControllerPresetFileTest, ScriptListStartsWithTheCommonScriptAndOnlyFilesAreWritten) {
    const QString source = write("scripts.hid.xml",
            "<TarvoControllerPreset schemaVersion=\"7\" tarvoVersion=\"1.9.0\">"
            "<info><name>N</name><author>A</author><description>D</description>"
            "<forums>https://f.example</forums><wiki>https://w.example</wiki>"
            "<devices><product protocol=\"hid\"/></devices><extra/></info>"
            "<controller id=\"Other\"><scriptfiles><file filename=\"a.js\" functionprefix=\"A\"/>"
            "<file filename=\"b.js\" functionprefix=\"B\"/><file filename=\"a.js\"/>"
            "</scriptfiles><controls><control/></controls></controller>"
            "</TarvoControllerPreset>");
    const auto pPreset = loadPreset(source).dynamicCast<HidControllerPreset>();
    ASSERT_TRUE(pPreset);
    // Each text reads name, function prefix, origin. The loader puts the common script first,
    // although the file does not list it, and then keeps the listed order. "a.js" stays twice, as
    // repeated names are not merged.
    const QStringList scripts = {"common-controller-scripts.js||builtin", "a.js|A|file",
            "b.js|B|file", "a.js||file"};
    EXPECT_EQ(scripts, describeScripts(*pPreset));
    EXPECT_QSTRING_EQ("7", pPreset->schemaVersion());

    // The folders "out" and "sub" do not exist yet, so saving has to create them.
    const QString saved = path("out/sub/saved.hid.xml");
    ASSERT_TRUE(HidControllerPresetFileHandler().save(*pPreset, "Foo Bar 2", saved));
    const QByteArray text = readWholeFile(saved);
    // The loader adds the common script by itself. If it were written too, the next load would
    // meet it a second time.
    EXPECT_FALSE(text.contains("common-controller-scripts.js"));
    // The devices of the header and the controls of a HID file are not kept in the preset, so
    // saving drops them.
    EXPECT_FALSE(text.contains("devices"));
    EXPECT_FALSE(text.contains("controls"));
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"));
    EXPECT_TRUE(text.contains("\n    <info>\n        <name>N</name>"));

    const ControllerPresetPointer pReread = loadPreset(saved);
    ASSERT_TRUE(pReread);
    EXPECT_EQ(scripts, describeScripts(*pReread));
    EXPECT_EQ(describeHeader(*pPreset), describeHeader(*pReread));
    // The source said 7 and its loaded preset still does, but a saved file carries the version
    // that the writer uses, 1. In the same way the id "Other" gives way to "Foo", taken from the
    // device name passed to save.
    EXPECT_QSTRING_EQ("1", pReread->schemaVersion());
    EXPECT_QSTRING_EQ("Foo", pReread->deviceId());
}

TEST_F(ControllerPresetFileTest, ControllerIdIsTheDeviceNameUpToItsFirstSpace) {
    EXPECT_QSTRING_EQ("Foo", ControllerPresetFileHandler::rootDeviceName("Foo Bar 2"));
    // A name without a space is taken whole, and an empty one stays empty.
    EXPECT_QSTRING_EQ("Foo", ControllerPresetFileHandler::rootDeviceName("Foo"));
    EXPECT_QSTRING_EQ("", ControllerPresetFileHandler::rootDeviceName(""));
}

TEST_F(ControllerPresetFileTest, MidiPresetRoundTripsThroughWriteAndRead) {
    MidiControllerPreset preset;
    preset.setName("Round Trip");
    preset.setAuthor("Tests");
    preset.setTarvoVersion("2.0.1");
    preset.addScriptFile("common-controller-scripts.js", "", true);
    preset.addScriptFile("rt.js", "RT");
    const ConfigKey play("[Channel1]", "play");
    const MidiInputMapping rules[] = {
            {MidiKey(0x90, 0x3C), MidiOption::Button, play, "Play"},
            // Two rules under one key stay two.
            {MidiKey(0x90, 0x3C), MidiOption::Script, ConfigKey("[Channel1]", "RT.play")},
            // Pitch bend keeps no control byte.
            {MidiKey(0xE5, 0x05), MidiOptions(), ConfigKey("[Channel2]", "rate")},
            {MidiKey(0xB0, 0x00), MidiOptions(0x7FFF), ConfigKey("[Master]", "crossfader")},
            {MidiKey(0xF3, 0x01), MidiOption::Switch, ConfigKey("[Master]", "song")},
    };
    for (const MidiInputMapping& rule : rules) {
        preset.inputMappings.insert(rule.key.key(), rule);
    }
    // On, off and both range bounds are left at what a new MidiOutputMapping has, which the writer
    // must leave out and the reader must fill in with the same values.
    MidiOutputMapping defaults;
    defaults.controlKey = ConfigKey("[Channel1]", "play_indicator");
    defaults.status = 0x90;
    defaults.control = 0x3C;
    preset.outputMappings.insert(defaults.controlKey, defaults);
    // The copy keeps the control key, so the table holds two outputs under one key and both have
    // to come back.
    MidiOutputMapping others = defaults;
    others.on = 0x01;
    others.off = 0xFF;
    others.min = -0.5;
    // Seven digits are one more than the file keeps, so this value is rounded on the way:
    // 0.1234567 becomes 0.123457.
    others.max = 0.1234567;
    others.description = "Light";
    preset.outputMappings.insert(others.controlKey, others);
    // For an output the control byte is written even with a pitch-bend status, and even when it is
    // 0xFF; an input rule with such a status leaves it out.
    MidiOutputMapping noControlByte = defaults;
    noControlByte.controlKey = ConfigKey("[Channel2]", "rate");
    noControlByte.status = 0xE0;
    noControlByte.control = 0xFF;
    preset.outputMappings.insert(noControlByte.controlKey, noControlByte);

    // The folder is new and the file name has a space in it; neither may hinder saving or loading.
    const QString file = path("dev/Round Trip.midi.xml");
    ASSERT_TRUE(MidiControllerPresetFileHandler().save(preset, "Round Trip Device", file));
    const auto pReread = loadMidi(file);
    ASSERT_TRUE(pReread);

    EXPECT_EQ(describeHeader(preset), describeHeader(*pReread));
    EXPECT_EQ(describeScripts(preset), describeScripts(*pReread));
    EXPECT_EQ(describeInputs(preset), describeInputs(*pReread));
    // The range bound keeps six significant digits.
    MidiControllerPreset expected = preset;
    // Removing by key takes out both outputs under it, so the unchanged one has to be put back
    // along with the rounded one. They go in in the same order as at first, which keeps their
    // order within the key the same.
    expected.outputMappings.remove(others.controlKey);
    others.max = 0.123457;
    expected.outputMappings.insert(defaults.controlKey, defaults);
    expected.outputMappings.insert(others.controlKey, others);
    EXPECT_EQ(describeOutputs(expected), describeOutputs(*pReread));

    // Four of the five input rules and all three outputs carry a control byte, which makes seven
    // midino elements. One output differs from the defaults, so on and minimum appear once each.
    const QByteArray text = readWholeFile(file);
    // The pitch-bend input rule is written without a control byte; the
    // defaults of an output are left out.
    EXPECT_EQ(7, text.count("<midino>"));
    EXPECT_EQ(1, text.count("<maximum>0.123457</maximum>"));
    EXPECT_EQ(1, text.count("<on>"));
    EXPECT_EQ(1, text.count("<minimum>"));
    EXPECT_TRUE(text.contains("<midino>0xFF</midino>"));
}

TEST_F(ControllerPresetFileTest, OptionsAreWrittenInTheirFixedOrder) {
    MidiControllerPreset preset;
    // The flags are set in the reverse of the order expected in the file. They are bits of one
    // number, so the order of setting leaves no trace and the writer has to use its own.
    MidiOptions options(MidiOption::Spread64);
    options.setFlag(MidiOption::HercJogFast);
    const MidiInputMapping rule(MidiKey(0xB0, 1), options, ConfigKey("[A]", "b"));
    preset.inputMappings.insert(rule.key.key(), rule);
    // A rule without options is written with a single "normal" element instead of an empty list.
    const MidiInputMapping plain(MidiKey(0xB0, 2), MidiOptions(), ConfigKey("[A]", "c"));
    preset.inputMappings.insert(plain.key.key(), plain);
    const QString file = path("order.midi.xml");
    ASSERT_TRUE(MidiControllerPresetFileHandler().save(preset, "", file));
    const QByteArray text = readWholeFile(file);
    // The blanks count as well: an option lies five levels below the root at four spaces a level,
    // which makes twenty.
    EXPECT_TRUE(text.contains("<options>\n                    <hercjogfast/>\n"
                              "                    <spread64/>\n                </options>"));
    EXPECT_TRUE(text.contains("<options>\n                    <normal/>\n"));
}

TEST_F(ControllerPresetFileTest, ByteNumbersReadInTheirCForms) {
    struct Case {
        const char* text;
        unsigned char status;
    };
    // The prefix decides the base, as in C: "0x" or "0X" is hexadecimal, a leading zero is octal,
    // so "010" is 8, and all else is decimal. Blanks and line ends around the number are ignored.
    for (const Case c : {Case{"144", 0x90}, Case{"0x90", 0x90}, Case{"0X9f", 0x9F},
                 Case{" 0x90\n", 0x90}, Case{"010", 8}, Case{"0", 0}, Case{"255", 0xFF}}) {
        SCOPED_TRACE(c.text);
        const auto pPreset = loadMidi(writeMidiControl(
                QByteArray("<group>[A]</group><key>b</key><status>") + c.text +
                "</status><midino>0x10</midino><options><Button/></options>"));
        ASSERT_TRUE(pPreset);
        ASSERT_EQ(1, pPreset->inputMappings.size());
        const MidiInputMapping mapping = pPreset->inputMappings.values().first();
        EXPECT_EQ(c.status, mapping.key.status);
        EXPECT_EQ(MidiOptions(MidiOption::Button), mapping.options);
    }
    // Missing numbers take their defaults.
    const auto pPreset = loadMidi(writeMidi("defaults.midi.xml",
            "<controls><control><options/></control></controls>"
            "<outputs><output><group>[A]</group><key>b</key></output></outputs>"));
    ASSERT_TRUE(pPreset);
    // The empty rule is still loaded and gets an entry of its own. An output without numbers sends
    // 127 for on and 0 for off over the range from 0 to 1.
    EXPECT_EQ(QStringList({"under ff00: 00 ff options 0000   \"\""}), describeInputs(*pPreset));
    EXPECT_EQ(QStringList({"under [A],b: [A],b status 0 control 0 on 127 off 0 [0, 1] \"\""}),
            describeOutputs(*pPreset));
}

TEST_F(ControllerPresetFileTest, OutOfRangeBytesAndUnknownOptionsRejectThePreset) {
    struct Case {
        const char* content;
        const char* message;
    };
    // The limits are tested right outside the range, with -1 and 256. The eleven-digit number does
    // not fit into 32 bits and must be refused rather than wrapped into some byte. The last case
    // puts a valid option before the unknown one, which does not save the preset, and the message
    // quotes the name as the file spells it.
    for (const Case c : {
                 Case{"<status>0x1FF</status>", "\"0x1FF\" of status is not a byte (0 to 255)"},
                 Case{"<status>-1</status>", "\"-1\" of status is not a byte"},
                 Case{"<status>256</status>", "\"256\" of status is not a byte"},
                 Case{"<status>abc</status>", "\"abc\" of status is not a byte"},
                 Case{"<midino>99999999999</midino>", "of midino is not a byte"},
                 Case{"<options><foo/></options>", "the option \"foo\" is not known"},
                 Case{"<options><button/><Soft-Takover/></options>",
                         "the option \"Soft-Takover\" is not known"},
         }) {
        SCOPED_TRACE(c.content);
        MessageCapture log;
        EXPECT_FALSE(loadMidi(writeMidiControl(
                QByteArray("<group>[Channel1]</group><key>play</key>") + c.content)));
        // The message counts rules from one and names group and key, so a reader can find the
        // place in a long file. A count of one also means that a problem is reported once, not
        // again by a caller.
        EXPECT_EQ(1, log.count("MIDI preset control 1 ([Channel1], play): "));
        EXPECT_EQ(1, log.count(c.message));
    }
    // The first output is valid and the second is not, so the position in the message must be 2.
    // "inf" is refused as well: a range bound has to be a finite number.
    for (const char* output : {"<on>300</on>", "<off>0x100</off>", "<status>x</status>",
                 "<minimum>low</minimum>", "<maximum>inf</maximum>"}) {
        SCOPED_TRACE(output);
        MessageCapture log;
        EXPECT_FALSE(loadMidi(writeMidi("output.midi.xml",
                QByteArray("<outputs><output><group>[A]</group><key>b</key></output>"
                           "<output><group>[A]</group><key>c</key>") +
                        output + "</output></outputs>")));
        EXPECT_EQ(1, log.count("MIDI preset output 2 ([A], c): "));
    }
}

TEST_F(ControllerPresetFileTest, OptionNamesIgnoreCase) {
    const auto pPreset = loadMidi(writeMidiControl(
            "<status>0xB0</status><midino>1</midino>"
            "<options><Button/><SOFT-TAKEOVER/><normal/><button/></options>"));
    ASSERT_TRUE(pPreset);
    MidiOptions expected(MidiOption::Button);
    expected.setFlag(MidiOption::SoftTakeover);
    EXPECT_EQ(expected, pPreset->inputMappings.values().first().options);
}

TEST_F(ControllerPresetFileTest, HidFilesKeepOnlyHeaderAndScripts) {
    HidControllerPreset preset;
    preset.setName("Hid");
    preset.setWikiLink("https://wiki.example");
    // The third argument marks the script as built in. It is not saved, but the loader adds it
    // again, which is why the script lists match after the round trip.
    preset.addScriptFile("common-controller-scripts.js", "", true);
    preset.addScriptFile("hid.js", "Hid");
    // A HID preset may be stored under the bulk ending too, and the loader gives back the same
    // kind for it.
    const QString file = path("h.bulk.xml");
    ASSERT_TRUE(HidControllerPresetFileHandler().save(preset, "Hid Device", file));
    const auto pReread = loadPreset(file).dynamicCast<HidControllerPreset>();
    ASSERT_TRUE(pReread);
    EXPECT_EQ(describeHeader(preset), describeHeader(*pReread));
    EXPECT_EQ(describeScripts(preset), describeScripts(*pReread));
    EXPECT_QSTRING_EQ("Hid", pReread->deviceId());
}

TEST_F(ControllerPresetFileTest, SaveFailsWhenTheFileCannotBeMade) {
    // A plain file stands where the path needs a folder, so neither the target nor a subfolder can
    // be created below it.
    write("plainfile", "x");
    MidiControllerPreset preset;
    EXPECT_FALSE(MidiControllerPresetFileHandler().save(preset, "Dev", path("plainfile/x.midi.xml")));
    EXPECT_FALSE(HidControllerPresetFileHandler().save(
            HidControllerPreset(), "Dev", path("plainfile/sub/x.hid.xml")));
    // Here the target name is taken by a directory, which cannot be replaced by a file.
    QDir().mkpath(path("adir.midi.xml"));
    EXPECT_FALSE(MidiControllerPresetFileHandler().save(preset, "Dev", path("adir.midi.xml")));
}

TEST_F(ControllerPresetFileTest, SaveFailsWhenTheWriteFails) {
    // Opens fine, but every write ends with "no space left".
    if (!QFileInfo::exists("/dev/full")) {
        // The device is a Linux feature. On a platform without it there is nothing to write to, so
        // the test is skipped instead of failing.
        GTEST_SKIP() << "no /dev/full";
    }
    MidiControllerPreset preset;
    preset.setName("Full");
    // Opening succeeds here, so save must look at the result of the writing itself to report
    // failure. The name gives the MIDI file some content, while the HID preset is left empty.
    EXPECT_FALSE(MidiControllerPresetFileHandler().save(preset, "Dev", "/dev/full"));
    EXPECT_FALSE(HidControllerPresetFileHandler().save(HidControllerPreset(), "Dev", "/dev/full"));
}

TEST_F(ControllerPresetFileTest, FailedSaveLeavesTheOldFile) {
    // The old file stays whole and the save says it failed, for either kind.
    const QByteArray old = "<old preset/>";
    const QString midiFile = write("kept.midi.xml", old);
    const QString hidFile = write("kept.hid.xml", old);
    MidiControllerPreset preset;
    preset.setName("A name that takes the file past the limit");
    {
        // The inner block ends the size limit before the files are read back and before any failed
        // check below has to print its report.
        MessageCapture capture;
        FileSizeLimit limit(64);
        // If the limit could not be set, both saves would succeed and the test would prove
        // nothing, so it stops here.
        ASSERT_TRUE(limit.isActive());
        EXPECT_FALSE(MidiControllerPresetFileHandler().save(preset, "Dev", midiFile));
        EXPECT_FALSE(HidControllerPresetFileHandler().save(HidControllerPreset(), "Dev", hidFile));
    }
    EXPECT_EQ(old, readWholeFile(midiFile));
    EXPECT_EQ(old, readWholeFile(hidFile));
    // Hidden files are listed too, as a temporary file may have a name that starts with a dot.
    // Sorting by name makes the list predictable, and the extra parentheses keep the macro from
    // splitting the braced list at its comma.
    EXPECT_EQ((QStringList{"kept.hid.xml", "kept.midi.xml"}),
            QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            << "no temporary file stays behind";
}

} // anonymous namespace
