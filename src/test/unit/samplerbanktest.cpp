/*
 * Checks that a SamplerBank writes the samplers' tracks to an XML file and loads them back, both
 * by direct calls with a path and through the save and load controls of the [Sampler] group. The
 * fixture starts with four samplers and a banks folder for the files, and ScriptedDialogs stands
 * in for the file dialogs. What a load asks for is seen in the player manager's
 * loadLocationToPlayer signals, the sampler count in the num_samplers control, and failures in
 * captured log messages or noted warnings.
 */
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFile>
#include <QSignalSpy>

#include "control/controlobject.h"
#include "mixer/sampler.h"
#include "mixer/samplerbank.h"
#include "test/unit/filesizelimit.h"
#include "test/unit/messagecapture.h"
#include "test/unit/playermanagerfixture.h"
#include "track/track.h"

namespace {

// Answers the bank's questions from the test and notes its warnings.
class ScriptedDialogs : public SamplerBankDialogs {
  public:
    // Until a test sets m_answer it is a null string, which is also what Qt's file dialogs return
    // when the user cancels.
    QString getOpenFileName(const QString& title, const QString& filter) override {
        m_asked.append(title + " " + filter);
        return m_answer;
    }
    // Reports the offered filter as the selected one, as a dialog with a single filter would. The
    // bank takes the suffix for a bare file name from it.
    QString getSaveFileName(
            const QString& title, const QString& filter, QString* pSelectedFilter) override {
        m_asked.append(title + " " + filter);
        *pSelectedFilter = filter;
        return m_answer;
    }
    void warning(const QString& title, const QString& text) override {
        m_warnings.append(title + ": " + text);
    }

    QString m_answer;
    QStringList m_asked;
    QStringList m_warnings;
};

class SamplerBankTest : public PlayerManagerFixture {
  protected:
    SamplerBankTest() {
        auto pDialogs = std::make_unique<ScriptedDialogs>();
        // The raw pointer has to be taken before std::move empties pDialogs. It owns nothing and
        // is valid as long as the bank keeps its dialogs.
        m_pDialogs = pDialogs.get();
        m_pBank = new SamplerBank(m_pPlayerManager.get(), std::move(pDialogs));
        setSamplers(4);
        // QFile does not create folders, so writeFile and the saves need this one to exist.
        testDataDir().mkpath("banks");
    }

    static void setSamplers(double count) {
        ControlObject::set(ConfigKey("[Master]", "num_samplers"), count);
    }
    static double samplers() {
        return ControlObject::get(ConfigKey("[Master]", "num_samplers"));
    }

    QString writeFile(const QString& name, const QByteArray& content) const {
        const QString path = this->path(name);
        QFile file(path);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so
        // cannot be used in a function that returns one. The file is closed when it goes out of
        // scope, before a caller gets to use the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QString path(const QString& name) const {
        return testDataDir().filePath("banks/" + name);
    }
    // An empty name makes path() give the banks folder itself. Hidden files are not counted here.
    bool noFilesWritten() const {
        return QDir(path(QString())).entryList(QDir::Files).isEmpty();
    }

