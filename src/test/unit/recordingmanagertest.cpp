/*
 * Checks RecordingManager through its outputs: settings, the status control, signals, files on
 * disk and log messages. The fixture pairs a manager that has no side chain with an EngineRecord;
 * the manager publishes paths and a status, and the recorder picks them up when it is fed and
 * answers with signals. Both live on the test's thread, so the connected slots have run by the
 * time process() returns. Some tests feed real blocks, others call the manager's slots with
 * invented counts, and the last one records through an EngineSideChain instead.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <cstring>
#include <map>

#include "control/controlobject.h"
#include "engine/sidechain/enginesidechain.h"
#include "mixer/playerinfo.h"
#include "recording/enginerecord.h"
#include "recording/recordingmanager.h"
#include "test/tarvotest.h"
#include "test/unit/encodertesthelpers.h"
#include "test/unit/messagecapture.h"
#include "track/track.h"

namespace {

// The manager with a recorder driven by the test on its own thread, in
// place of the side chain.
class RecordingManagerTest : public TarvoTest {
  protected:
    RecordingManagerTest()
            : m_samplerate(ConfigKey("[Master]", "samplerate")),
              m_recordingsDir(testDataDir().filePath("recordings")) {
        // At 100 frames per second an hour is only 360000 frames, so the tests can feed a whole 60
        // minute split.
        m_samplerate.set(100);
        config()->setValue(ConfigKey("[Recording]", "Directory"), m_recordingsDir);
        config()->setValue(ConfigKey("[Recording]", "Encoding"), QString("WAV"));
        // With no side chain to supply a recorder, the connections below do that wiring by hand.
        m_pManager = std::make_unique<RecordingManager>(config(), nullptr);
        // Replaces the real disk query, so a test sets the free space through m_freeSpace and sees
        // how often the manager asks.
        m_pManager->setFreeSpaceProvider([this](const QString&) {
            ++m_freeSpaceChecks;
            return m_freeSpace;
        });
        m_pRecorder = std::make_unique<EngineRecord>(config());
        QObject::connect(m_pRecorder.get(), &EngineRecord::isRecording, m_pManager.get(),
                &RecordingManager::slotIsRecording);
        QObject::connect(m_pRecorder.get(), &EngineRecord::bytesRecorded, m_pManager.get(),
                &RecordingManager::slotBytesRecorded);
        QObject::connect(m_pRecorder.get(), &EngineRecord::durationRecorded, m_pManager.get(),
                &RecordingManager::slotDurationRecorded);
    }

    ~RecordingManagerTest() override {
        // The recorder goes first, while the manager its signals are connected to still exists.
        // The samplerate control is a member and outlives both.
        m_pRecorder.reset();
        m_pManager.reset();
    }

    // Seconds of the samplerate's frames, each block one second.
    void feedSeconds(int seconds) {
        // Interleaved stereo: 200 samples make 100 frames, one second at the fixture's rate.
        // process() is given the sample count, not the frame count.
        const std::vector<float> block(2 * 100, 0.25f);
        for (int i = 0; i < seconds; ++i) {
            m_pRecorder->process(block.data(), static_cast<int>(block.size()));
        }
    }

    // The tests below meet 0.0 after a stop, 1.0 after a start and 3.0 after a split.
    double status() const {
        return ControlObject::get(ConfigKey("[Recording]", "status"));
    }
    QString setting(const char* key) const {
        return config()->getValueString(ConfigKey("[Recording]", key));
    }
    // Returns -1 for a file that can't be opened, so a comparison with an expected length fails
    // cleanly. The result counts frames, not samples: one second gives 100, not 200.
    static sf_count_t framesOf(const QString& path) {
        SF_INFO info;
        // libsndfile wants the format field zeroed before a file is opened for reading.
        std::memset(&info, 0, sizeof(info));
        SNDFILE* pFile = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
        if (!pFile) {
            return -1;
        }
        sf_close(pFile);
        return info.frames;
    }

    ControlObject m_samplerate;
    const QString m_recordingsDir;
    std::unique_ptr<RecordingManager> m_pManager;
    std::unique_ptr<EngineRecord> m_pRecorder;
    // 10 GiB, plenty by default. The cast comes before the shift because 10 << 30 doesn't fit in a
    // 32-bit int.
    qint64 m_freeSpace = qint64(10) << 30;
    int m_freeSpaceChecks = 0;
};

TEST_F(RecordingManagerTest, StartNamesTheFilesFromTheStartTime) {
    m_pManager->startRecording();
    const QRegularExpression stamp(
            "^\\d{4}-\\d\\d-\\d\\d_\\d\\dh\\d\\dm\\d\\ds\\.wav$");
    EXPECT_TRUE(stamp.match(m_pManager->recordingFileName()).hasMatch())
            << m_pManager->recordingFileName().toStdString();
    EXPECT_TRUE(QDir(m_recordingsDir).exists());
    // chopped(4) drops ".wav", leaving the stem that the audio file and the cue sheet share.
    const QString base = QDir(m_recordingsDir).absolutePath() + "/" +
            m_pManager->recordingFileName().chopped(4);
    EXPECT_EQ(base + ".wav", setting("Path"));
    EXPECT_EQ(base + ".cue", setting("CuePath"));
    EXPECT_EQ(1.0, status());
    // Starting only asks for a recording. It becomes active when the recorder has processed a
    // block and reported back.
    EXPECT_FALSE(m_pManager->isRecordingActive());

    QSignalSpy recording(m_pManager.get(), &RecordingManager::isRecording);
    feedSeconds(2);
    EXPECT_TRUE(m_pManager->isRecordingActive());
    ASSERT_EQ(1, recording.count());
    m_pManager->stopRecording();
    EXPECT_EQ(0.0, status());
    EXPECT_TRUE(m_pManager->recordingFileName().isEmpty());
    // The recorder learns of the stop when it handles its next block, so one more has to be fed
    // before the recording ends.
    feedSeconds(1);
    EXPECT_FALSE(m_pManager->isRecordingActive());
    // Two seconds before the stop plus the block that carried it out: 200 + 100 frames. That last
    // block is still written.
    EXPECT_EQ(300, framesOf(base + ".wav"));
}

TEST_F(RecordingManagerTest, ASecondStartNeverOverwritesTheFirstRecording) {
    m_pManager->startRecording();
    const QString first = setting("Path");
    feedSeconds(1);
    m_pManager->stopRecording();
    // Lets the recorder finish the first file before the second start changes the path in the
    // settings.
    feedSeconds(1);
    m_pManager->startRecording();
    const QString second = setting("Path");
    EXPECT_NE(first, second);
    // Within the same second the stamp gets a number.
    if (QFileInfo(second).fileName().startsWith(QFileInfo(first).completeBaseName())) {
        EXPECT_EQ(QFileInfo(first).completeBaseName() + "_2.wav", QFileInfo(second).fileName());
    }
    feedSeconds(1);
    m_pManager->stopRecording();
    feedSeconds(1);
    // Each file holds its one second plus the block fed after its stop, 100 + 100 frames.
    EXPECT_EQ(200, framesOf(first));
    EXPECT_EQ(200, framesOf(second));
}

// The block that completes second 3600 ends the first file. Seconds 3601 and 3602 and the block
// after the stop go to the second, hence 3 * 100 frames there.
TEST_F(RecordingManagerTest, TimeSplitContinuesInPart2AndTheDurationKeepsCounting) {
    config()->setValue(ConfigKey("[Recording]", "FileSize"), QString("60 Minutes"));
    QSignalSpy durations(m_pManager.get(), &RecordingManager::durationRecorded);
    m_pManager->startRecording();
    const QString base = setting("Path").chopped(4);
    feedSeconds(3602);
    EXPECT_EQ(base + "part2.wav", setting("Path"));
    EXPECT_EQ(base + "part2.cue", setting("CuePath"));
    EXPECT_EQ(QFileInfo(base + "part2.wav").fileName(), m_pManager->recordingFileName());
    QStringList texts;
    for (const auto& arguments : durations) {
        texts << arguments.first().toString();
    }
    // Guards the mid() call below, whose start would be negative with fewer than four texts.
    ASSERT_GE(texts.size(), 4);
    // The duration runs on across the split, and its minutes don't roll over into hours: 3600 s
    // reads "60:00".
    EXPECT_EQ(QStringList({"59:59", "60:00", "60:01", "60:02"}), texts.mid(texts.size() - 4));
    EXPECT_EQ(QString("00:01"), texts.first());
    m_pManager->stopRecording();
    feedSeconds(1);
    EXPECT_EQ(3600 * 100, framesOf(base + ".wav"));
    EXPECT_EQ(3 * 100, framesOf(base + "part2.wav"));
}

// Nothing is fed to the recorder here; the byte counts are passed straight to the slot, so no huge
// file is needed. The slot takes increments, not totals.
TEST_F(RecordingManagerTest, SizeSplitHappensWhenTheFileReachesTheSplitSize) {
    m_pManager->startRecording();
    const QString base = setting("Path").chopped(4);
    // No "FileSize": 680000000 bytes, and never by time.
    m_pManager->slotDurationRecorded(100000);
    EXPECT_EQ(base + ".wav", setting("Path"));
    m_pManager->slotBytesRecorded(679999999);
    EXPECT_EQ(base + ".wav", setting("Path"));
    // 679999999 + 1 reaches 680000000 exactly, and reaching the limit is enough to split.
    m_pManager->slotBytesRecorded(1);
    EXPECT_EQ(base + "part2.wav", setting("Path"));
    EXPECT_EQ(3.0, status());
    // The count towards a split begins anew with each part: another full 680000000 is needed for
    // part3.
    m_pManager->slotBytesRecorded(680000000);
    EXPECT_EQ(base + "part3.wav", setting("Path"));
    EXPECT_EQ(base + "part3.cue", setting("CuePath"));
    // Past 2 GiB: the count is 64-bit, the signal stops at its largest
    // value.
    QSignalSpy bytes(m_pManager.get(), &RecordingManager::bytesRecorded);
    m_pManager->slotBytesRecorded(680000000);
    m_pManager->slotBytesRecorded(680000000);
    ASSERT_EQ(2, bytes.count());
    // The signal carries the total over all parts. 1360000000 bytes came before the spy, so the
    // first call makes 2040000000, which still fits an int; the second makes 2720000000, above the
    // maximum of 2147483647, and is capped.
    EXPECT_EQ(2040000000, bytes.at(0).first().toInt());
    EXPECT_EQ(std::numeric_limits<int>::max(), bytes.at(1).first().toInt());
    EXPECT_EQ(base + "part5.wav", setting("Path"));
}

TEST_F(RecordingManagerTest, LowSpaceWarnsOnceUntilTheSpaceRecovers) {
    MessageCapture capture;
    m_pManager->startRecording();
    m_freeSpace = 512 << 20;
    m_pManager->slotBytesRecorded(10);
    EXPECT_EQ(1, m_freeSpaceChecks); // the first bytes are checked
    // One byte short of 1 MiB since the last check, so the disk isn't asked again; the single byte
    // that follows completes the 1048576.
    m_pManager->slotBytesRecorded(1048575);
    EXPECT_EQ(1, m_freeSpaceChecks);
    m_pManager->slotBytesRecorded(1);
    EXPECT_EQ(2, m_freeSpaceChecks);
    m_pManager->slotBytesRecorded(2 << 20);
    EXPECT_EQ(3, m_freeSpaceChecks);
    // Three checks have found 512 MiB by now, but only the first of them warned.
    EXPECT_EQ(1, capture.count("less than 1 GiB free space"));
    // One check that finds enough space arms the warning again, so the next low reading is logged
    // as the second.
    m_freeSpace = qint64(2) << 30;
    m_pManager->slotBytesRecorded(2 << 20);
    m_freeSpace = 1 << 30; // exactly 1 GiB is low
    m_pManager->slotBytesRecorded(2 << 20);
    m_pManager->slotBytesRecorded(2 << 20);
    EXPECT_EQ(2, capture.count("less than 1 GiB free space"));
    m_freeSpace = -1;
    m_pManager->slotBytesRecorded(2 << 20);
    EXPECT_EQ(2, capture.count("less than 1 GiB free space"));
}

TEST_F(RecordingManagerTest, RepeatsAndTogglesFollowTheState) {
    QSignalSpy durations(m_pManager.get(), &RecordingManager::durationRecorded);
    m_pManager->startRecording();
    // 125 s is 2 * 60 + 5, "02:05". The repeat gives the same text and emits nothing, which leaves
    // two signals for three calls.
    m_pManager->slotDurationRecorded(125);
    m_pManager->slotDurationRecorded(125);
    m_pManager->slotDurationRecorded(6000);
    ASSERT_EQ(2, durations.count());
    EXPECT_EQ(QString("02:05"), durations.at(0).first().toString());
    EXPECT_EQ(QString("100:00"), durations.at(1).first().toString());

    ControlObject::set(ConfigKey("[Recording]", "status"), 0.0);
    // A value of 0.0, as when a button is released, must not toggle, so the status stays as it was
    // set.
    QMetaObject::invokeMethod(m_pManager.get(), "slotToggleRecording", Q_ARG(double, 0.0));
    EXPECT_EQ(0.0, status());
    QMetaObject::invokeMethod(m_pManager.get(), "slotToggleRecording", Q_ARG(double, 1.0));
    EXPECT_EQ(1.0, status()); // not recording: toggling starts
    // Stands in for the recorder's report. From here the manager counts as recording, so asking
    // for a recording again changes nothing and the next toggle stops it.
    m_pManager->slotIsRecording(true, false);
    QMetaObject::invokeMethod(m_pManager.get(), "slotSetRecording", Q_ARG(bool, true));
    EXPECT_EQ(1.0, status());
    ControlObject::set(ConfigKey("[Recording]", "toggle_recording"), 1.0);
    EXPECT_EQ(0.0, status()); // the push button stops it
}

TEST_F(RecordingManagerTest, AFileThatCannotBeMadeIsReportedOnce) {
    MessageCapture capture;
    // A plain file where the folder should be.
    ASSERT_TRUE(encodertest::writeFile(m_recordingsDir, QByteArray("not a folder")));
    QSignalSpy recording(m_pManager.get(), &RecordingManager::isRecording);
    m_pManager->startRecording();
    feedSeconds(3);
    // Three blocks were fed but one signal came: after the failed open the recorder doesn't try
    // again on the later blocks.
    ASSERT_EQ(1, recording.count());
    EXPECT_FALSE(recording.first().first().toBool());
    EXPECT_FALSE(m_pManager->isRecordingActive());
    EXPECT_EQ(1, capture.count("Could not open"));
}

// The first track starts at 0 s and the second at 90 s. The split at 3600 s falls within the
// second track, so it has to appear in both cue sheets.
TEST_F(RecordingManagerTest, CueFileListsTheTracksPlayedInEachFile) {
    ControlObject numDecks(ConfigKey("[Master]", "num_decks"));
    ControlObject crossfader(ConfigKey("[Master]", "crossfader"));
    numDecks.set(1);
    std::map<std::string, std::unique_ptr<ControlObject>> deck;
    // PlayerInfo works out the playing deck from controls like these, so the test has to provide
    // them for its one deck.
    for (const char* item : {"play", "pregain", "volume", "orientation"}) {
        deck[item] = std::make_unique<ControlObject>(ConfigKey("[Channel1]", item));
        deck[item]->set(1.0);
    }
    const TrackPointer pFirst = Track::createUncached(QFileInfo("/music/first.mp3"));
    pFirst->setTitle("First \"Song\"");
    pFirst->setArtist("Someone");
    const TrackPointer pSecond = Track::createUncached(QFileInfo("/music/second.mp3"));
    pSecond->setTitle("Second");
    PlayerInfo& info = PlayerInfo::instance();

    config()->setValue(ConfigKey("[Recording]", "CueEnabled"), QString("1"));
    config()->setValue(ConfigKey("[Recording]", "FileSize"), QString("60 Minutes"));
    m_pManager->startRecording();
    const QString base = setting("Path").chopped(4);
    info.setTrackInfo("[Channel1]", pFirst);
    // Called by hand after each track change, so that the blocks fed next are recorded under the
    // new track.
    info.updateCurrentPlayingDeck();
    feedSeconds(90);
    info.setTrackInfo("[Channel1]", pSecond);
    info.updateCurrentPlayingDeck();
    feedSeconds(3600); // splits at 3600 s
    m_pManager->stopRecording();
    feedSeconds(1);
    // PlayerInfo is shared by the whole process, so the track is taken out again. This comes
    // before the assertions below, which could leave the test early.
    info.setTrackInfo("[Channel1]", TrackPointer());
    info.updateCurrentPlayingDeck();

    QFile first(base + ".cue");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(first.readAll());
    EXPECT_TRUE(sheet.contains(QString("FILE \"%1\" WAVE\n").arg(QFileInfo(base).fileName() + ".wav")))
            << sheet.toStdString();
    // The title is enclosed in double quotes in the sheet, so those inside it are turned into
    // single ones.
    EXPECT_TRUE(sheet.contains("  TRACK 01 AUDIO\n    TITLE \"First 'Song'\"\n"
                               "    PERFORMER \"Someone\"\n    INDEX 01 00:00:00\n"))
            << sheet.toStdString();
    // Index times are minutes, seconds and frames: 90 s gives 01:30:00. A missing artist still
    // gets an empty PERFORMER line.
    EXPECT_TRUE(sheet.contains("  TRACK 02 AUDIO\n    TITLE \"Second\"\n"
                               "    PERFORMER \"\"\n    INDEX 01 01:30:00\n"))
            << sheet.toStdString();
    QFile second(base + "part2.cue");
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    const QString sheet2 = QString::fromUtf8(second.readAll());
    EXPECT_TRUE(sheet2.contains("part2.wav\" WAVE\n")) << sheet2.toStdString();
    // In the new file the track numbers and times start over, so the track still playing becomes
    // number 01 at zero.
    EXPECT_TRUE(sheet2.contains("  TRACK 01 AUDIO\n    TITLE \"Second\"\n"
                                "    PERFORMER \"\"\n    INDEX 01 00:00:00\n"))
            << sheet2.toStdString();
}

// The recorder on a real side chain: what the engine wrote before the
// stop is all in the file, in order.
TEST_F(RecordingManagerTest, TheLastSamplesBeforeTheStopAreKept) {
    m_samplerate.set(44100);
    config()->setValue(ConfigKey("[Recording]", "WAV_BITS"), QString("2"));
    m_pRecorder.reset();
    auto pSideChain = std::make_unique<EngineSideChain>(config());
    auto pManager = std::make_unique<RecordingManager>(config(), pSideChain.get());
    QSignalSpy recording(pManager.get(), &RecordingManager::isRecording);
    pManager->startRecording();
    const QString path = setting("Path");

    // A staircase, so that a lost or repeated block shows.
    constexpr int kChunkFrames = 1000;
    std::vector<float> chunk(2 * kChunkFrames);
    int next = 0;
    const auto write = [&](int chunks) {
        for (int c = 0; c < chunks; ++c) {
            for (float& sample : chunk) {
                // next counts samples over both channels. Steps of 1/65536 are exact in a float,
                // which allows the comparison with != further down. The 35 chunks give 70000
                // samples, so the staircase wraps once, after 65536.
                sample = static_cast<float>(next++ % 65536) / 65536.0f;
            }
            // Takes frames, unlike process() in the fixture, which takes samples.
            pSideChain->writeSamples(chunk.data(), kChunkFrames);
        }
    };
    write(30); // past the wake-up threshold
    // The recorder works on the side chain's thread, so its report reaches the manager only while
    // events are processed, which wait() does for up to five seconds.
    ASSERT_TRUE(recording.wait(5000));
    EXPECT_TRUE(pManager->isRecordingActive());
    write(5); // stays in the FIFO
    pManager->stopRecording();
    // Must come before decoding: the file is complete only once the side chain is gone. The
    // manager is still alive at this point.
    pSideChain.reset(); // drains the FIFO into the recorder

    const encodertest::Decoded decoded = encodertest::decodeFile(path);
    // Has to be an ASSERT, since the loop below reads decoded.samples up to next.
    ASSERT_EQ(size_t(next), decoded.samples.size());
    // Counting gives one failure with a total, where a check per sample could print thousands.
    int mismatches = 0;
    for (int i = 0; i < next; ++i) {
        if (decoded.samples[i] != static_cast<float>(i % 65536) / 65536.0f) {
            ++mismatches;
        }
    }
    EXPECT_EQ(0, mismatches);
}

} // namespace
