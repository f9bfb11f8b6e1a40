/*
 * Checks how a broadcast profile is written to an XML file and read back, and where its password
 * ends up. Each test gets a temporary folder and a fake credential store that can be told to fail.
 * With secure storage on, saving puts the password into the store under the profile's name and
 * leaves it out of the file; with it off, the password is an element of the file. Some keychain
 * messages arrive only through the event loop, so tests wait for those after the call. The
 * remaining tests cover name rules, the port range, signals and copying between profiles.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "preferences/broadcastprofile.h"
#include "test/unit/eventwait.h"
#include "test/unit/fakecredentialstore.h"
#include "test/unit/messagecapture.h"

namespace {

class BroadcastProfileFileTest : public testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs with file names in
        // a folder that was never created.
        ASSERT_TRUE(m_dir.isValid());
        // Installed before a profile exists, so every profile in these tests meets the fake store.
        // The returned pointer lets a test switch failures on and look at the entries.
        m_pStore = FakeCredentialStore::install();
    }
    void TearDown() override {
        FakeCredentialStore::uninstall();
    }

    QString path(const QString& fileName) const {
        return m_dir.filePath(fileName);
    }
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. Opening
    // with WriteOnly empties a file that already exists, and the QFile closes on return, so the
    // content is on disk when the caller uses the name.
    QString writeFile(const QString& fileName, const QByteArray& content) const {
        QFile file(path(fileName));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }
    // Decoding as UTF-8 is what lets the layout test compare the stream name with its umlaut.
    QString readFile(const QString& fileName) const {
        QFile file(fileName);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    }

    // Every value away from its default.
    static void setAllValues(BroadcastProfile* pProfile) {
        // With secure storage off the password becomes part of the file, so a round trip covers it
        // as well.
        pProfile->setSecureCredentialStorage(false);
        pProfile->setEnabled(true);
        pProfile->setHost("stream.example.net");
        pProfile->setPort(8765);
        pProfile->setServertype("Icecast2");
        pProfile->setLogin("source");
        // Holds characters with a meaning in XML, so that saving has to escape them.
        pProfile->setPassword("p<a>ss&word");
        pProfile->setEnableReconnect(false);
        // Large enough to be written in exponent form, which the layout test looks for and loading
        // has to understand.
        pProfile->setReconnectPeriod(1000000.0);
        pProfile->setLimitReconnects(false);
        pProfile->setMaximumRetries(7);
        pProfile->setNoDelayFirstReconnect(false);
        pProfile->setReconnectFirstDelay(2.5);
        pProfile->setMountpoint("live.ogg");
        pProfile->setStreamName("Näme");
        pProfile->setStreamDesc("desc");
        pProfile->setStreamGenre("genre");
        pProfile->setStreamPublic(true);
        pProfile->setStreamWebsite("https://www.example.net");
        pProfile->setStreamIRC("#irc");
        pProfile->setStreamAIM("aim");
        pProfile->setStreamICQ("123");
        pProfile->setFormat("OggVorbis");
        pProfile->setBitrate(96);
        pProfile->setChannels(1);
        pProfile->setEnableMetadata(true);
        pProfile->setMetadataCharset("UTF-8");
        pProfile->setCustomArtist("artist");
        pProfile->setCustomTitle("title");
        pProfile->setMetadataFormat("$title by $artist");
        pProfile->setOggDynamicUpdate(true);
    }

    // Leaves out the profile name and the connection status, which are not among the copied or
    // saved values. Ports are compared as answered, so a stored 70000 equals a stored 8000. A new
    // property needs a line here and in setAllValues, or the round trip and copy tests will not
    // notice it.
    static void expectSameValues(const BroadcastProfile& a, const BroadcastProfile& b) {
        EXPECT_EQ(a.secureCredentialStorage(), b.secureCredentialStorage());
        EXPECT_EQ(a.getEnabled(), b.getEnabled());
        EXPECT_EQ(a.getHost(), b.getHost());
        EXPECT_EQ(a.getPort(), b.getPort());
        EXPECT_EQ(a.getServertype(), b.getServertype());
        EXPECT_EQ(a.getLogin(), b.getLogin());
        EXPECT_EQ(a.getPassword(), b.getPassword());
        EXPECT_EQ(a.getEnableReconnect(), b.getEnableReconnect());
        EXPECT_EQ(a.getReconnectPeriod(), b.getReconnectPeriod());
        EXPECT_EQ(a.getLimitReconnects(), b.getLimitReconnects());
        EXPECT_EQ(a.getMaximumRetries(), b.getMaximumRetries());
        EXPECT_EQ(a.getNoDelayFirstReconnect(), b.getNoDelayFirstReconnect());
        EXPECT_EQ(a.getReconnectFirstDelay(), b.getReconnectFirstDelay());
        EXPECT_EQ(a.getMountpoint(), b.getMountpoint());
        EXPECT_EQ(a.getStreamName(), b.getStreamName());
        EXPECT_EQ(a.getStreamDesc(), b.getStreamDesc());
        EXPECT_EQ(a.getStreamGenre(), b.getStreamGenre());
        EXPECT_EQ(a.getStreamPublic(), b.getStreamPublic());
        EXPECT_EQ(a.getStreamWebsite(), b.getStreamWebsite());
        EXPECT_EQ(a.getStreamIRC(), b.getStreamIRC());
        EXPECT_EQ(a.getStreamAIM(), b.getStreamAIM());
        EXPECT_EQ(a.getStreamICQ(), b.getStreamICQ());
        EXPECT_EQ(a.getFormat(), b.getFormat());
        EXPECT_EQ(a.getBitrate(), b.getBitrate());
        EXPECT_EQ(a.getChannels(), b.getChannels());
        EXPECT_EQ(a.getEnableMetadata(), b.getEnableMetadata());
        EXPECT_EQ(a.getMetadataCharset(), b.getMetadataCharset());
        EXPECT_EQ(a.getCustomArtist(), b.getCustomArtist());
        EXPECT_EQ(a.getCustomTitle(), b.getCustomTitle());
        EXPECT_EQ(a.getMetadataFormat(), b.getMetadataFormat());
        EXPECT_EQ(a.getOggDynamicUpdate(), b.getOggDynamicUpdate());
    }

    QTemporaryDir m_dir;
    std::shared_ptr<FakeCredentialStore> m_pStore;
};

// These defaults matter beyond construction: a file that cannot be used leaves them in place,
// while a usable file replaces them even where it lacks an element. Secure storage is on from the
// start, so a test that wants the password in the file has to switch it off.
TEST_F(BroadcastProfileFileTest, NewProfileDefaults) {
    BroadcastProfile profile("p");
    EXPECT_TRUE(profile.secureCredentialStorage());
    EXPECT_FALSE(profile.getEnabled());
    EXPECT_EQ(8000, profile.getPort());
    EXPECT_EQ(128, profile.getBitrate());
    EXPECT_EQ(2, profile.getChannels());
    EXPECT_TRUE(profile.getEnableReconnect());
    EXPECT_EQ(5.0, profile.getReconnectPeriod());
    EXPECT_TRUE(profile.getLimitReconnects());
    EXPECT_EQ(10, profile.getMaximumRetries());
    EXPECT_TRUE(profile.getNoDelayFirstReconnect());
    EXPECT_EQ(0.0, profile.getReconnectFirstDelay());
    EXPECT_FALSE(profile.getStreamPublic());
    EXPECT_FALSE(profile.getEnableMetadata());
    EXPECT_EQ(QString("$artist - $title"), profile.getMetadataFormat());
    EXPECT_EQ(QString(TARVO_WEBSITE_URL), profile.getStreamWebsite());
    EXPECT_EQ(0, profile.getConnectionStatus());
}

// The reserved words count wherever they occur in a name, but only in capitals: BACON is refused
// for its CON and NULL for its NUL, while lower or mixed case passes. COM is refused only with a
// digit after it, so plain COM is valid and COM12 is not. A single dot is allowed, two in a row
// are not.
TEST_F(BroadcastProfileFileTest, ValidNames) {
    struct Case {
        const char* name;
        bool valid;
    };
    const Case cases[] = {
            {"Default Profile", true},
            {"Connection 1", true},
            {"Radio1 - AACplus 96k", true},
            {"con aux prn nul com1 lpt2", true},
            {"Con Aux Prn Nul", true},
            {"COM", true},
            {"a.b", true},
            {"Radio1 / MP3 128k", false},
            {"Radio1 | OGG 96k", false},
            {"Hello ?", false},
            {"3 * 3", false},
            {"Here it is: a profile", false},
            {"back\\slash", false},
            {"<angle", false},
            {"angle>", false},
            {"say \"hi\"", false},
            {"two..dots", false},
            {"..", false},
            {"BACON", false},
            {"AUXILIARY", false},
            {"PRNT", false},
            {"NULL", false},
            {"COM12", false},
            {"xLPT1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.valid, BroadcastProfile::validName(c.name));
    }
}

TEST_F(BroadcastProfileFileTest, StripForbiddenCharsReplacesEachMatchByOneSpace) {
    // Four spaces remain at the end: one each for the colon, the question mark and the slash, and
    // the one that was already there.
    EXPECT_EQ(QString("This is an invalid profile name    "),
            BroadcastProfile::stripForbiddenChars("This is an invalid profile name: ?/"));
    // COM12 is one match including both digits and leaves one space, not a space and a 2. The two
    // dots count as one match too.
    EXPECT_EQ(QString("a b c"), BroadcastProfile::stripForbiddenChars("a..bCOM12c"));
}

// Only the getter replaces a port outside 0 to 65535; the setter keeps what it is given. 0 is in
// the range and is answered as it is, while -1 and 65536 are the first values past either end.
TEST_F(BroadcastProfileFileTest, PortOutsideTheRangeAnswers8000) {
    struct Case {
        int stored;
        int answered;
    };
    for (const Case c : {Case{-1, 8000}, Case{0, 0}, Case{65535, 65535},
                 Case{65536, 8000}, Case{70000, 8000}}) {
        SCOPED_TRACE(c.stored);
        BroadcastProfile profile("p");
        profile.setPort(c.stored);
        EXPECT_EQ(c.answered, profile.getPort());
    }
}

TEST_F(BroadcastProfileFileTest, SaveAndLoadRoundTripEveryValue) {
    BroadcastProfile profile("Radio.One");
    setAllValues(&profile);
    const QString fileName = path("Radio.One.bcp.xml");
    ASSERT_TRUE(profile.save(fileName));

    BroadcastProfilePtr loaded = BroadcastProfile::loadFromFile(fileName);
    ASSERT_TRUE(loaded);
    // The name is not an element of the file. It comes from the file name without .bcp.xml, so the
    // dot inside Radio.One has to survive.
    EXPECT_EQ(QString("Radio.One"), loaded->getProfileName());
    expectSameValues(profile, *loaded);
}

// Pins the text of the file and not only what loading makes of it, so that a change to the format
// shows even when saving and loading still agree with each other. Flags are written as 0 and 1,
// children are indented by four spaces, and there is no XML declaration.
TEST_F(BroadcastProfileFileTest, FileLayout) {
    BroadcastProfile profile("p");
    setAllValues(&profile);
    const QString fileName = path("p.bcp.xml");
    ASSERT_TRUE(profile.save(fileName));

    const QString text = readFile(fileName);
    EXPECT_TRUE(text.startsWith("<!DOCTYPE broadcastprofile>\n<BroadcastProfile>\n"))
            << qPrintable(text);
    EXPECT_FALSE(text.contains("<?xml"));
    EXPECT_TRUE(text.contains("\n    <SecureCredentialsStorage>0</SecureCredentialsStorage>\n"
                              "    <Enabled>1</Enabled>\n"));
    EXPECT_TRUE(text.contains("<ReconnectPeriod>1e+06</ReconnectPeriod>"));
    EXPECT_TRUE(text.contains("<ReconnectFirstDelay>2.5</ReconnectFirstDelay>"));
    // The opening bracket and the ampersand are escaped; the closing bracket may stand as it is in
    // XML text.
    EXPECT_TRUE(text.contains("<Password>p&lt;a>ss&amp;word</Password>"));
    EXPECT_TRUE(text.contains("<StreamName>Näme</StreamName>"));

    // The elements in their order.
    const char* const elements[] = {"SecureCredentialsStorage", "Enabled", "Host", "Port",
            "Servertype", "Login", "Password", "EnableReconnect", "ReconnectPeriod",
            "LimitReconnects", "MaximumRetries", "NoDelayFirstReconnect",
            "ReconnectFirstDelay", "Mountpoint", "StreamName", "StreamDesc", "StreamGenre",
            "StreamPublic", "StreamWebsite", "StreamIRC", "StreamAIM", "StreamICQ", "Format",
            "Bitrate", "Channels", "EnableMetadata", "MetadataCharset", "CustomArtist",
            "CustomTitle", "MetadataFormat", "OggDynamicUpdate"};
    // -1 is also what indexOf gives for a missing element, so the strict comparison fails for a
    // missing first element as well as for one out of order.
    int last = -1;
    for (const char* element : elements) {
        SCOPED_TRACE(element);
        // The closing bracket is part of the search text, so Enabled is not mistaken for the start
        // of a longer element name.
        const int at = text.indexOf(QString("<%1>").arg(element));
        EXPECT_GT(at, last);
        last = at;
    }

    // The port as stored, not as answered.
    profile.setPort(70000);
    ASSERT_TRUE(profile.save(fileName));
    EXPECT_TRUE(readFile(fileName).contains("<Port>70000</Port>"));
}

TEST_F(BroadcastProfileFileTest, FileIsReadableByItsOwnerOnly) {
    const QString fileName = path("p.bcp.xml");
    // Also when a file with wider access was there before.
    writeFile("p.bcp.xml", "old");
    // Sets the mode explicitly, since the one a new file gets depends on the umask of the process.
    // The save has to narrow 0644 to 0600, not just choose the mode of a file it creates.
    ASSERT_EQ(0, ::chmod(QFile::encodeName(fileName).constData(), 0644));

    BroadcastProfile profile("p");
    profile.setSecureCredentialStorage(false);
    profile.setPassword("secret");
    ASSERT_TRUE(profile.save(fileName));
    struct stat info;
    ASSERT_EQ(0, ::stat(QFile::encodeName(fileName).constData(), &info));
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    EXPECT_FALSE(readFile(fileName).contains("old"));
}

// The parent folder does not exist. Saving reports that by its result and does not create the
// folder.
TEST_F(BroadcastProfileFileTest, SaveToAnUnwritablePathFails) {
    BroadcastProfile profile("p");
    EXPECT_FALSE(profile.save(path("missing-folder/p.bcp.xml")));
}

// One known element makes the file usable, and then every missing one is read as zero or empty and
// not as the default of a new profile. The port is therefore 0, not 8000, and the missing storage
// flag means plain text.
TEST_F(BroadcastProfileFileTest, MissingElementsGiveZeroAndEmpty) {
    const QString fileName = writeFile("partial.bcp.xml",
            "<!DOCTYPE broadcastprofile>\n<BroadcastProfile>\n"
            "    <Host>h</Host>\n</BroadcastProfile>\n");
    BroadcastProfilePtr loaded = BroadcastProfile::loadFromFile(fileName);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(QString("partial"), loaded->getProfileName());
    EXPECT_EQ(QString("h"), loaded->getHost());
    EXPECT_EQ(0, loaded->getPort());
    EXPECT_EQ(QString(), loaded->getMetadataFormat());
    EXPECT_EQ(0, loaded->getBitrate());
    EXPECT_FALSE(loaded->secureCredentialStorage());
}

// Three contents from which nothing is taken: a root without children, XML that is never closed
// and an empty file. In the second the port of 1 could be read before the error, yet the profile
// must still answer 8000: a failed load changes nothing.
TEST_F(BroadcastProfileFileTest, FilesWithoutValuesKeepTheDefaults) {
    for (const QByteArray& content : {QByteArray("<BroadcastProfile/>"),
                 QByteArray("<BroadcastProfile><Port>1</Port>"), QByteArray()}) {
        SCOPED_TRACE(content.constData());
        const QString fileName = writeFile("empty.bcp.xml", content);
        BroadcastProfile profile("p");
        EXPECT_FALSE(profile.loadValues(fileName));
        EXPECT_EQ(8000, profile.getPort());
        EXPECT_EQ(QString("$artist - $title"), profile.getMetadataFormat());
        EXPECT_TRUE(profile.secureCredentialStorage());
    }
    // A missing file gives a null pointer, so callers have to check the result before using it.
    EXPECT_FALSE(BroadcastProfile::loadFromFile(path("none.bcp.xml")));
}

// Both profiles use the same login on purpose. If entries were filed by login, the second save
// would overwrite the first password; filed by profile name, both are kept.
TEST_F(BroadcastProfileFileTest, SecurePasswordGoesToTheStoreUnderTheProfileName) {
    BroadcastProfile first("first");
    first.setLogin("source");
    first.setPassword("one");
    BroadcastProfile second("second");
    second.setLogin("source");
    second.setPassword("two");
    ASSERT_TRUE(first.save(path("first.bcp.xml")));
    ASSERT_TRUE(second.save(path("second.bcp.xml")));

    // Read without waiting for events: the entry is expected to be there once save has returned.
    EXPECT_EQ(QString("one"), m_pStore->entries().value("first"));
    EXPECT_EQ(QString("two"), m_pStore->entries().value("second"));
    EXPECT_FALSE(readFile(path("first.bcp.xml")).contains("Password"));

    EXPECT_EQ(QString("one"),
            BroadcastProfile::loadFromFile(path("first.bcp.xml"))->getPassword());
    EXPECT_EQ(QString("two"),
            BroadcastProfile::loadFromFile(path("second.bcp.xml"))->getPassword());
}

// Without a working keychain nothing is stored in the clear: the user is
// told and may choose plain text storage.
TEST_F(BroadcastProfileFileTest, WithoutAStoreThePasswordIsNotStoredInTheClear) {
    m_pStore->setFailing(true);
    // Created before the profile so that it sees the messages of both saving and loading.
    MessageCapture capture;
    BroadcastProfile profile("p");
    profile.setPassword("hunter22");
    const QString fileName = path("p.bcp.xml");
    ASSERT_TRUE(profile.save(fileName));
    // Told once the keychain's answer reaches the profile's thread.
    EXPECT_TRUE(waitForEvents([&] {
        return capture.contains("Secure password storage is not available: the password was "
                                "not saved.");
    }));
    EXPECT_FALSE(readFile(fileName).contains("hunter22"));
    EXPECT_FALSE(readFile(fileName).contains("<Password>"));

    BroadcastProfilePtr loaded = BroadcastProfile::loadFromFile(fileName);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->secureCredentialStorage());
    EXPECT_EQ(QString(), loaded->getPassword());
    // The password must not turn up in a log message either, whichever step wrote it.
    for (const QString& message : capture.messages()) {
        EXPECT_FALSE(message.contains("hunter22")) << qPrintable(message);
    }
}

// A new profile has no password: nothing to keep in the secret service,
// so a machine without one hears nothing of it when saving or loading.
TEST_F(BroadcastProfileFileTest, AnEmptyPasswordNeedsNoSecretService) {
    for (const bool failing : {true, false}) {
        SCOPED_TRACE(failing);
        m_pStore->setFailing(failing);
        MessageCapture capture;
        BroadcastProfile profile("empty");
        ASSERT_TRUE(profile.secureCredentialStorage());
        const QString fileName = path("empty.bcp.xml");
        ASSERT_TRUE(profile.save(fileName));
        BroadcastProfilePtr loaded = BroadcastProfile::loadFromFile(fileName);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->secureCredentialStorage());
        EXPECT_EQ(QString(), loaded->getPassword());
        EXPECT_FALSE(capture.contains("keychain access failed"))
                << qPrintable(capture.messages().join('\n'));
        EXPECT_TRUE(m_pStore->entries().isEmpty());
    }
}

// A keychain that failed on loading and works again on saving keeps its
// entry: the empty password of the failed read is not written back.
TEST_F(BroadcastProfileFileTest, FailedReadNeverWritesBackAnEmptyPassword) {
    BroadcastProfile profile("p");
    profile.setPassword("kept");
    const QString fileName = path("p.bcp.xml");
    ASSERT_TRUE(profile.save(fileName));
    m_pStore->setFailing(true);
    BroadcastProfilePtr loaded = BroadcastProfile::loadFromFile(fileName);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->passwordUnread());
    m_pStore->setFailing(false);
    ASSERT_TRUE(loaded->save(fileName));
    EXPECT_EQ(QString("kept"), m_pStore->entries().value("p"));
    // A password the user typed is saved.
    loaded->setPassword("new");
    ASSERT_TRUE(loaded->save(fileName));
    EXPECT_EQ(QString("new"), m_pStore->entries().value("p"));
    // The typed password replaced the unknown one, so later saves treat the profile as any other
    // again.
    EXPECT_FALSE(loaded->passwordUnread());
}

// The file holds no password at first, so loading has to fetch it from the store before the
// switch. Saving then writes it into the file and removes the entry, so that no second copy stays
// behind in the keychain.
TEST_F(BroadcastProfileFileTest, SwitchingToPlainTextRemovesTheKeychainEntry) {
    BroadcastProfile profile("p");
    profile.setPassword("moved");
    const QString fileName = path("p.bcp.xml");
    ASSERT_TRUE(profile.save(fileName));
    ASSERT_TRUE(m_pStore->entries().contains("p"));
    BroadcastProfilePtr loaded = BroadcastProfile::loadFromFile(fileName);
    loaded->setSecureCredentialStorage(false);
    ASSERT_TRUE(loaded->save(fileName));
    EXPECT_FALSE(m_pStore->entries().contains("p"));
    EXPECT_TRUE(readFile(fileName).contains("<Password>moved</Password>"));
}

// The file is written by hand with the secure flag set and no password. Loading still gives a
// usable profile; the failure shows only in the empty password and in a message that arrives
// through the event loop.
TEST_F(BroadcastProfileFileTest, FailedSecureReadLeavesThePasswordEmpty) {
    const QString fileName = writeFile("p.bcp.xml",
            "<!DOCTYPE broadcastprofile>\n<BroadcastProfile>\n"
            "    <SecureCredentialsStorage>1</SecureCredentialsStorage>\n"
            "</BroadcastProfile>\n");
    m_pStore->setFailing(true);
    MessageCapture capture;
    BroadcastProfilePtr loaded = BroadcastProfile::loadFromFile(fileName);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(QString(), loaded->getPassword());
    EXPECT_TRUE(waitForEvents([&] {
        return capture.contains("Secure password retrieval unsuccessful: keychain access failed.");
    }));
}

// A missing flag reads as off, so the password is taken from the file. The store is set to fail to
// show that this path does not depend on it.
TEST_F(BroadcastProfileFileTest, FileWithoutTheStorageFlagKeepsItsPassword) {
    const QString fileName = writeFile("old.bcp.xml",
            "<!DOCTYPE broadcastprofile>\n<BroadcastProfile>\n"
            "    <Password>plain</Password>\n</BroadcastProfile>\n");
    m_pStore->setFailing(true);
    BroadcastProfilePtr loaded = BroadcastProfile::loadFromFile(fileName);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->secureCredentialStorage());
    EXPECT_EQ(QString("plain"), loaded->getPassword());
}

// The signals report the call and not a change. Setting the same name emits once with that name in
// both arguments, and setEnabled(false) on a disabled profile counts as one of the two status
// signals. The other comes from relayStatus, which also stores the flag it is given.
TEST_F(BroadcastProfileFileTest, SignalsOfNameAndEnabledFlag) {
    BroadcastProfile profile("same");
    QSignalSpy nameSpy(&profile, &BroadcastProfile::profileNameChanged);
    profile.setProfileName("same");
    ASSERT_EQ(1, nameSpy.count());
    EXPECT_EQ(QString("same"), nameSpy.at(0).at(0).toString());
    EXPECT_EQ(QString("same"), nameSpy.at(0).at(1).toString());

    QSignalSpy statusSpy(&profile, &BroadcastProfile::statusChanged);
    profile.setEnabled(false);
    profile.relayStatus(true);
    ASSERT_EQ(2, statusSpy.count());
    EXPECT_TRUE(profile.getEnabled());

    QSignalSpy connectionSpy(&profile, &BroadcastProfile::connectionStatusChanged);
    profile.relayConnectionStatus(2);
    EXPECT_EQ(2, profile.getConnectionStatus());
    ASSERT_EQ(1, connectionSpy.count());
    EXPECT_EQ(2, connectionSpy.at(0).at(0).toInt());
}

// Copying takes over the settings but not what identifies the target or describes its connection:
// it keeps its name and its status of 3 although the source has 2. However many values are copied,
// statusChanged is emitted only once.
TEST_F(BroadcastProfileFileTest, CopyValuesToKeepsNameAndStatus) {
    BroadcastProfile source("source");
    setAllValues(&source);
    source.setPort(70000);
    source.relayConnectionStatus(2);
    auto target = std::make_shared<BroadcastProfile>("target");
    target->relayConnectionStatus(3);
    // Attached after the target is set up, so only signals caused by the copy are counted.
    QSignalSpy statusSpy(target.get(), &BroadcastProfile::statusChanged);

    source.copyValuesTo(target);
    EXPECT_EQ(1, statusSpy.count());
    EXPECT_EQ(QString("target"), target->getProfileName());
    EXPECT_EQ(3, target->getConnectionStatus());
    source.setPort(8000);
    expectSameValues(source, *target);
}

} // namespace
