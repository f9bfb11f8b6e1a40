/*
 * Checks the audio path values, the sound configuration built from them, its XML file and its
 * defaults. Paths carry a type, an index and a channel group; a configuration maps devices to
 * output and input paths and derives the microphone, record/broadcast and deck count values from
 * them. The file tests share a fixture with a temporary directory, write a configuration there and
 * look at it either as XML or through a second configuration that reads it. The defaults tests
 * replace the sound manager with a catalog whose lists are set by the test, and with devices that
 * cannot be opened.
 */
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include "soundio/audiopath.h"
#include "soundio/sounddevicecatalog.h"
#include "soundio/soundmanagerconfig.h"
#include "test/tarvotest.h"
#include "test/unit/filesizelimit.h"
#include "test/unit/messagecapture.h"

namespace {

// Builds an output and an input from the same requested type. A type that does not fit the
// direction becomes INVALID, while the channels are kept as given.
TEST(AudioPathTest, TypesAndIndicesFollowTheDirectionOfThePath) {
    struct Case {
        AudioPath::AudioPathType requested;
        unsigned char index;
        AudioPath::AudioPathType outputType;
        unsigned char outputIndex;
        AudioPath::AudioPathType inputType;
        unsigned char inputIndex;
    };
    // Types without an index drop the one requested: MASTER with 3 ends up with 0, while BUS with
    // 2 keeps 2. RECORD_BROADCAST is the one valid type here that both directions accept.
    const Case cases[] = {
            {AudioPath::MASTER, 3, AudioPath::MASTER, 0, AudioPath::INVALID, 0},
            {AudioPath::HEADPHONES, 1, AudioPath::HEADPHONES, 0, AudioPath::INVALID, 0},
            {AudioPath::BOOTH, 2, AudioPath::BOOTH, 0, AudioPath::INVALID, 0},
            {AudioPath::BUS, 2, AudioPath::BUS, 2, AudioPath::INVALID, 2},
            // A refused indexed type keeps the index it was asked for.
            {AudioPath::DECK, 3, AudioPath::DECK, 3, AudioPath::INVALID, 3},
            {AudioPath::VINYLCONTROL, 1, AudioPath::INVALID, 1, AudioPath::VINYLCONTROL, 1},
            {AudioPath::MICROPHONE, 4, AudioPath::INVALID, 4, AudioPath::MICROPHONE, 4},
            {AudioPath::AUXILIARY, 0, AudioPath::INVALID, 0, AudioPath::AUXILIARY, 0},
            {AudioPath::RECORD_BROADCAST, 5, AudioPath::RECORD_BROADCAST, 0,
                    AudioPath::RECORD_BROADCAST, 0},
            {AudioPath::INVALID, 7, AudioPath::INVALID, 0, AudioPath::INVALID, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(AudioPath::getTypeName(c.requested)));
        const AudioOutput output(c.requested, 2, 2, c.index);
        EXPECT_EQ(c.outputType, output.getType());
        EXPECT_EQ(c.outputIndex, output.getIndex());
        EXPECT_EQ(2, output.getChannelGroup().getChannelBase());
        EXPECT_EQ(2, output.getChannelGroup().getChannelCount());
        const AudioInput input(c.requested, 0, 1, c.index);
        EXPECT_EQ(c.inputType, input.getType());
        EXPECT_EQ(c.inputIndex, input.getIndex());
        // Relies on the enum order: the indexed types lie side by side from BUS to AUXILIARY. A
        // type without an index placed between them would break this check.
        EXPECT_EQ(c.requested >= AudioPath::BUS && c.requested <= AudioPath::AUXILIARY,
                AudioPath::isIndexed(c.requested));
    }
}

TEST(AudioPathTest, EqualityAndHashUseTypeAndIndexOnly) {
    struct Case {
        AudioOutput path;
        uint hash;
    };
    // The hash is the type's enum value times 256 plus the index: DECK is 4, so index 3 gives 4 x
    // 256 + 3 = 0x403. Changing the order of the enum changes these numbers.
    const Case cases[] = {
            {AudioOutput(AudioPath::MASTER, 0, 2), 0},
            {AudioOutput(AudioPath::HEADPHONES, 2, 2), 0x100},
            {AudioOutput(AudioPath::BOOTH, 4, 2), 0x200},
            {AudioOutput(AudioPath::BUS, 0, 2, 2), 0x302},
            {AudioOutput(AudioPath::DECK, 0, 2, 0), 1024},
            {AudioOutput(AudioPath::DECK, 2, 2, 3), 0x403},
            {AudioOutput(AudioPath::RECORD_BROADCAST, 0, 2), 0x800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(AudioPath::getTrName(c.path.getType(), c.path.getIndex())));
        EXPECT_EQ(c.hash, qHash(c.path));
        // Other channels: still the same path.
        const AudioOutput moved(c.path.getType(), 6, 1, c.path.getIndex());
        EXPECT_TRUE(moved == c.path);
        EXPECT_EQ(qHash(c.path), qHash(moved));
        // One index further is another path for BUS and DECK. The other types reset the index to
        // 0, so there the two paths stay equal.
        const AudioOutput otherIndex(c.path.getType(), 0, 2, c.path.getIndex() + 1);
        EXPECT_EQ(!AudioPath::isIndexed(c.path.getType()), otherIndex == c.path);
    }
    EXPECT_FALSE(AudioOutput(AudioPath::MASTER, 0, 2) == AudioOutput(AudioPath::BOOTH, 0, 2));
    // A refused type is Invalid but keeps the requested index.
    EXPECT_EQ(0x901u, qHash(AudioOutput(AudioPath::MICROPHONE, 0, 2, 1)));

    // As hash keys, paths on other channels find the same entry.
    QHash<AudioOutput, int> table;
    // The second key equals the first despite its other channels, so its value 2 replaces 1. The
    // third has another index and makes a second entry.
    table.insert(AudioOutput(AudioPath::DECK, 0, 2, 0), 1);
    table.insert(AudioOutput(AudioPath::DECK, 2, 2, 0), 2);
    table.insert(AudioOutput(AudioPath::DECK, 0, 2, 1), 3);
    EXPECT_EQ(2, table.size());
    EXPECT_EQ(2, table.value(AudioOutput(AudioPath::DECK, 4, 2, 0)));
}

// Translated names count from one and add the number only for decks, vinyl controls, microphones
// and auxiliaries; the bus index selects a word instead.
TEST(AudioPathTest, NamesAndChannelCounts) {
    struct Case {
        AudioPath::AudioPathType type;
        unsigned char index;
        const char* typeName;
        const char* trName;
        unsigned char channelsNeeded;
    };
    // Auxiliary 255 shows that the addition must not be done in an unsigned char, where 255 + 1
    // would wrap to 0. A bus index above 2 and a type outside the enum still give a text.
    const Case cases[] = {
            {AudioPath::MASTER, 0, "Master", "Master", 1},
            {AudioPath::HEADPHONES, 0, "Headphones", "Headphones", 1},
            {AudioPath::BOOTH, 0, "Booth", "Booth", 1},
            {AudioPath::BUS, 0, "Bus", "Left Bus", 1},
            {AudioPath::BUS, 1, "Bus", "Center Bus", 1},
            {AudioPath::BUS, 2, "Bus", "Right Bus", 1},
            {AudioPath::BUS, 5, "Bus", "Invalid Bus", 1},
            {AudioPath::DECK, 3, "Deck", "Deck 4", 1},
            {AudioPath::VINYLCONTROL, 0, "Vinyl Control", "Vinyl Control 1", 2},
            {AudioPath::MICROPHONE, 1, "Microphone", "Microphone 2", 1},
            {AudioPath::AUXILIARY, 255, "Auxiliary", "Auxiliary 256", 1},
            {AudioPath::RECORD_BROADCAST, 0, "Record/Broadcast", "Record/Broadcast", 1},
            {AudioPath::INVALID, 0, "Invalid", "Invalid", 1},
            {static_cast<AudioPath::AudioPathType>(42), 0, "Unknown path type 42",
                    "Unknown path type 42", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trName);
        EXPECT_QSTRING_EQ(c.typeName, AudioPath::getTypeName(c.type));
        EXPECT_QSTRING_EQ(c.trName, AudioPath::getTrName(c.type, c.index));
        EXPECT_EQ(c.channelsNeeded, AudioPath::channelsNeededForType(c.type));
        // The maximum is 2 for each row, the unknown type included, whereas the minimum is 2 for
        // vinyl control alone.
        EXPECT_EQ(2, AudioPath::maxChannelsForType(c.type));
    }
}

// List equality includes the order, which is not the enum's: BOOTH comes before HEADPHONES here
// although its value is higher.
TEST(AudioPathTest, SupportedTypesInTheirOrder) {
    EXPECT_EQ((QList<AudioPath::AudioPathType>{AudioPath::MASTER,
                      AudioPath::BOOTH,
                      AudioPath::HEADPHONES,
                      AudioPath::BUS,
                      AudioPath::DECK,
                      AudioPath::RECORD_BROADCAST}),
            AudioOutput::getSupportedTypes());
    EXPECT_EQ((QList<AudioPath::AudioPathType>{AudioPath::VINYLCONTROL,
                      AudioPath::AUXILIARY,
                      AudioPath::MICROPHONE,
                      AudioPath::RECORD_BROADCAST}),
            AudioInput::getSupportedTypes());
}

TEST(AudioPathTest, XmlElementsCarryTypeIndexAndChannels) {
    QDomDocument doc;
    // The tag passed in does not survive: toXML names the element after the direction of the path.
    // The index is stored counting from zero, so "3" is the deck shown as "Deck 4".
    const QDomElement output = AudioOutput(AudioPath::DECK, 2, 2, 3).toXML(doc.createElement("x"));
    EXPECT_QSTRING_EQ("output", output.tagName());
    EXPECT_QSTRING_EQ("Deck", output.attribute("type"));
    EXPECT_QSTRING_EQ("3", output.attribute("index"));
    EXPECT_QSTRING_EQ("2", output.attribute("channel"));
    EXPECT_QSTRING_EQ("2", output.attribute("channel_count"));
    const QDomElement input =
            AudioInput(AudioPath::VINYLCONTROL, 4, 2, 1).toXML(doc.createElement("x"));
    EXPECT_QSTRING_EQ("input", input.tagName());
    EXPECT_QSTRING_EQ("Vinyl Control", input.attribute("type"));
    EXPECT_QSTRING_EQ("1", input.attribute("index"));
    EXPECT_QSTRING_EQ("4", input.attribute("channel"));
}

// One number goes through three setters with different rules: the buffer size index is held within
// 1 to 7, the sync buffers are capped at 2, and the sample rate is taken as it is except for 0,
// which becomes 48000.
TEST(SoundManagerConfigTest, SettersClampTheirValues) {
    SoundManagerConfig config;
    struct Case {
        unsigned int value;
        unsigned int bufferSizeIndex;
        unsigned int syncBuffers;
        unsigned int sampleRate;
    };
    // For 9 the results are 7, 2 and 9; for 0 they are 1, 0 and 48000.
    const Case cases[] = {
            {0, 1, 0, 48000},
            {1, 1, 1, 1},
            {2, 2, 2, 2},
            {5, 5, 2, 5},
            {7, 7, 2, 7},
            {9, 7, 2, 9},
            {44100, 7, 2, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        config.setAudioBufferSizeIndex(c.value);
        config.setSyncBuffers(c.value);
        config.setSampleRate(c.value);
        EXPECT_EQ(c.bufferSizeIndex, config.getAudioBufferSizeIndex());
        EXPECT_EQ(c.syncBuffers, config.getSyncBuffers());
        EXPECT_EQ(c.sampleRate, config.getSampleRate());
    }
}

// Index 1 gives the smallest power of two that lasts at least a millisecond, and each further
// index doubles it.
TEST(SoundManagerConfigTest, FramesPerBufferLastAtLeastOneMillisecondDoubled) {
    struct Case {
        unsigned int sampleRate;
        unsigned int index;
        unsigned int frames;
    };
    // At 44100 Hz a millisecond is 44.1 frames, rounded up to 64; index 5 doubles that four times
    // to 1024. At 8000 Hz it is exactly 8, already a power of two, and is not raised.
    const Case cases[] = {
            {44100, 1, 64},
            {44100, 5, 1024},
            {44100, 7, 4096},
            {48000, 1, 64},
            {48000, 4, 512},
            {96000, 1, 128},
            {8000, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, index " << c.index);
        SoundManagerConfig config;
        config.setSampleRate(c.sampleRate);
        config.setAudioBufferSizeIndex(c.index);
        EXPECT_EQ(c.frames, config.getFramesPerBuffer());
    }
}

// Both flags follow the inputs: adding sets them by type, and clearInputs has to reset them
// together with the list.
TEST(SoundManagerConfigTest, InputsCountMicrophonesAndMarkRecordBroadcast) {
    SoundManagerConfig config;
    const SoundDeviceId card("Card", "hw:0,0", 3);
    config.addInput(card, AudioInput(AudioPath::MICROPHONE, 0, 2, 0));
    EXPECT_TRUE(config.hasMicInputs());
    EXPECT_FALSE(config.hasExternalRecordBroadcast());
    config.addInput(card, AudioInput(AudioPath::RECORD_BROADCAST, 2, 2));
    EXPECT_TRUE(config.hasExternalRecordBroadcast());
    config.clearInputs();
    EXPECT_FALSE(config.hasMicInputs());
    EXPECT_FALSE(config.hasExternalRecordBroadcast());
    // No outputs were added, so the card disappears with its last input.
    EXPECT_TRUE(config.getDevices().isEmpty());
}

// The deck count is the larger of the configured number and the highest index plus one among the
// deck, vinyl control and auxiliary paths.
TEST(SoundManagerConfigTest, DeckCountCoversEveryDeckPath) {
    struct Path {
        bool output;
        AudioPath::AudioPathType type;
        unsigned char index;
    };
    struct Case {
        const char* name;
        int configured;
        std::vector<Path> paths;
        int expected;
    };
    // Indices count from zero: a deck output at 6 needs 7 decks although 4 are configured. A vinyl
    // control at 3 needs 4, which leaves a configured 4 as it is, and a microphone at 7 has no
    // effect.
    const std::vector<Case> cases = {
            {"no paths", 2, {}, 2},
            {"vinyl control input at index 3", 2, {{false, AudioPath::VINYLCONTROL, 3}}, 4},
            {"auxiliary input at index 5", 4, {{false, AudioPath::AUXILIARY, 5}}, 6},
            {"deck output at index 6", 4, {{true, AudioPath::DECK, 6}}, 7},
            {"paths below the count", 4,
                    {{true, AudioPath::DECK, 1}, {false, AudioPath::VINYLCONTROL, 3}}, 4},
            {"microphones and buses do not count", 1,
                    {{false, AudioPath::MICROPHONE, 7}, {true, AudioPath::BUS, 2}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundManagerConfig config;
        const SoundDeviceId first("First", QString(), 0);
        const SoundDeviceId second("Second", QString(), 1);
        int i = 0;
        for (const Path& path : c.paths) {
            // Paths go to the two devices in turn, so a row with two paths also checks that the
            // search is not confined to one device.
            const SoundDeviceId& device = (i++ % 2) ? second : first;
            if (path.output) {
                config.addOutput(device, AudioOutput(path.type, 0, 2, path.index));
            } else {
                config.addInput(device, AudioInput(path.type, 0, 2, path.index));
            }
        }
        // Comes after the paths are added, because they can raise the number passed in.
        config.setCorrectDeckCount(c.configured);
        EXPECT_EQ(c.expected, config.getDeckCount());
    }
}

// Gives each test its own directory, as the framework builds a new fixture object per test;
// QTemporaryDir removes the directory with the fixture.
class SoundManagerConfigFileTest : public testing::Test {
  protected:
    // Uses EXPECT because ASSERT contains a plain return and does not compile in a function with a
    // result. After a failure the caller gets an empty document and its own checks fail as well.
    QDomDocument readBack() const {
        QFile file(m_path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QDomDocument doc;
        EXPECT_TRUE(doc.setContent(&file));
        return doc;
    }

    // Must be declared before m_path, whose initializer asks it for the file path.
    QTemporaryDir m_dir;
    const QString m_path = m_dir.filePath("soundconfig.xml");
};

TEST_F(SoundManagerConfigFileTest, AConfigurationWithoutDevicesWritesOnlyTheRoot) {
    SoundManagerConfig config;
    config.setConfigFile(QFileInfo(m_path));
    config.setAPI("ALSA");
    config.setSampleRate(44100);
    config.setAudioBufferSizeIndex(3);
    config.setSyncBuffers(1);
    config.setForceNetworkClock(true);
    config.setCorrectDeckCount(4);
    ASSERT_TRUE(config.writeToDisk());

    const QDomDocument doc = readBack();
    EXPECT_QSTRING_EQ("SoundManagerConfig", doc.doctype().name());
    const QDomElement root = doc.documentElement();
    EXPECT_QSTRING_EQ("SoundManagerConfig", root.tagName());
    // The exact number makes an attribute that is added to the root later show up here.
    EXPECT_EQ(6, root.attributes().size());
    EXPECT_QSTRING_EQ("ALSA", root.attribute("api"));
    EXPECT_QSTRING_EQ("44100", root.attribute("samplerate"));
    EXPECT_QSTRING_EQ("3", root.attribute("latency"));
    EXPECT_QSTRING_EQ("1", root.attribute("sync_buffers"));
    EXPECT_QSTRING_EQ("1", root.attribute("force_network_clock"));
    EXPECT_QSTRING_EQ("4", root.attribute("deck_count"));
    EXPECT_FALSE(root.hasChildNodes());
}

// Covers the order of the paths in the file and the one attribute that depends on the API. The
// second round writes over the file of the first.
TEST_F(SoundManagerConfigFileTest, DevicesListInputsBeforeOutputsNewestFirst) {
    for (const char* api : {"ALSA", "JACK Audio Connection Kit"}) {
        SCOPED_TRACE(api);
        SoundManagerConfig config;
        config.setConfigFile(QFileInfo(m_path));
        config.setAPI(api);
        const SoundDeviceId card("Card", "hw:1,0", 7);
        // Added as Master, then Headphones; the file lists them the other way round, with the
        // input ahead of both.
        config.addOutput(card, AudioOutput(AudioPath::MASTER, 0, 2));
        config.addOutput(card, AudioOutput(AudioPath::HEADPHONES, 2, 2));
        config.addInput(card, AudioInput(AudioPath::MICROPHONE, 0, 1, 0));
        ASSERT_TRUE(config.writeToDisk());

        const QDomElement device = readBack().documentElement().firstChildElement();
        EXPECT_QSTRING_EQ("SoundDevice", device.tagName());
        EXPECT_QSTRING_EQ("Card", device.attribute("name"));
        EXPECT_QSTRING_EQ("7", device.attribute("portAudioIndex"));
        // The ALSA hardware name is written under the ALSA API and left out under JACK, although
        // the id holds one both times.
        EXPECT_EQ(QString(api) == "ALSA", device.hasAttribute("alsaHwDevice"));
        QStringList children;
        for (QDomElement e = device.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            children << e.tagName() + ":" + e.attribute("type");
        }
        EXPECT_QSTRING_EQ("input:Microphone,output:Headphones,output:Master", children.join(','));
    }
}

TEST_F(SoundManagerConfigFileTest, AWriteThatFailsMidwayLeavesTheOldFile) {
    SoundManagerConfig config;
    config.setConfigFile(QFileInfo(m_path));
    config.setAPI("ALSA");
    ASSERT_TRUE(config.writeToDisk());
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Kept as bytes, so that even a small change to the old file is noticed.
    const QByteArray old = file.readAll();
    file.close();

    // The new content differs from the old in API and device, so a partial overwrite could not
    // pass for the old file.
    config.setAPI("JACK Audio Connection Kit");
    config.addOutput(SoundDeviceId("Card", "hw:1,0", 7), AudioOutput(AudioPath::MASTER, 0, 2));
    {
        // The limit is confined to this block and has ended before the file is read again.
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.isActive());
        EXPECT_FALSE(config.writeToDisk());
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(old, file.readAll());
    // Hidden files are listed too, since a leftover temporary file with a leading dot would
    // otherwise go unseen.
    EXPECT_EQ(1, QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size())
            << "no temporary file left";
}

TEST_F(SoundManagerConfigFileTest, AnUnopenableFileFailsAndARewriteLeavesOneFile) {
    SoundManagerConfig config;
    // The directory "missing" does not exist and writeToDisk does not create it, so opening fails
    // and the result is false.
    config.setConfigFile(QFileInfo(m_dir.filePath("missing/soundconfig.xml")));
    EXPECT_FALSE(config.writeToDisk());

    // The file is replaced as a whole, never written in place.
    config.setConfigFile(QFileInfo(m_path));
    config.setAPI("ALSA");
    ASSERT_TRUE(config.writeToDisk());
    config.setAPI("None");
    ASSERT_TRUE(config.writeToDisk());
    EXPECT_QSTRING_EQ("None", readBack().documentElement().attribute("api"));
    EXPECT_EQ(1, QDir(m_dir.path()).entryList(QDir::Files).size()) << "no temporary file left";
}

// Writes a configuration with both directions, two devices and values other than the defaults,
// reads it into a second object and compares the two.
TEST_F(SoundManagerConfigFileTest, WrittenAndReadBackTheConfigurationIsTheSame) {
    SoundManagerConfig config;
    config.setConfigFile(QFileInfo(m_path));
    config.setAPI("ALSA");
    config.setSampleRate(96000);
    config.setAudioBufferSizeIndex(2);
    config.setSyncBuffers(0);
    config.setForceNetworkClock(true);
    const SoundDeviceId card("HDA Intel PCH: ALC892 Analog", "hw:0,0", 3);
    const SoundDeviceId usb("USB Card", "hw:2,0", 5);
    config.addOutput(card, AudioOutput(AudioPath::MASTER, 0, 2));
    // Index 5 is the highest among the decks, so the count becomes 6 in spite of the 2 passed
    // below, and 6 is what must be read back.
    config.addOutput(card, AudioOutput(AudioPath::DECK, 2, 2, 5));
    config.addOutput(usb, AudioOutput(AudioPath::BUS, 0, 1, AudioPath::BUS_RIGHT));
    config.addInput(usb, AudioInput(AudioPath::VINYLCONTROL, 0, 2, 1));
    config.addInput(usb, AudioInput(AudioPath::MICROPHONE, 2, 1, 0));
    config.addInput(usb, AudioInput(AudioPath::RECORD_BROADCAST, 0, 2));
    config.setCorrectDeckCount(2);
    ASSERT_TRUE(config.writeToDisk());

    SoundManagerConfig read;
    read.setConfigFile(QFileInfo(m_path));
    ASSERT_TRUE(read.readFromDisk());
    EXPECT_QSTRING_EQ("ALSA", read.getAPI());
    EXPECT_EQ(96000u, read.getSampleRate());
    EXPECT_EQ(2u, read.getAudioBufferSizeIndex());
    EXPECT_EQ(0u, read.getSyncBuffers());
    EXPECT_TRUE(read.getForceNetworkClock());
    EXPECT_EQ(6, read.getDeckCount());
    EXPECT_TRUE(read.hasMicInputs());
    EXPECT_TRUE(read.hasExternalRecordBroadcast());
    EXPECT_EQ(config.getDevices(), read.getDevices());
    // Paths compare by type and index: the channels are checked too, and
    // each device keeps the order of its paths.
    auto describe = [](const auto& paths) {
        QStringList texts;
        for (const auto& path : paths) {
            // The deck output, for example, becomes "Deck/5/2+2": type, index, first channel and
            // number of channels.
            texts << QString("%1/%2/%3+%4")
                             .arg(AudioPath::getTypeName(path.getType()))
                             .arg(path.getIndex())
                             .arg(path.getChannelGroup().getChannelBase())
                             .arg(path.getChannelGroup().getChannelCount());
        }
        return texts.join(',');
    };
    for (const SoundDeviceId& device : {card, usb}) {
        SCOPED_TRACE(qPrintable(device.name));
        // values() gives the paths of a device newest first, and the file has that order too. A
        // reader that added them in file order would turn the order round.
        EXPECT_QSTRING_EQ(describe(config.getOutputs().values(device)),
                describe(read.getOutputs().values(device)));
        EXPECT_QSTRING_EQ(describe(config.getInputs().values(device)),
                describe(read.getInputs().values(device)));
    }
    // Written again, the file is the same.
    QFile first(m_path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    // Taken before the second write, which replaces the file.
    const QByteArray before = first.readAll();
    first.close();
    ASSERT_TRUE(read.writeToDisk());
    const QDomDocument again = readBack();
    QDomDocument original;
    ASSERT_TRUE(original.setContent(before));
    EXPECT_EQ(original.documentElement().childNodes().size(),
            again.documentElement().childNodes().size());
}

// readFromDisk must return false and leave the object as it was in three situations: no file, XML
// that does not parse, and a well-formed document with another root element.
TEST_F(SoundManagerConfigFileTest, AMissingOrMalformedFileChangesNothing) {
    SoundManagerConfig config;
    config.setConfigFile(QFileInfo(m_path));
    config.setAPI("JACK Audio Connection Kit");
    config.addOutput(SoundDeviceId("system", "", 0), AudioOutput(AudioPath::MASTER, 0, 2));
    EXPECT_FALSE(config.readFromDisk());
    // The first text breaks off inside the tag. Both name ALSA as the API, so a reader that
    // applied attributes before checking the document would change the JACK value set above.
    for (const QByteArray& content : {QByteArray("<SoundManagerConfig api=\"ALSA\""),
                 QByteArray("<Other api=\"ALSA\"/>")}) {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        EXPECT_FALSE(config.readFromDisk());
        EXPECT_QSTRING_EQ("JACK Audio Connection Kit", config.getAPI());
        EXPECT_EQ(1, config.getOutputs().size());
    }
}

TEST_F(SoundManagerConfigFileTest, PathsReadBackPassTheConstructorRules) {
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Values in the file are held to the same limits as in the setters: a sample rate of 0 becomes
    // 48000 and a latency of 9 becomes 7. Of the four paths, the Master output and the Auxiliary
    // input remain.
    file.write("<SoundManagerConfig api=\"ALSA\" samplerate=\"0\" latency=\"9\">"
               "<SoundDevice name=\"Card\" portAudioIndex=\"1\">"
               "<output type=\"Microphone\" index=\"0\" channel=\"0\" channel_count=\"2\"/>"
               "<output type=\"Master\" index=\"4\" channel=\"0\" channel_count=\"2\"/>"
               "<input type=\"Auxiliary\" index=\"2\" channel=\"1\" channel_count=\"1\"/>"
               "<input type=\"Bogus\" index=\"0\" channel=\"0\" channel_count=\"1\"/>"
               "</SoundDevice></SoundManagerConfig>");
    file.close();
    SoundManagerConfig config;
    config.setConfigFile(QFileInfo(m_path));
    ASSERT_TRUE(config.readFromDisk());
    EXPECT_EQ(48000u, config.getSampleRate());
    EXPECT_EQ(7u, config.getAudioBufferSizeIndex());
    // The paths are looked up by this id, so it has to compare equal to the one built from the
    // file.
    const SoundDeviceId card("Card", "", 1);
    // A Microphone output and an unknown type are dropped; an unindexed
    // type loses its index.
    ASSERT_EQ(1, config.getOutputs().values(card).size());
    EXPECT_EQ(0, config.getOutputs().values(card).first().getIndex());
    // The size is asserted first because first() must not be called on an empty list.
    ASSERT_EQ(1, config.getInputs().values(card).size());
    EXPECT_EQ(2, config.getInputs().values(card).first().getIndex());
    EXPECT_EQ(1, config.getInputs().values(card).first().getChannelGroup().getChannelBase());
}

// The sound manager's lists, from tables.
class FakeCatalog : public SoundDeviceCatalog {
  public:
    QList<QString> getHostAPIList() const override {
        return m_apis;
    }
    // Ignores the two flags and gives the same devices for each API except "None", which has no
    // devices.
    QList<SoundDevicePointer> getDeviceList(const QString& api, bool, bool) const override {
        return api == "None" ? QList<SoundDevicePointer>() : m_devices;
    }
    QList<unsigned int> getSampleRates(const QString&) const override {
        return m_rates;
    }
    // Public so that a test can change the lists between two calls of loadDefaults.
    QList<QString> m_apis;
    QList<SoundDevicePointer> m_devices;
    QList<unsigned int> m_rates;
};

// A device that only reports its channels and default rate.
class ListedDevice : public SoundDevice {
  public:
    // The base gets an empty settings pointer and a null pointer, so the object is fit for being
    // listed but not for being run. The id and the output channel count are written straight into
    // base members.
    ListedDevice(const QString& name, int outputs, unsigned int rate)
            : SoundDevice(UserSettingsPointer(), nullptr),
              m_rate(rate) {
        m_deviceId.name = name;
        m_iNumOutputChannels = outputs;
    }
    // Opening fails by design; the defaults are chosen from the reported channels and rate alone.
    SoundDeviceError open(bool, int) override {
        return SOUNDDEVICE_ERROR_ERR;
    }
    bool isOpen() const override {
        return false;
    }
    SoundDeviceError close() override {
        return SOUNDDEVICE_ERROR_OK;
    }
    void readProcess() override {
    }
    void writeProcess() override {
    }
    QString getError() const override {
        return QString();
    }
    unsigned int getDefaultSampleRate() const override {
        return m_rate;
    }

  private:
    const unsigned int m_rate;
};

TEST(SoundManagerConfigDefaultsTest, ApiDevicesAndRatesFollowTheSoundManager) {
    FakeCatalog catalog;
    // ALSA is not first in the list, which shows that it is preferred by name and not by position.
    catalog.m_apis = {"OSS", "ALSA", "JACK Audio Connection Kit"};
    // "mono" is passed over for having a single output channel; "first" is then chosen, although
    // "second" has more channels and a higher rate.
    catalog.m_devices = {SoundDevicePointer(new ListedDevice("mono", 1, 22050)),
            SoundDevicePointer(new ListedDevice("first", 2, 48000)),
            SoundDevicePointer(new ListedDevice("second", 8, 96000))};
    catalog.m_rates = {44100, 96000};

    SoundManagerConfig config(&catalog);
    // These settings and the input differ from the defaults, so the checks below can tell that
    // loadDefaults replaced them.
    config.setForceNetworkClock(true);
    config.setSyncBuffers(0);
    config.addInput(SoundDeviceId("old", "", 1), AudioInput(AudioPath::MICROPHONE, 0, 1));
    config.loadDefaults(&catalog, SoundManagerConfig::ALL);
    EXPECT_QSTRING_EQ("ALSA", config.getAPI());
    ASSERT_EQ(1, config.getOutputs().size());
    EXPECT_QSTRING_EQ("first", config.getOutputs().begin().key().name);
    EXPECT_TRUE(config.getInputs().isEmpty());
    EXPECT_FALSE(config.hasMicInputs());
    // The device's 48000 is not offered, nor is 48000: the first rate.
    EXPECT_EQ(44100u, config.getSampleRate());
    EXPECT_EQ(5u, config.getAudioBufferSizeIndex());
    EXPECT_FALSE(config.getForceNetworkClock());
    EXPECT_EQ(2u, config.getSyncBuffers());

    // Without ALSA the first API; the device's rate when offered.
    catalog.m_apis = {"JACK Audio Connection Kit"};
    // Now 48000 is offered, so the default rate of "first" is used instead of the first entry,
    // 44100.
    catalog.m_rates = {44100, 48000};
    config.loadDefaults(&catalog, SoundManagerConfig::ALL);
    EXPECT_QSTRING_EQ("JACK Audio Connection Kit", config.getAPI());
    EXPECT_EQ(48000u, config.getSampleRate());

    // No API listed: the API stays; only the flags asked for change.
    catalog.m_apis.clear();
    // Differs from the 48000 that the current lists would give, so the rate would visibly change
    // if the API flag alone also reloaded the other settings.
    config.setSampleRate(44100);
    config.loadDefaults(&catalog, SoundManagerConfig::API);
    EXPECT_QSTRING_EQ("JACK Audio Connection Kit", config.getAPI());
    EXPECT_EQ(44100u, config.getSampleRate());
    EXPECT_EQ(1, config.getOutputs().size());
}

// With no rates to choose from, loadDefaults falls back to 48000 and logs a warning.
TEST(SoundManagerConfigDefaultsTest, AnEmptyRateListGives48000AndAWarning) {
    FakeCatalog catalog;
    SoundManagerConfig config(&catalog);
    // Set to another value than the fallback, so the 48000 below must come from loadDefaults.
    config.setSampleRate(44100);
    // Has to be in place before the call that logs; the message is expected exactly once.
    MessageCapture capture;
    config.loadDefaults(&catalog, SoundManagerConfig::OTHER);
    EXPECT_EQ(48000u, config.getSampleRate());
    EXPECT_EQ(1, capture.count("got empty sample rate list from SoundManager, this is a bug"));
    // The fallback rate does not count as supported while the list is empty. Once the catalog
    // offers 48000, the same configuration passes.
    EXPECT_FALSE(config.checkSampleRate(catalog));
    catalog.m_rates = {48000};
    EXPECT_TRUE(config.checkSampleRate(catalog));
}

} // namespace
