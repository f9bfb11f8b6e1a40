#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "engine/sidechain/enginesidechain.h"
#include "library/browse/browsetablemodel.h"
#include "library/dlgrecording.h"
#include "library/previewbuttondelegate.h"
#include "library/recordingfeature.h"
#include "library/trackmodelproxy.h"
#include "preferences/dialog/dlgprefrecord.h"
#include "recording/recordingmanager.h"
#include "test/unit/encodertesthelpers.h"
#include "test/unit/environmentguard.h"
#include "test/unit/eventwait.h"
#include "test/unit/libraryhubfixture.h"
#include "test/unit/messagecapture.h"
#include "test/unit/scanlibrary.h"
#include "widget/wlibrary.h"
#include "widget/wtracktableview.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 1024;
// A hang guard only: the recorder's thread may be slow on a busy machine.
constexpr int kWaitMs = 30000;

// The library hub with the user's music folder in a temporary folder
// (named by the desktop's user-dirs file, as QStandardPaths reads it) and
// no recording folder in the settings.
class RecordingsFolderTest : public LibraryHubFixture {
  protected:
    RecordingsFolderTest()
            : m_music(m_root.filePath(QStringLiteral("Music Of Mine"))),
              m_configHome("XDG_CONFIG_HOME", m_root.filePath(QStringLiteral("config")).toUtf8()),
              m_samplerate(ConfigKey(QStringLiteral("[Master]"), QStringLiteral("samplerate"))) {
        m_samplerate.set(kRate);
        QDir().mkpath(m_root.filePath(QStringLiteral("config")));
        QFile userDirs(m_root.filePath(QStringLiteral("config/user-dirs.dirs")));
        if (userDirs.open(QIODevice::WriteOnly)) {
            userDirs.write("XDG_MUSIC_DIR=\"" + m_music.toUtf8() + "\"\n");
        }
        QDir().mkpath(m_music);
        config()->remove(ConfigKey(QStringLiteral("[Recording]"), QStringLiteral("Directory")));
        config()->setValue(
                ConfigKey(QStringLiteral("[Recording]"), QStringLiteral("Encoding")),
                QStringLiteral("WAV"));
    }
    ~RecordingsFolderTest() override {
        if (m_pManager && m_pManager->isRecordingActive()) {
            m_pManager->stopRecording();
            feedUntil([this] { return !m_pManager->isRecordingActive(); });
        }
        m_pManager.reset();
        m_pSideChain.reset();
    }

    QString recordingsFolder() const {
        return QDir(m_music).filePath(QStringLiteral("Recordings"));
    }

    void makeRecorder() {
        m_pSideChain = std::make_unique<EngineSideChain>(config());
        m_pManager = std::make_unique<RecordingManager>(config(), m_pSideChain.get());
        m_pManager->setFreeSpaceProvider([](const QString&) { return qint64(1) << 40; });
    }

    // Feeds the recorder the master mix, as the engine does, until the
    // condition holds.
    template<typename Condition>
    bool feedUntil(Condition condition) {
        return waitForEvents(
                [&] {
                    m_pSideChain->writeSamples(m_block.data(), kFrames);
                    return condition();
                },
                kWaitMs);
    }

    // Starts a recording and feeds it until its file holds samples.
    bool startRecordingAndWrite() {
        m_pManager->startRecording();
        const QString location = m_pManager->recordingLocation();
        return feedUntil([&] {
            return m_pManager->isRecordingActive() && QFileInfo(location).size() > 44 * 100;
        });
    }

    QTemporaryDir m_root;
    const QString m_music;
    const EnvironmentGuard m_configHome;
    ControlObject m_samplerate;
    const std::vector<float> m_block = encodertest::stereoSine(kFrames, 440.0, kRate, 0.5f);
    std::unique_ptr<EngineSideChain> m_pSideChain;
    std::unique_ptr<RecordingManager> m_pManager;
};

