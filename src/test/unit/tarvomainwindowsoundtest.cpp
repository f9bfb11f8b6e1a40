#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "control/controlobject.h"
#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/dialog/dlgpreferences.h"
#include "preferences/dialog/dlgprefsound.h"
#include "soundio/devices/soundmanager.h"
#include "test/unit/eventwait.h"
#include "test/unit/tarvomainwindowfixture.h"
#include "util/versioninfo.h"

// The window's sound start on a system without devices: the engine runs on
// the network clock, a track loads and plays forward, and the user is told
// once, with Ok leading to the sound hardware page.
class TarvoMainWindowSoundTest : public TarvoMainWindowFixture {
  protected:
    // A track loads onto deck 1 and its position moves on once it plays.
    static void expectDeckOnePlaysOn(TarvoMainWindow* pWindow) {
        const QString group = QStringLiteral("[Channel1]");
        pWindow->playerManager()->slotLoadToDeck(
                QDir::current().absoluteFilePath(QStringLiteral("src/test/sine-30.wav")), 1);
        ASSERT_TRUE(waitForEvents(
                [&] {
                    return ControlObject::get(
                                   ConfigKey(group, QStringLiteral("track_samples"))) > 0.0;
                },
                10000));
        ControlObject::set(ConfigKey(group, QStringLiteral("play")), 1.0);
        EXPECT_TRUE(waitForEvents(
                [&] {
                    return ControlObject::get(
                                   ConfigKey(group, QStringLiteral("playposition"))) > 0.01;
                },
                10000));
    }
};

TEST_F(TarvoMainWindowSoundTest, WithoutADeviceTracksStillPlayAndTheUserIsToldOnce) {
    TarvoMainWindow* pWindow = makeWindow();
    m_dialogs.m_answer = QMessageBox::Ok;
    pWindow->openSoundDevices();
    EXPECT_TRUE(pWindow->soundManager()->runsOnFallbackClock());
    // Asked from the event loop, once.
    EXPECT_TRUE(m_dialogs.m_boxes.isEmpty());
    ASSERT_TRUE(waitForEvents([&] { return !m_dialogs.m_boxes.isEmpty(); }));
    pWindow->openSoundDevices();
    runEventsFor(100);
    ASSERT_EQ(1, m_dialogs.m_boxes.size());
    const RecordingShellDialogs::Box& box = m_dialogs.m_boxes.first();
    EXPECT_EQ(QMessageBox::Warning, box.icon);
    EXPECT_EQ(VersionInfo::applicationName(), box.title);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("The sound device could not be opened:\n")))
            << box.text.toStdString();
    EXPECT_EQ(QMessageBox::Ok | QMessageBox::Cancel, box.buttons);
    ASSERT_TRUE(pWindow->preferences()->isVisible());
    DlgPreferencePage* pPage = pWindow->preferences()->currentPage();
    ASSERT_NE(nullptr, pPage);
    EXPECT_STREQ("DlgPrefSound", pPage->metaObject()->className());

    // The network clock runs the engine: a track loads and its position
    // moves on.
    ASSERT_NO_FATAL_FAILURE(expectDeckOnePlaysOn(pWindow));
}

namespace {

const QString kJack = QStringLiteral("JACK Audio Connection Kit");

// The file a sound configuration of the user's is read from.
void storeSoundConfig(const UserSettingsPointer& pConfig,
        const QString& api,
        const SoundDeviceId& master) {
    SoundManagerConfig stored;
    stored.setConfigFile(QFileInfo(
            QDir(pConfig->getSettingsPath()).filePath(QStringLiteral("soundconfig.xml"))));
    stored.setAPI(api);
    stored.setSampleRate(44100);
    stored.addOutput(master, AudioOutput(AudioPath::MASTER, 0, 2, 0));
    ASSERT_TRUE(stored.writeToDisk());
}

} // namespace

