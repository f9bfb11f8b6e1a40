/*
 * Tests a broadcast profile as a set of named settings: which names it accepts, whether its values
 * come back from memory and from an XML file, and what a new profile contains. The tests share no
 * profile, so no setting carries over from one to another. The ASSERT macros end a test at the
 * first mismatch, so later settings in the same test are then not reached.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "preferences/broadcastprofile.h"

namespace {

TEST(BroadcastProfileTest, ConstructWithName) {
    BroadcastProfile profile("unit testing profile");
    ASSERT_EQ(profile.getProfileName(), QString("unit testing profile"));
}

TEST(BroadcastProfileTest, ForbiddenChars) {
    ASSERT_TRUE(BroadcastProfile::validName("Default Profile"));
    ASSERT_TRUE(BroadcastProfile::validName("This is a profile"));
    ASSERT_TRUE(BroadcastProfile::validName("Radio1 - MP3 128k"));
    ASSERT_TRUE(BroadcastProfile::validName("Radio1 - AACplus 96k"));

    // Taken together the refused names cover slash, backslash, bar, question mark, asterisk,
    // colon, angle brackets and double quote. Spaces, hyphens and digits pass, as the names above
    // show.
    ASSERT_FALSE(BroadcastProfile::validName("Radio1 / MP3 128k"));
    ASSERT_FALSE(BroadcastProfile::validName("Radio1 \\ AAC+ 96k"));
    ASSERT_FALSE(BroadcastProfile::validName("Radio1 | OGG 96k"));
    ASSERT_FALSE(BroadcastProfile::validName("Hello ?"));
    ASSERT_FALSE(BroadcastProfile::validName("3 * 3"));
    ASSERT_FALSE(BroadcastProfile::validName("Here it is: a profile"));
    ASSERT_FALSE(BroadcastProfile::validName("<marquee>Scrolltext<marquee/>"));
    ASSERT_FALSE(BroadcastProfile::validName("It's called a \"profile\"."));

    // The input holds three of the refused characters, a colon, a question mark and a slash; the
    // question mark is the one looked for.
    QString stripped =
            BroadcastProfile::stripForbiddenChars("This is an invalid profile name: ?/");
    ASSERT_FALSE(stripped.contains('?'));
}

TEST(BroadcastProfileTest, SaveAndLoadXML) {
    BroadcastProfile profile("Unit Testing Profile");
    // Differs from the profile name, so the comparison after loading shows that this field itself
    // was stored.
    profile.setStreamName("unit testing in progress");

    // The directory and the file in it are removed when this object goes out of scope, also when
    // an assertion ends the test early.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The profile name becomes part of the file name, so it must contain only characters that the
    // file system takes.
    QString filename = folder.filePath(profile.getProfileName() + QString(".bcp.xml"));
    profile.save(filename);
    ASSERT_TRUE(QFile::exists(filename));

    BroadcastProfilePtr savedProfile = BroadcastProfile::loadFromFile(filename);
    // A null pointer ends the test here, before the next line dereferences it.
    ASSERT_TRUE(savedProfile != nullptr);
    ASSERT_EQ(savedProfile->getStreamName(), profile.getStreamName());
}

TEST(BroadcastProfileTest, SetGetValues) {
    BroadcastProfile profile("Get and set values Test");

    profile.setProfileName("new name");
    ASSERT_EQ(profile.getProfileName(), QString("new name"));

    profile.setSecureCredentialStorage(true);
    ASSERT_TRUE(profile.secureCredentialStorage());

    profile.setEnabled(false);
    ASSERT_FALSE(profile.getEnabled());

    QString host("radio.example.net");
    profile.setHost(host);
    ASSERT_EQ(profile.getHost(), host);

    profile.setPort(1238);
    ASSERT_EQ(profile.getPort(), 1238);

    // Strings are compared exactly, with case and spaces, so a setter that normalised its input
    // would fail.
    profile.setServertype("Shoutcast 1");
    ASSERT_EQ(profile.getServertype(), QString("Shoutcast 1"));

    profile.setLogin("myusername");
    ASSERT_EQ(profile.getLogin(), QString("myusername"));

    profile.setPassword("trovuleskapinder");
    ASSERT_EQ(profile.getPassword(), QString("trovuleskapinder"));

    profile.setEnableReconnect(false);
    ASSERT_FALSE(profile.getEnableReconnect());

    profile.setReconnectPeriod(3.14);
    // Compared without tolerance: the double has to come back as exactly the same value, which
    // rules out a detour through float.
    ASSERT_EQ(profile.getReconnectPeriod(), 3.14);

    profile.setLimitReconnects(false);
    ASSERT_FALSE(profile.getLimitReconnects());

    profile.setMaximumRetries(3);
    ASSERT_EQ(profile.getMaximumRetries(), 3);

    profile.setNoDelayFirstReconnect(false);
    ASSERT_FALSE(profile.getNoDelayFirstReconnect());

    profile.setReconnectFirstDelay(6.28);
    ASSERT_EQ(profile.getReconnectFirstDelay(), 6.28);

    profile.setFormat("Ogg Vorbis");
    ASSERT_EQ(profile.getFormat(), QString("Ogg Vorbis"));

    profile.setBitrate(320);
    ASSERT_EQ(profile.getBitrate(), 320);

    profile.setChannels(1);
    ASSERT_EQ(profile.getChannels(), 1);

    profile.setMountpoint("stream.ogg");
    ASSERT_EQ(profile.getMountpoint(), QString("stream.ogg"));

    profile.setStreamName("This is a test stream");
    ASSERT_EQ(profile.getStreamName(), QString("This is a test stream"));

    profile.setStreamDesc("this is a stream description");
    ASSERT_EQ(profile.getStreamDesc(), QString("this is a stream description"));

    profile.setStreamGenre("unit testing");
    ASSERT_EQ(profile.getStreamGenre(), QString("unit testing"));

    profile.setStreamPublic(true);
    ASSERT_TRUE(profile.getStreamPublic());

    QString website("https://www.example.net/radio");
    profile.setStreamWebsite(website);
    ASSERT_EQ(profile.getStreamWebsite(), website);

    profile.setEnableMetadata(true);
    ASSERT_TRUE(profile.getEnableMetadata());

    profile.setMetadataCharset("UTF-8");
    ASSERT_EQ(profile.getMetadataCharset(), QString("UTF-8"));

    profile.setCustomArtist("this is an artist");
    ASSERT_EQ(profile.getCustomArtist(), QString("this is an artist"));

    profile.setCustomTitle("this is a title");
    ASSERT_EQ(profile.getCustomTitle(), QString("this is a title"));

    profile.setMetadataFormat("no particular format");
    ASSERT_EQ(profile.getMetadataFormat(), QString("no particular format"));

    profile.setOggDynamicUpdate(true);
    ASSERT_TRUE(profile.getOggDynamicUpdate());
}

TEST(BroadcastProfileTest, DefaultValues) {
    BroadcastProfile profile("Unit Testing Default Values");

    ASSERT_FALSE(profile.getEnabled());
    ASSERT_EQ(profile.getPort(), 8000);
    ASSERT_EQ(profile.getStreamWebsite(), QString(TARVO_WEBSITE_URL));
    // For these texts only presence is checked, so their default wording can change without
    // touching this test.
    ASSERT_FALSE(profile.getStreamDesc().isEmpty());
    ASSERT_FALSE(profile.getStreamGenre().isEmpty());
    ASSERT_FALSE(profile.getMetadataFormat().isEmpty());
}

} // namespace