// Without a folder in the settings the recording goes into "Recordings"
// in the user's music folder, made when the recording starts, and the
// Recording page shows that folder without storing it.
TEST_F(RecordingsFolderTest, ARecordingWithoutAFolderGoesIntoTheMusicFolder) {
    ASSERT_EQ(m_music, QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
    const ConfigKey directoryKey(QStringLiteral("[Recording]"), QStringLiteral("Directory"));
    DlgPrefRecord page(nullptr, config());
    EXPECT_EQ(recordingsFolder(), page.LineEditRecordings->text());
    page.slotApply();
    EXPECT_FALSE(config()->exists(directoryKey));
    EXPECT_FALSE(QFileInfo::exists(recordingsFolder()));

    makeRecorder();
    ASSERT_TRUE(startRecordingAndWrite());
    const QString location = m_pManager->recordingLocation();
    EXPECT_EQ(recordingsFolder(), QFileInfo(location).absolutePath());
    m_pManager->stopRecording();
    ASSERT_TRUE(feedUntil([this] { return !m_pManager->isRecordingActive(); }));
    const QStringList files = QDir(recordingsFolder()).entryList(QDir::Files);
    EXPECT_EQ(QStringList{QFileInfo(location).fileName()}, files);
    EXPECT_GT(QFileInfo(location).size(), 44 * 100);
    // The program was not started from the music folder's parent: nothing
    // went where it was started from.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QFileInfo(location).fileName())));

    // Another folder chosen on the page is stored and used; an emptied
    // box goes back to the default.
    const QString elsewhere = m_root.filePath(QStringLiteral("elsewhere"));
    page.LineEditRecordings->setText(elsewhere);
    page.slotApply();
    EXPECT_EQ(elsewhere, config()->getValueString(directoryKey));
    m_pManager->setRecordingDir();
    EXPECT_TRUE(QFileInfo(elsewhere).isDir());
    page.LineEditRecordings->clear();
    page.slotApply();
    page.slotUpdate();
    EXPECT_EQ(recordingsFolder(), page.LineEditRecordings->text());
}

// The Recordings pane lists the recording folder with the library's
// preview button, and leaves the file being written out (unread) until
// the recording stops.
TEST_F(RecordingsFolderTest, ThePaneListsTheFolderButNotTheFileBeingWritten) {
    ASSERT_TRUE(QDir().mkpath(recordingsFolder()));
    const QString earlier = QDir(recordingsFolder()).filePath(QStringLiteral("earlier.wav"));
    ASSERT_TRUE(writeTinyWav(earlier, 1, 44100));
    // Not in the recording folder: not listed.
    ASSERT_TRUE(writeTinyWav(QDir(m_music).filePath(QStringLiteral("other.wav")), 2));

    makeRecorder();
    RecordingFeature* pFeature = m_pLibrary->addRecordingFeature(m_pManager.get());
    ASSERT_NE(nullptr, pFeature);
    WLibrary libraryWidget(nullptr);
    pFeature->bindLibraryWidget(&libraryWidget, nullptr);
    DlgRecording* pPane = pFeature->recordingView();
    ASSERT_NE(nullptr, pPane);
    TrackModelProxy* pRows = pPane->proxyModel();
    const auto listed = [pRows] {
        QStringList locations;
        for (int row = 0; row < pRows->rowCount(); ++row) {
            locations.append(pRows->getTrackLocation(pRows->index(row, 0)));
        }
        locations.sort();
        return locations;
    };
    ASSERT_TRUE(waitForEvents([&] { return listed() == QStringList{earlier}; }, kWaitMs))
            << listed().join(',').toStdString();
    EXPECT_NE(nullptr,
            qobject_cast<PreviewButtonDelegate*>(pPane->tableView()->itemDelegateForColumn(
                    BrowseTableModel::kPreviewColumn)));

    MessageCapture capture;
    ASSERT_TRUE(startRecordingAndWrite());
    const QString location = m_pManager->recordingLocation();
    // The pane was refreshed when the recording started (and again on
    // request), and lists the earlier file only.
    pFeature->activate();
    ASSERT_TRUE(waitForEvents([&] { return listed() == QStringList{earlier}; }, kWaitMs));
    // The earlier file is read as a track: its row carries its duration.
    const QModelIndex earlierRow = pRows->index(0, BrowseTableModel::kDurationColumn);
    EXPECT_FALSE(earlierRow.data().toString().isEmpty());

    m_pManager->stopRecording();
    ASSERT_TRUE(feedUntil([this] { return !m_pManager->isRecordingActive(); }));
    QStringList both{earlier, location};
    both.sort();
    ASSERT_TRUE(waitForEvents([&] { return listed() == both; }, kWaitMs))
            << listed().join(',').toStdString();
    EXPECT_EQ(0, capture.count(QStringLiteral("No audio found")))
            << capture.messages().join('\n').toStdString();
}

} // namespace
