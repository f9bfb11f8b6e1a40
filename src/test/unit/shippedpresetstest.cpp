/*
 * Checks the controller presets in res/controllers as a user would get them. An enumerator finds
 * the presets by file extension, and checkPresets() takes each one through its header, its links,
 * its scripts and a save and reload in a temporary folder. The tests at the end choose the
 * extension and the least number of presets expected. The folder is taken relative to the working
 * directory, so the tests have to be started from the directory that contains res.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QScriptEngine>
#include <QScriptSyntaxCheckResult>
#include <QTemporaryDir>
#include <QUrl>

#include "controllers/controllerpresetfilehandler.h"
#include "controllers/hidcontrollerpreset.h"
#include "controllers/hidcontrollerpresetfilehandler.h"
#include "controllers/midicontrollerpreset.h"
#include "controllers/midicontrollerpresetfilehandler.h"
#include "controllers/presetinfoenumerator.h"
#include "test/unit/presettesthelpers.h"

namespace {

// Hosts that never serve a page: the reserved example and test names.
bool isReservedHost(const QString& host) {
    // Host names do not depend on case, and the list below is in lower case.
    const QString name = host.toLower();
    for (const char* domain :
            {"example.com", "example.org", "example.net", "example", "invalid", "test",
                    "localhost"}) {
        const QString reserved = QString::fromLatin1(domain);
        // The dot makes the match end at a label: "wiki.example" ends with ".example" and is
        // reserved, while "notexample.com" does not end with ".example.com" and is not.
        if (name == reserved || name.endsWith("." + reserved)) {
            return true;
        }
    }
    return false;
}

TEST(ShippedPresetsLinkTest, ReservedHostsAreRecognised) {
    for (const char* host : {"tarvo.example.org", "EXAMPLE.COM", "wiki.example", "a.invalid"}) {
        EXPECT_TRUE(isReservedHost(host)) << host;
    }
    // Near misses: one continues a reserved name, one puts letters before it without a dot, and
    // one merely shares its ending with a reserved name.
    for (const char* host : {"example.organ", "notexample.com", "tarvo.org"}) {
        EXPECT_FALSE(isReservedHost(host)) << host;
    }
}

// The presets that ship in res/controllers (relative to the working
// directory): each must list a complete header, name script files that lie
// beside it and parse, and survive a write and read unchanged.
class ShippedPresetsTest : public testing::Test {
  protected:
    ShippedPresetsTest()
            : m_presetDir(QDir::current().absoluteFilePath("res/controllers")),
              m_enumerator(QStringList{m_presetDir}) {
    }

    // The lower bound matters because the loop passes without a single check when the enumerator
    // finds nothing, for example from a wrong working directory. A preset that fails to load ends
    // the loop, so the presets after it stay unchecked in that run.
    void checkPresets(const QString& extension, int atLeast) {
        const QList<PresetInfo> presets = m_enumerator.getPresetsByExtension(extension);
        EXPECT_LE(atLeast, presets.size());
        for (const PresetInfo& info : presets) {
            SCOPED_TRACE(qPrintable(info.getPath()));
            EXPECT_TRUE(info.isValid());
            for (const QString& text : {info.getName(), info.getAuthor(), info.getDescription()}) {
                EXPECT_FALSE(text.trimmed().isEmpty());
            }
            // Links are optional; one that is given leads to a real host.
            for (const QString& link : {info.getForumLink(), info.getWikiLink()}) {
                if (link.isEmpty()) {
                    continue;
                }
                // Strict parsing rejects malformed links that the tolerant default, used for the
                // scheme and host below, would quietly repair.
                EXPECT_TRUE(QUrl(link, QUrl::StrictMode).isValid()) << qPrintable(link);
                EXPECT_EQ("https", QUrl(link).scheme());
                EXPECT_FALSE(isReservedHost(QUrl(link).host())) << qPrintable(link);
            }
            EXPECT_TRUE(info.getDescription().contains("README of res/controllers"));
            const ControllerPresetPointer pPreset =
                    ControllerPresetFileHandler::loadPreset(info.getPath(), {m_presetDir});
            ASSERT_TRUE(pPreset);
            EXPECT_EQ(info.getName(), pPreset->name());
            checkScripts(*pPreset);
            checkRoundTrip(pPreset);
        }
    }

    void checkScripts(const ControllerPreset& preset) const {
        const QList<ControllerPreset::ScriptFileInfo> scripts = preset.scriptFiles();
        // The common script, then at least one of the preset's own.
        ASSERT_LE(2, scripts.size());
        // Builtin scripts are passed over; the others are looked up by name directly in
        // m_presetDir. A failed assertion leaves only this function, so the round trip of the same
        // preset still runs.
        for (const ControllerPreset::ScriptFileInfo& script : scripts) {
            if (script.builtin) {
                continue;
            }
            SCOPED_TRACE(qPrintable(script.name));
            EXPECT_FALSE(script.functionPrefix.isEmpty());
            const QByteArray source = readWholeFile(QDir(m_presetDir).filePath(script.name));
            // An empty script would pass the syntax check, so emptiness has to be ruled out first.
            ASSERT_FALSE(source.isEmpty());
            // Parses the script without running it, so no controller or engine object has to
            // exist.
            const QScriptSyntaxCheckResult result =
                    QScriptEngine::checkSyntax(QString::fromUtf8(source));
            EXPECT_EQ(QScriptSyntaxCheckResult::Valid, result.state())
                    << qPrintable(result.errorMessage()) << " at line " << result.errorLineNumber();
            // The script defines the object its functions are called on.
            EXPECT_TRUE(source.contains("var " + script.functionPrefix.toUtf8() + " = {};"));
        }
    }

    // Saves the preset, loads the copy and compares textual descriptions of both. The type of the
    // loaded object picks the file handler: MIDI presets also have their inputs and outputs
    // compared, and whatever is not MIDI, bulk presets included, must be a HidControllerPreset.
    void checkRoundTrip(const ControllerPresetPointer& pPreset) const {
        QTemporaryDir dir;
        // The copy keeps the file's own name and with it the double extension, such as
        // ".midi.xml". The folder is deleted with the copy when the function returns.
        const QString file = dir.filePath(QFileInfo(pPreset->filePath()).fileName());
        if (auto pMidi = pPreset.dynamicCast<MidiControllerPreset>()) {
            // Without inputs the comparison below would hold for two empty mappings and prove
            // nothing.
            EXPECT_FALSE(pMidi->inputMappings.isEmpty());
            ASSERT_TRUE(MidiControllerPresetFileHandler().save(*pMidi, pMidi->deviceId(), file));
            const auto pReread = ControllerPresetFileHandler::loadPreset(file, {})
                                         .dynamicCast<MidiControllerPreset>();
            ASSERT_TRUE(pReread);
            EXPECT_EQ(describeInputs(*pMidi), describeInputs(*pReread));
            EXPECT_EQ(describeOutputs(*pMidi), describeOutputs(*pReread));
            EXPECT_EQ(describeHeader(*pMidi), describeHeader(*pReread));
            EXPECT_EQ(describeScripts(*pMidi), describeScripts(*pReread));
        } else {
            auto pHid = pPreset.dynamicCast<HidControllerPreset>();
            ASSERT_TRUE(pHid);
            ASSERT_TRUE(HidControllerPresetFileHandler().save(*pHid, pHid->deviceId(), file));
            const ControllerPresetPointer pReread =
                    ControllerPresetFileHandler::loadPreset(file, {});
            ASSERT_TRUE(pReread.dynamicCast<HidControllerPreset>());
            EXPECT_EQ(describeHeader(*pHid), describeHeader(*pReread));
            EXPECT_EQ(describeScripts(*pHid), describeScripts(*pReread));
        }
    }

    // Must stay declared before m_enumerator, which is built from it: members are initialised in
    // the order of their declaration.
    const QString m_presetDir;
    const PresetInfoEnumerator m_enumerator;
};

TEST_F(ShippedPresetsTest, MidiPresets) {
    checkPresets(".midi.xml", 2);
}

TEST_F(ShippedPresetsTest, HidPresets) {
    checkPresets(".hid.xml", 1);
}

TEST_F(ShippedPresetsTest, BulkPresets) {
    checkPresets(".bulk.xml", 1);
}

TEST_F(ShippedPresetsTest, HidAndBulkPresetsNameTheirDevice) {
    for (const QString& extension : {QStringLiteral(".hid.xml"), QStringLiteral(".bulk.xml")}) {
        for (const PresetInfo& info : m_enumerator.getPresetsByExtension(extension)) {
            SCOPED_TRACE(qPrintable(info.getPath()));
            // Exactly one product is required, which also makes the first() below valid, as that
            // needs a list that is not empty.
            ASSERT_EQ(1, info.getProducts().size());
            const PresetProduct product = info.getProducts().first();
            EXPECT_FALSE(product.vendor_id.isEmpty());
            EXPECT_FALSE(product.product_id.isEmpty());
            // Works in both directions: a bulk preset must give in_epaddr, and a HID preset must
            // leave it empty.
            EXPECT_EQ(extension == ".bulk.xml", !product.in_epaddr.isEmpty());
        }
    }
}

} // anonymous namespace