// With JACK stored and its server down the box names the server and the
// way out, not a missing configuration; where the defaults open, it says
// what plays instead and that the stored setup stays.
TEST_F(TarvoMainWindowSoundTest, TheStartUpBoxNamesTheServerThatIsDown) {
    struct Case {
        const char* name;
        bool withCard;
        QString start;
    };
    const Case cases[] = {
            {"nothing opens", false,
                    QStringLiteral("The sound device could not be opened:\nThe JACK server is "
                                   "not running.\nTracks play, but nothing is heard. ")},
            {"the defaults open", true,
                    QStringLiteral("The sound configuration could not be opened as stored:\n"
                                   "The JACK server is not running.\nThis run plays on \"USB "
                                   "Card (hw:2,0)\"; the stored configuration is kept for the "
                                   "next start. ")},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        m_dialogs.m_boxes.clear();
        if (each.withCard) {
            const int alsa = m_backend.addHostApi("ALSA", paALSA);
            m_backend.addDevice("USB Card (hw:2,0)", alsa, 2, 2, 44100);
        }
        storeSoundConfig(config(), kJack, SoundDeviceId(QStringLiteral("system"), QString(), 1));
        TarvoMainWindow* pWindow = makeWindow();
        m_dialogs.m_answer = QMessageBox::Cancel;
        pWindow->openSoundDevices();
        EXPECT_EQ(!each.withCard, pWindow->soundManager()->runsOnFallbackClock());
        ASSERT_TRUE(waitForEvents([&] { return !m_dialogs.m_boxes.isEmpty(); }));
        const QString text = m_dialogs.m_boxes.first().text;
        EXPECT_TRUE(text.startsWith(each.start)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(
                "Start the JACK server and restart %1, or select a sound device in the "
                "sound hardware preferences.")
                                          .arg(VersionInfo::applicationName())))
                << text.toStdString();
        EXPECT_EQ(kJack, pWindow->soundManager()->storedConfig().getAPI());
        m_pWindow.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A card that opens at start and goes away: the box names it once, the
// engine goes on on the network clock, a deck plays forward.
TEST_F(TarvoMainWindowSoundTest, ADeviceLostWhilePlayingIsToldOnceAndTheDeckGoesOn) {
    const int alsa = m_backend.addHostApi("ALSA", paALSA);
    m_backend.addDevice("USB Card (hw:2,0)", alsa, 2, 2, 44100);
    storeSoundConfig(config(),
            QStringLiteral("ALSA"),
            SoundDeviceId(QStringLiteral("USB Card"), QStringLiteral("hw:2,0"), 0));
    TarvoMainWindow* pWindow = makeWindow();
    m_dialogs.m_answer = QMessageBox::Cancel;
    pWindow->openSoundDevices();
    runEventsFor(100);
    ASSERT_TRUE(m_dialogs.m_boxes.isEmpty()) << m_dialogs.m_boxes.first().text.toStdString();
    ASSERT_FALSE(pWindow->soundManager()->runsOnFallbackClock());
    FakePortAudioBackend::Stream* pStream = m_backend.lastStream();
    ASSERT_NE(nullptr, pStream);

    pStream->ended = true;
    ASSERT_TRUE(waitForEvents([&] { return !m_dialogs.m_boxes.isEmpty(); }, 10000));
    const RecordingShellDialogs::Box& box = m_dialogs.m_boxes.first();
    EXPECT_EQ(QMessageBox::Warning, box.icon);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral(
            "The sound device \"USB Card (hw:2,0)\" stopped: its sound server or card went "
            "away.\n")))
            << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("restart"))) << box.text.toStdString();
    EXPECT_TRUE(pWindow->soundManager()->runsOnFallbackClock());

    // The network clock runs the engine: the deck's position moves on.
    ASSERT_NO_FATAL_FAILURE(expectDeckOnePlaysOn(pWindow));
    EXPECT_EQ(1, m_dialogs.m_boxes.size());
}

// From the first start on, the sound page shows the keylock engine the
// decks use, and after a restart the same.
TEST_F(TarvoMainWindowSoundTest, TheKeylockEngineShownIsTheOneUsed) {
    const ConfigKey key(QStringLiteral("[Master]"), QStringLiteral("keylock_engine"));
    ASSERT_TRUE(config()->getValueString(key).isEmpty());
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        TarvoMainWindow* pWindow = makeWindow();
        pWindow->preferences()->showSoundHardwarePage();
        auto* pPage = qobject_cast<DlgPrefSound*>(pWindow->preferences()->currentPage());
        ASSERT_NE(nullptr, pPage);
        EXPECT_EQ(static_cast<double>(pPage->keylockComboBox->currentIndex()),
                ControlObject::get(key));
        EXPECT_EQ(QStringLiteral("Rubberband (better)"), pPage->keylockComboBox->currentText());
        m_pWindow.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(QStringLiteral("1"), config()->getValueString(key));
}