    SamplerBank* m_pBank; // child of the player manager
    ScriptedDialogs* m_pDialogs;
};

TEST_F(SamplerBankTest, SavesOneElementPerSampler) {
    const TrackPointer pTrack = loadAndWait("[Sampler2]");
    ASSERT_TRUE(m_pBank->saveSamplerBankToPath(path("bank.xml")));

    QFile file(path("bank.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(&file));
    EXPECT_EQ("SamplerBank", doc.doctype().name());
    const QDomElement root = doc.documentElement();
    EXPECT_EQ("samplerbank", root.tagName());
    const QDomNodeList samplers = root.elementsByTagName("sampler");
    // Samplers without a track get an element as well, hence four. It is an assertion because the
    // checks below index into the list.
    ASSERT_EQ(4, samplers.size());
    for (int i = 0; i < samplers.size(); ++i) {
        const QDomElement element = samplers.at(i).toElement();
        EXPECT_EQ(QString("[Sampler%1]").arg(i + 1), element.attribute("group"));
        // The index counts from 0 and the groups from 1, so i == 1 is [Sampler2], the one sampler
        // with a track. The others must lack the attribute altogether, not carry an empty one.
        EXPECT_EQ(i == 1, element.hasAttribute("location"));
    }
    EXPECT_EQ(pTrack->getLocation(), samplers.at(1).toElement().attribute("location"));
    EXPECT_TRUE(QFileInfo(samplers.at(1).toElement().attribute("location")).isAbsolute());
}

TEST_F(SamplerBankTest, SavedBankLoadsBack) {
    const QString location = loadAndWait("[Sampler1]")->getLocation();
    loadAndWait("[Sampler3]");
    ASSERT_TRUE(m_pBank->saveSamplerBankToPath(path("bank.xml")));
    // Sampler 4 holds a track that the bank does not have.
    loadAndWait("[Sampler4]");

    // Created after the tracks were loaded by hand, so it records just the requests that come from
    // the bank.
    QSignalSpy locations(m_pPlayerManager.get(), &PlayerManager::loadLocationToPlayer);
    ASSERT_TRUE(m_pBank->loadSamplerBankFromPath(path("bank.xml")));
    ASSERT_EQ(2, locations.count());
    // Requests come in the order of the elements in the file. One location serves both checks
    // because loadAndWait puts the same file into either sampler.
    EXPECT_EQ(QVariantList({location, "[Sampler1]"}), locations.at(0));
    EXPECT_EQ(QVariantList({location, "[Sampler3]"}), locations.at(1));
    // Samplers without a location in the bank are ejected.
    EXPECT_FALSE(m_pPlayerManager->getSampler(4)->getLoadedTrack());
    // Sampler 2 was empty before the load and has no location in the bank, so it stays empty.
    EXPECT_FALSE(m_pPlayerManager->getSampler(2)->getLoadedTrack());
}

TEST_F(SamplerBankTest, LoadingRaisesTheSamplerCount) {
    // Of the four elements just the first counts. The others have a deck as their group, no group
    // at all, or a different tag name, although their locations look usable.
    const QString bank = writeFile("bank.xml",
            "<!DOCTYPE SamplerBank>\n<samplerbank>\n"
            " <sampler group=\"[Sampler8]\" location=\"/music/eight.wav\"/>\n"
            " <sampler group=\"[Channel1]\" location=\"/music/deck.wav\"/>\n"
            " <sampler location=\"/music/nogroup.wav\"/>\n"
            " <other group=\"[Sampler2]\" location=\"/music/other.wav\"/>\n"
            "</samplerbank>\n");
    QSignalSpy locations(m_pPlayerManager.get(), &PlayerManager::loadLocationToPlayer);
    ASSERT_TRUE(m_pBank->loadSamplerBankFromPath(bank));
    // The count goes from 4 to 8 because of the number in [Sampler8], not because of how many
    // elements there are.
    EXPECT_EQ(8.0, samplers());
    EXPECT_EQ(8u, m_pPlayerManager->numberOfSamplers());
    // Groups that are no samplers and elements of other names are ignored.
    ASSERT_EQ(1, locations.count());
    EXPECT_EQ(QVariantList({"/music/eight.wav", "[Sampler8]"}), locations.at(0));
}

TEST_F(SamplerBankTest, FarAwaySamplerNumbersAreRefused) {
    // The refused numbers come first, to show that they neither end the load nor keep the later
    // elements from being read. 65 and 64 lie on the two sides of the limit.
    const QString bank = writeFile("bank.xml",
            "<samplerbank>"
            "<sampler group=\"[Sampler999999]\" location=\"/music/far.wav\"/>"
            "<sampler group=\"[Sampler65]\" location=\"/music/65.wav\"/>"
            "<sampler group=\"[Sampler64]\" location=\"/music/64.wav\"/>"
            "<sampler group=\"[Sampler2]\" location=\"/music/two.wav\"/>"
            "</samplerbank>");
    QSignalSpy locations(m_pPlayerManager.get(), &PlayerManager::loadLocationToPlayer);
    MessageCapture capture;
    // The load still counts as a success: elements beyond the limit are left out with a message,
    // here two, for 999999 and 65.
    ASSERT_TRUE(m_pBank->loadSamplerBankFromPath(bank));
    EXPECT_EQ(2, capture.count("may raise the number of samplers to 64 at most"));
    EXPECT_EQ(64.0, samplers());
    ASSERT_EQ(2, locations.count());
    EXPECT_EQ(QVariantList({"/music/64.wav", "[Sampler64]"}), locations.at(0));
    EXPECT_EQ(QVariantList({"/music/two.wav", "[Sampler2]"}), locations.at(1));
}

TEST_F(SamplerBankTest, UnreadableBanksChangeNothing) {
    const TrackPointer pTrack = loadAndWait("[Sampler1]");
    // The truncated file names [Sampler9], so a reader that acted on elements before the whole
    // file was parsed would raise the sampler count. The one with another root is well-formed XML
    // and names a real sampler, so the root's tag alone rules it out.
    const QString files[] = {
            path("missing.xml"),
            writeFile("text.xml", "this is no XML"),
            writeFile("truncated.xml", "<samplerbank><sampler group=\"[Sampler9]\""),
            writeFile("otherroot.xml", "<effects><sampler group=\"[Sampler1]\"/></effects>"),
            writeFile("empty.xml", ""),
    };
    QSignalSpy locations(m_pPlayerManager.get(), &PlayerManager::loadLocationToPlayer);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        // A new capture for each file, so that the count of 1 holds per file and not for the whole
        // list.
        MessageCapture capture;
        EXPECT_FALSE(m_pBank->loadSamplerBankFromPath(file));
        EXPECT_EQ(1, capture.count("Could not read sampler bank file"));
    }
    EXPECT_EQ(0, locations.count());
    EXPECT_EQ(4.0, samplers());
    // A bank that can be read ejects samplers it has no location for; a failed one must leave the
    // loaded track in place.
    EXPECT_EQ(pTrack, m_pPlayerManager->getSampler(1)->getLoadedTrack());
}

TEST_F(SamplerBankTest, SavingFailsOnAnUnwritablePath) {
    MessageCapture capture;
    EXPECT_FALSE(m_pBank->saveSamplerBankToPath(path("no/such/folder/bank.xml")));
    EXPECT_EQ(1, capture.count("Error saving sampler bank: Could not write to file"));
}

TEST_F(SamplerBankTest, FailedSaveLeavesTheOldBank) {
    const QByteArray old = "<samplerbank/>";
    const QString bank = writeFile("bank.xml", old);
    // The loaded track adds its location to the bank, which makes the new content longer than the
    // 64 bytes allowed below. The old bank has 14 bytes.
    loadAndWait("[Sampler2]");
    MessageCapture capture;
    {
        // The block keeps the limit to the save itself, so that it is gone before the file is read
        // back and the results are reported.
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.isActive());
        EXPECT_FALSE(m_pBank->saveSamplerBankToPath(bank));
    }
    EXPECT_EQ(1, capture.count("Error saving sampler bank: Could not write to file"));
    QFile file(bank);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The old content must survive byte for byte, so a save may not empty or overwrite the target
    // before the new bank is written in full.
    EXPECT_EQ(old, file.readAll());
    // Hidden files are listed too, since a temporary file may have a name that starts with a dot.
    EXPECT_EQ(QStringList{"bank.xml"}, QDir(path(QString())).entryList(QDir::Files | QDir::Hidden))
            << "no temporary file stays behind";
}

TEST_F(SamplerBankTest, WithoutPlayerManagerNothingIsDone) {
    // A bank without a player manager is allowed to exist. Both calls then return false with one
    // message apiece and do not touch the disk.
    SamplerBank bank(nullptr, std::make_unique<ScriptedDialogs>());
    MessageCapture capture;
    EXPECT_FALSE(bank.saveSamplerBankToPath(path("bank.xml")));
    EXPECT_FALSE(bank.loadSamplerBankFromPath(path("bank.xml")));
    EXPECT_EQ(1, capture.count("SamplerBank::saveSamplerBankToPath called with no PlayerManager"));
    EXPECT_EQ(1, capture.count("SamplerBank::loadSamplerBankFromPath called with no PlayerManager"));
    EXPECT_FALSE(QFile::exists(path("bank.xml")));
}

TEST_F(SamplerBankTest, ButtonsAskForAFile) {
    const ConfigKey save("[Sampler]", "SaveSamplerBank");
    const ConfigKey load("[Sampler]", "LoadSamplerBank");
    loadAndWait("[Sampler1]");

    // A release or a cancelled dialog does nothing.
    ControlObject::set(save, 0.0);
    EXPECT_TRUE(m_pDialogs->m_asked.isEmpty());
    // A value above 0 is a press. m_answer is not set yet, so the dialog is asked once and acts as
    // cancelled.
    ControlObject::set(save, 1.0);
    ASSERT_EQ(1, m_pDialogs->m_asked.size());
    EXPECT_EQ("Save Sampler Bank Tarvo Sampler Banks (*.xml)", m_pDialogs->m_asked.at(0));
    EXPECT_TRUE(noFilesWritten());

    // A name without suffix gets the filter's.
    m_pDialogs->m_answer = path("bank");
    // Released first, so that the next 1.0 is a change of value and not a repeat of the last
    // press.
    ControlObject::set(save, 0.0);
    ControlObject::set(save, 1.0);
    EXPECT_TRUE(QFile::exists(path("bank.xml")));
    EXPECT_FALSE(QFile::exists(path("bank")));
    // A name that already has a suffix keeps it: bank.samples does not become bank.samples.xml.
    m_pDialogs->m_answer = path("bank.samples");
    ControlObject::set(save, 0.0);
    ControlObject::set(save, 1.0);
    EXPECT_TRUE(QFile::exists(path("bank.samples")));

    QSignalSpy locations(m_pPlayerManager.get(), &PlayerManager::loadLocationToPlayer);
    m_pDialogs->m_answer = path("bank.xml");
    ControlObject::set(load, 1.0);
    EXPECT_EQ("Load Sampler Bank Tarvo Sampler Banks (*.xml)", m_pDialogs->m_asked.last());
    // One request, as bank.xml was saved while Sampler 1 alone held a track.
    ASSERT_EQ(1, locations.count());
    // Neither the cancelled dialog nor the successful saves and the load may have warned the user.
    EXPECT_TRUE(m_pDialogs->m_warnings.isEmpty());

    // Failures are shown.
    m_pDialogs->m_answer = path("missing.xml");
    ControlObject::set(load, 0.0);
    ControlObject::set(load, 1.0);
    m_pDialogs->m_answer = path("no/such/folder/bank.xml");
    ControlObject::set(save, 0.0);
    ControlObject::set(save, 1.0);
    // The whole list is compared, so the check covers the order, load before save, the number of
    // warnings and the path named in each.
    EXPECT_EQ(QStringList({"Error Reading Sampler Bank: Could not open the sampler bank file '" +
                                   path("missing.xml") + "'.",
                      "Error Saving Sampler Bank: Could not write the sampler bank to '" +
                              path("no/such/folder/bank.xml") + "'."}),
            m_pDialogs->m_warnings);
}

TEST_F(SamplerBankTest, DefaultDialogsNeverBlockWithoutAUser) {
    // The test program has no window system and the error dialogs off.
    SamplerBank* pBank = new SamplerBank(m_pPlayerManager.get());
    MessageCapture capture;
    // Called by name on this bank, so the requests do not go to the fixture's m_pBank with its
    // scripted dialogs. The argument 1.0 stands for the press of a button.
    QMetaObject::invokeMethod(pBank, "slotSaveSamplerBank", Q_ARG(double, 1.0));
    QMetaObject::invokeMethod(pBank, "slotLoadSamplerBank", Q_ARG(double, 1.0));
    // The warning ends up as a message in the log instead of a dialog that would wait for someone
    // to close it.
    EXPECT_EQ(1, capture.count("Save Sampler Bank"));
    EXPECT_EQ(1, capture.count("Load Sampler Bank"));
    EXPECT_TRUE(noFilesWritten());
}

} // namespace
